// A preloaded library for the Windows helper's tests under pwsh: an entry whose name begins with
// "vanishing-" is deleted at the moment .NET first looks it up after listing it, so it disappears between
// the listing and its measuring, as a file deleted during a scan does. Every other call goes straight
// through. .NET's native layer reaches lstat through glibc's __lxstat64; lstat64 is taken too.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void vanish(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* name = slash == NULL ? path : slash + 1;
  if (strncmp(name, "vanishing-", 10) == 0) unlink(path);
}

typedef int (*lxstat_function)(int, const char*, struct stat64*);
typedef int (*lstat_function)(const char*, struct stat64*);

int __lxstat64(int version, const char* path, struct stat64* buffer) {
  static lxstat_function real;
  if (real == NULL) real = (lxstat_function)dlsym(RTLD_NEXT, "__lxstat64");
  vanish(path);
  return real(version, path, buffer);
}

int lstat64(const char* path, struct stat64* buffer) {
  static lstat_function real;
  if (real == NULL) real = (lstat_function)dlsym(RTLD_NEXT, "lstat64");
  vanish(path);
  return real(path, buffer);
}
