/* LD_PRELOAD probe for lumora-render's file tests: what reaches the disk, and in which order.
   LUMORA_SYNC_LOG=FILE   appends one line per call: "fsync PATH" (the path the descriptor
                          names) and "rename FROM TO" (for renameat, the names joined to the
                          paths their folders' descriptors name).
   LUMORA_SYNC_FAIL=1     makes fsync of a regular file fail with EIO, as a disk that
                          cannot take the data would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void Log(const char* line) {
  const char* name = getenv("LUMORA_SYNC_LOG");
  if (name == NULL) return;
  const int fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const ssize_t ignored = write(fd, line, strlen(line));
  (void)ignored;
  close(fd);
}

int fsync(int fd) {
  static int (*real)(int) = NULL;
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "fsync");
  char link[64];
  char path[4096] = "?";
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length >= 0) path[length] = '\0';
  char line[4200];
  snprintf(line, sizeof line, "fsync %s\n", path);
  Log(line);
  struct stat info;
  const char* fail = getenv("LUMORA_SYNC_FAIL");
  if (fail != NULL && strcmp(fail, "1") == 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

/* `name` as a path: joined to the folder `folder` names unless it is absolute or taken in
   the current folder. */
static void PathAt(int folder, const char* name, char* path, size_t size) {
  char link[64];
  char where[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
  const ssize_t length = folder == AT_FDCWD || name[0] == '/' ? -1 : readlink(link, where, sizeof where - 1);
  if (length < 0) {
    snprintf(path, size, "%s", name);
    return;
  }
  where[length] = '\0';
  snprintf(path, size, "%s/%s", where, name);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static int (*real)(int, const char*, int, const char*) = NULL;
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "renameat");
  char fromPath[8300];
  char toPath[8300];
  PathAt(fromFolder, from, fromPath, sizeof fromPath);
  PathAt(toFolder, to, toPath, sizeof toPath);
  char line[16700];
  snprintf(line, sizeof line, "rename %s %s\n", fromPath, toPath);
  Log(line);
  return real(fromFolder, from, toFolder, to);
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*) = NULL;
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "rename");
  char line[8400];
  snprintf(line, sizeof line, "rename %s %s\n", from, to);
  Log(line);
  return real(from, to);
}
