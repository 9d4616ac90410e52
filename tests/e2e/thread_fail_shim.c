/* Test shim, loaded with LD_PRELOAD into the real program: a thread started through
   std::thread (its start routine lives in libstdc++) cannot start, as when the system has
   no threads left (EAGAIN). Threads that SDL, the X libraries or the GL driver start go
   through, so the program gets as far as its own threads. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stddef.h>
#include <string.h>

typedef void* (*ThreadRoutine)(void*);
typedef int (*CreateThread)(pthread_t*, const pthread_attr_t*, ThreadRoutine, void*);

static int StartsInLibstdcxx(ThreadRoutine routine) {
  void* address;
  memcpy(&address, &routine, sizeof address); /* ISO C has no cast between the two kinds */
  Dl_info where;
  if (dladdr(address, &where) == 0 || where.dli_fname == NULL) return 0;
  return strstr(where.dli_fname, "libstdc++") != NULL;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, ThreadRoutine routine,
                   void* argument) {
  if (StartsInLibstdcxx(routine)) return EAGAIN;
  void* symbol = dlsym(RTLD_NEXT, "pthread_create");
  CreateThread real;
  memcpy(&real, &symbol, sizeof real);
  return real(thread, attr, routine, argument);
}
