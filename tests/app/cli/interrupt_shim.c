/* Preloaded into certfill by the interrupt tests: sends the process SIGINT just before the Nth
 * call that makes a temporary file (open of a ".tmp-" name) or renames one into place
 * (renameat2), then waits a little so that the signal is handled while the call is still to
 * come. CERTFILL_SHIM_OPEN=N or CERTFILL_SHIM_RENAME=N choose the call. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static atomic_int opens, renames;

static void InterruptAt(const char* variable, atomic_int* calls) {
  const char* nth = getenv(variable);
  if (!nth || atomic_fetch_add(calls, 1) + 1 != atoi(nth)) return;
  kill(getpid(), SIGINT);
  const struct timespec pause = {0, 50 * 1000 * 1000};
  nanosleep(&pause, NULL);
}

static int Open(const char* name, const char* path, int flags, va_list args) {
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  if (strstr(path, ".tmp-")) InterruptAt("CERTFILL_SHIM_OPEN", &opens);
  int (*real)(const char*, int, ...);
  void* symbol = dlsym(RTLD_NEXT, name);
  memcpy(&real, &symbol, sizeof real);
  return real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = Open("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = Open("open64", path, flags, args);
  va_end(args);
  return fd;
}

int renameat2(int olddir, const char* oldpath, int newdir, const char* newpath,
              unsigned int flags) {
  InterruptAt("CERTFILL_SHIM_RENAME", &renames);
  int (*real)(int, const char*, int, const char*, unsigned int);
  void* symbol = dlsym(RTLD_NEXT, "renameat2");
  memcpy(&real, &symbol, sizeof real);
  return real(olddir, oldpath, newdir, newpath, flags);
}
