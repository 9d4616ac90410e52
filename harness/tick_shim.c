/* LD_PRELOAD probe of the window tests and the whole-program measurement: ticks, presents.
   Loaded into the real program (and into the programs measured beside it), it sees every
   frame tick the program's wait releases (the wait ends each frame in an absolute
   clock_nanosleep on CLOCK_MONOTONIC, in the loop thread, also when the tick is overdue)
   and every present, and changes nothing unless asked:
   LUMORA_TEST_TICKS=N      lets only the first N ticks through: later sleeps towards a
                            tick are held and then cut short as a signal would, so the
                            program takes in its window events every frame period but
                            draws frames 1 to N + 1 only, however slow the machine, its
                            window showing frame N + 1.
   LUMORA_TEST_RELEASE_FILE with LUMORA_TEST_TICKS, a file whose making lets the held
                            ticks go on again: a test that looked at the held frame then
                            sees the program end on a key, which it takes only between
                            frames.
   LUMORA_TEST_TICK_LOG     a file that gets one line per tick released: its
                            CLOCK_MONOTONIC time in nanoseconds.
   LUMORA_TEST_DEADLINE_LOG a file that gets one line per tick released: the CLOCK_MONOTONIC
                            time in nanoseconds the program asked to sleep until, its tick
                            on the frame schedule, which a loaded machine's late wake-ups
                            do not move.
   LUMORA_TEST_HOLD_LOG     with LUMORA_TEST_TICKS, a file that gets one line (the time
                            as above) at the second held sleep: by then frame N + 1 is
                            drawn and presented, and the program has looked at its
                            events once since (which sends the X server what it asked),
                            so a test waits for this line rather than for a time.
   LUMORA_TEST_PRESENT_LOG  a file that gets one line per present: "gpu" (SDL's renderer
                            drawing sprites), "cpu" (a frame drawn in memory: the window
                            surface, a renderer's present of a copied frame texture, or
                            the program's own Wayland buffer committed, see below) or
                            "x11" (a program's own X11 image puts, see below), then the
                            time as above.
   LUMORA_TEST_LATE_WAKEUPS a file: SDL's wake-up messages (a ClientMessage it sends its own
                            window on a second connection to end a wait for events) are
                            held back in that connection until it closes, so they reach
                            the X server after the window is gone, as a loaded server may
                            take them; one line per message held.
   LUMORA_TEST_GLX_SWAP_AT=N at the program's Nth X11 image put, also asks OpenGL to swap
                            the buffers of the window put into, on the same connection and
                            with no OpenGL context: the X server refuses that request on a
                            window that still exists, with an error of the GLX extension's
                            request, as it may refuse an OpenGL renderer's swap.
   LUMORA_TEST_FAIL_FRAME_AT=N once the program's Nth shared image is attached to the X
                            server (XShmAttach, then its XSync), the next memory it asks
                            for in that thread is refused, once: the CPU back-end for
                            that new image cannot be made, as when memory runs short.
   LUMORA_TEST_BOOT_MS=N    CLOCK_BOOTTIME reads N milliseconds, always: the program's
                            clock seed (its millisecond clock) is then N, so a test knows
                            which lumora-render --seed run gives the same pictures.
   harness/rates.py reads the logs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef struct {
  uint32_t type; /* every SDL_Event begins with its type */
} EventHead;

/* How long a held tick keeps the program asleep before it looks at its events again. */
static const struct timespec kHoldTime = {0, 16 * 1000 * 1000};

static long tickLimit = -1;
static int tickLog = -1;
static int presentLog = -1;
static int holdLog = -1;
static int deadlineLog = -1;
static const char* releaseFile;
static int lateWakeUpLog = -1;
static long ticksReleased;
static long ticksHeld;
static long long bootMilliseconds = -1;
static long glxSwapAt = -1;
static long failFrameAt = -1;
static long programAttaches;
static __thread int attachSyncPending __attribute__((tls_model("initial-exec"))); /* the program's attach of image N, its XSync to come */
static __thread int refuseNextMalloc __attribute__((tls_model("initial-exec")));
static long programImagePuts;

static int OpenLog(const char* variable) {
  const char* path = getenv(variable);
  return path != NULL && *path != '\0' ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644) : -1;
}

__attribute__((constructor)) static void ReadSettings(void) {
  const char* limit = getenv("LUMORA_TEST_TICKS");
  if (limit != NULL && *limit != '\0') tickLimit = strtol(limit, NULL, 10);
  tickLog = OpenLog("LUMORA_TEST_TICK_LOG");
  presentLog = OpenLog("LUMORA_TEST_PRESENT_LOG");
  holdLog = OpenLog("LUMORA_TEST_HOLD_LOG");
  releaseFile = getenv("LUMORA_TEST_RELEASE_FILE");
  deadlineLog = OpenLog("LUMORA_TEST_DEADLINE_LOG");
  lateWakeUpLog = OpenLog("LUMORA_TEST_LATE_WAKEUPS");
  const char* swapAt = getenv("LUMORA_TEST_GLX_SWAP_AT");
  if (swapAt != NULL && *swapAt != '\0') glxSwapAt = strtol(swapAt, NULL, 10);
  const char* failAt = getenv("LUMORA_TEST_FAIL_FRAME_AT");
  if (failAt != NULL && *failAt != '\0') failFrameAt = strtol(failAt, NULL, 10);
  const char* boot = getenv("LUMORA_TEST_BOOT_MS");
  if (boot != NULL && *boot != '\0') bootMilliseconds = strtoll(boot, NULL, 10);
}

static void LogTime(int log, const char* prefix, const struct timespec* time) {
  if (log < 0) return;
  char line[48];
  const int length =
      snprintf(line, sizeof line, "%s%lld\n", prefix, (long long)time->tv_sec * 1000000000LL + time->tv_nsec);
  if (write(log, line, (size_t)length) < 0) return;
}

static void LogNow(int log, const char* prefix) {
  if (log < 0) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  LogTime(log, prefix, &now);
}

/* The real function of that name, further down the library chain. */
static void* Real(const char* name) { return dlsym(RTLD_NEXT, name); }

/* The frame wait's sleep: absolute, monotonic, on the loop thread (the process's first). */
static int IsTickSleep(clockid_t clock, int flags) {
  return clock == CLOCK_MONOTONIC && flags == TIMER_ABSTIME && syscall(SYS_gettid) == getpid();
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remain) {
  typedef int (*Sleep)(clockid_t, int, const struct timespec*, struct timespec*);
  static Sleep real;
  if (real == NULL) *(void**)&real = Real("clock_nanosleep");
  if (!IsTickSleep(clock, flags)) return real(clock, flags, request, remain);
  const int result = real(clock, flags, request, remain);
  if (result != 0) return result;
  if (tickLimit >= 0 && ticksReleased >= tickLimit && releaseFile != NULL && *releaseFile != '\0' &&
      access(releaseFile, F_OK) == 0) {
    tickLimit = -1; /* released for good */
  }
  if (tickLimit >= 0 && ticksReleased >= tickLimit) {
    real(CLOCK_MONOTONIC, 0, &kHoldTime, NULL);
    if (++ticksHeld == 2) LogNow(holdLog, ""); /* a look at its events came between the two */
    return EINTR; /* held: the program takes in its events and sleeps again */
  }
  ++ticksReleased;
  LogNow(tickLog, "");
  LogTime(deadlineLog, "", request);
  return 0;
}

/* A present made of the program's own X11 image puts (one per dirty tile) is logged once,
   at its first put: puts belong to one present until the program next asks SDL for
   events, which it does at least once between two frames. Only puts the program's own
   code makes count: those of the libraries it uses (SDL's window surface, its cursor,
   a software OpenGL) are theirs, and SDL's presents are logged as such. */
static int framePutsSeen;

static void NoteEventCall(void) { __atomic_store_n(&framePutsSeen, 0, __ATOMIC_RELAXED); }

typedef struct {
  uintptr_t address;
  int inside;
} AddressQuery;

/* The first object dl_iterate_phdr reports is the program itself. */
static int FindInProgram(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  AddressQuery* query = data;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + segment->p_vaddr;
    if (query->address >= start && query->address < start + segment->p_memsz) query->inside = 1;
  }
  return 1; /* stop after the program */
}

static int InProgram(const void* address) {
  AddressQuery query = {(uintptr_t)address, 0};
  dl_iterate_phdr(FindInProgram, &query);
  return query.inside;
}

/* A GLX buffer swap of `drawable`, sent on `display` without an OpenGL context. */
static void SwapWithoutContext(void* display, unsigned long drawable) {
  void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
  void (*swap)(void*, unsigned long) = NULL;
  if (gl != NULL) *(void**)&swap = dlsym(gl, "glXSwapBuffers");
  if (swap == NULL) {
    fprintf(stderr, "tick shim: no glXSwapBuffers to call\n");
    abort();
  }
  swap(display, drawable);
}

static void NoteImagePut(const void* caller, void* display, unsigned long drawable) {
  if (!InProgram(caller)) return;
  if (++programImagePuts == glxSwapAt) SwapWithoutContext(display, drawable);
  if (__atomic_exchange_n(&framePutsSeen, 1, __ATOMIC_RELAXED) == 0) LogNow(presentLog, "x11 ");
}

int SDL_PollEvent(EventHead* event) {
  static int (*real)(EventHead*);
  if (real == NULL) *(void**)&real = Real("SDL_PollEvent");
  NoteEventCall();
  return real(event);
}

int SDL_WaitEvent(EventHead* event) {
  static int (*real)(EventHead*);
  if (real == NULL) *(void**)&real = Real("SDL_WaitEvent");
  NoteEventCall();
  return real(event);
}

int clock_gettime(clockid_t clock, struct timespec* now) {
  static int (*real)(clockid_t, struct timespec*);
  if (real == NULL) *(void**)&real = Real("clock_gettime");
  if (clock != CLOCK_BOOTTIME || bootMilliseconds < 0) return real(clock, now);
  now->tv_sec = (time_t)(bootMilliseconds / 1000);
  now->tv_nsec = (long)(bootMilliseconds % 1000) * 1000000L;
  return 0;
}

/* A frame drawn in memory reaches a renderer as one texture copy (the CPU back-end's
   presenter on Wayland); the GPU back-end draws only geometry. */
static int frameCopied;

int SDL_RenderCopy(void* renderer, void* texture, const void* source, const void* target) {
  static int (*real)(void*, void*, const void*, const void*);
  if (real == NULL) *(void**)&real = Real("SDL_RenderCopy");
  frameCopied = 1;
  return real(renderer, texture, source, target);
}

void SDL_RenderPresent(void* renderer) {
  static void (*real)(void*);
  if (real == NULL) *(void**)&real = Real("SDL_RenderPresent");
  real(renderer);
  LogNow(presentLog, frameCopied ? "cpu " : "gpu ");
  frameCopied = 0;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  static int (*real)(void*, const void*, int);
  if (real == NULL) *(void**)&real = Real("SDL_UpdateWindowSurfaceRects");
  const int result = real(window, rects, count);
  LogNow(presentLog, "cpu ");
  return result;
}

int SDL_UpdateWindowSurface(void* window) {
  static int (*real)(void*);
  if (real == NULL) *(void**)&real = Real("SDL_UpdateWindowSurface");
  const int result = real(window);
  LogNow(presentLog, "cpu ");
  return result;
}

int SDL_WaitEventTimeout(EventHead* event, int timeout) {
  static int (*real)(EventHead*, int);
  if (real == NULL) *(void**)&real = Real("SDL_WaitEventTimeout");
  NoteEventCall();
  return real(event, timeout);
}

void SDL_PumpEvents(void) {
  static void (*real)(void);
  if (real == NULL) *(void**)&real = Real("SDL_PumpEvents");
  NoteEventCall();
  real();
}

/* The X11 image puts of a program that presents into its window itself (MIT-SHM or plain);
   Display*, GC and XImage* are opaque here, Drawable an XID. */
int XShmPutImage(void* display, unsigned long drawable, void* gc, void* image, int srcX, int srcY, int dstX,
                 int dstY, unsigned int width, unsigned int height, int sendEvent) {
  static int (*real)(void*, unsigned long, void*, void*, int, int, int, int, unsigned int, unsigned int, int);
  if (real == NULL) *(void**)&real = Real("XShmPutImage");
  const int result = real(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
  NoteImagePut(__builtin_return_address(0), display, drawable);
  return result;
}

/* Memory refused once, when asked (LUMORA_TEST_FAIL_FRAME_AT); glibc's own allocator
   otherwise, called by its internal name so that nothing here allocates. */
extern void* __libc_malloc(size_t size);
void* malloc(size_t size) {
  if (__builtin_expect(refuseNextMalloc, 0)) {
    refuseNextMalloc = 0;
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

int XShmAttach(void* display, void* segment) {
  static int (*real)(void*, void*);
  if (real == NULL) *(void**)&real = Real("XShmAttach");
  if (InProgram(__builtin_return_address(0)) && ++programAttaches == failFrameAt) attachSyncPending = 1;
  return real(display, segment);
}

int XSync(void* display, int discard) {
  static int (*real)(void*, int);
  if (real == NULL) *(void**)&real = Real("XSync");
  const int result = real(display, discard);
  if (attachSyncPending && InProgram(__builtin_return_address(0))) {
    attachSyncPending = 0;
    refuseNextMalloc = 1;
  }
  return result;
}

int XPutImage(void* display, unsigned long drawable, void* gc, void* image, int srcX, int srcY, int dstX, int dstY,
              unsigned int width, unsigned int height) {
  static int (*real)(void*, unsigned long, void*, void*, int, int, int, int, unsigned int, unsigned int);
  if (real == NULL) *(void**)&real = Real("XPutImage");
  const int result = real(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height);
  NoteImagePut(__builtin_return_address(0), display, drawable);
  return result;
}

/* The program's own Wayland presenter flushes the connection once a frame, right after
   committing its buffer, and nowhere else while it runs: the one present of that frame.
   SDL's own flushes are its library's. */
int wl_display_flush(void* display) {
  static int (*real)(void*);
  if (real == NULL) *(void**)&real = Real("wl_display_flush");
  if (InProgram(__builtin_return_address(0))) LogNow(presentLog, "cpu ");
  return real(display);
}

int SDL_PeepEvents(void* events, int count, int action, uint32_t minType, uint32_t maxType) {
  static int (*real)(void*, int, int, uint32_t, uint32_t);
  if (real == NULL) *(void**)&real = Real("SDL_PeepEvents");
  NoteEventCall();
  return real(events, count, action, minType, maxType);
}

/* SDL's wake-up: XSendEvent of a ClientMessage of type _SDL_WAKEUP, then XFlush of that
   connection. Held: the flush is skipped, and the message leaves with the connection's
   last flush, when SDL closes it. */
typedef struct {
  int type;
  unsigned long serial;
  int sendEvent;
  void* display;
  unsigned long window;
  unsigned long messageType;
} ClientMessageHead;

enum { kClientMessage = 33 };
static void* wakeUpDisplay; /* the connection whose wake-ups are held */

static int IsWakeUp(void* display, const ClientMessageHead* event) {
  static unsigned long (*internAtom)(void*, const char*, int);
  if (internAtom == NULL) *(void**)&internAtom = Real("XInternAtom");
  return event->type == kClientMessage && event->messageType == internAtom(display, "_SDL_WAKEUP", 1);
}

int XSendEvent(void* display, unsigned long window, int propagate, long mask, ClientMessageHead* event) {
  static int (*real)(void*, unsigned long, int, long, ClientMessageHead*);
  if (real == NULL) *(void**)&real = Real("XSendEvent");
  if (lateWakeUpLog >= 0 && IsWakeUp(display, event)) {
    wakeUpDisplay = display;
    LogNow(lateWakeUpLog, "");
  }
  return real(display, window, propagate, mask, event);
}

int XFlush(void* display) {
  static int (*real)(void*);
  if (real == NULL) *(void**)&real = Real("XFlush");
  if (display != NULL && display == wakeUpDisplay) return 1;
  return real(display);
}
