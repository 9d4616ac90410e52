/* Measurement shim, loaded with LD_PRELOAD: timestamps every present a program makes
   through SDL, without changing what it does. Each present's CLOCK_MONOTONIC time in
   nanoseconds goes into a shared file mapping named by LUMORA_PRESENT_LOG: slot 0
   holds the count, slots 1.. the times. No system call per present. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#define SLOTS (1u << 20) /* about 4.6 hours at 62.5 presents/s */

static uint64_t* slots;

static void open_log(void) {
  static int tried;
  if (tried) return;
  tried = 1;
  const char* path = getenv("LUMORA_PRESENT_LOG");
  if (!path) return;
  int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (ftruncate(fd, (off_t)(SLOTS * sizeof(uint64_t))) == 0) {
    void* p = mmap(NULL, SLOTS * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) slots = (uint64_t*)p;
  }
  close(fd);
}

static void stamp(void) {
  open_log();
  if (!slots) return;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t n = slots[0] + 1;
  if (n >= SLOTS) return;
  slots[n] = (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
  __atomic_store_n(&slots[0], n, __ATOMIC_RELEASE);
}

#define FORWARD(ret, name, params, args)                        \
  ret name params {                                             \
    static ret (*real) params;                                  \
    if (!real) real = (ret(*) params)dlsym(RTLD_NEXT, #name);   \
    ret result = real args;                                        \
    stamp();                                                    \
    return result;                                                \
  }

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Rect SDL_Rect;

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*);
  if (!real) real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  stamp();
}

void SDL_GL_SwapWindow(SDL_Window* window) {
  static void (*real)(SDL_Window*);
  if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  stamp();
}

FORWARD(int, SDL_UpdateWindowSurface, (SDL_Window * w), (w))
FORWARD(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * w, const SDL_Rect* rects, int n), (w, rects, n))
