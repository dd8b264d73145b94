// A preloaded library for tests that must hold a local scan in the middle: the walk's opening of a folder
// named "gate" waits until the file named by KESTOVA_TEST_GATE exists (at most ten minutes). For tests that
// start several scans at the same moment, the process's first draw of random bytes (a new scan's id, just
// before its start looks for a scan elsewhere) waits until the file named by KESTOVA_TEST_START_GATE
// exists, after making "<that name>.<pid>.ready". For tests of start-ups at the same moment, the process's
// first mkdir (the start-up's making of the data folder, before the store is opened) waits in the same way
// for the file named by KESTOVA_TEST_SETUP_GATE, and its first sleep (a wait for a lock that another
// process holds) for the file named by KESTOVA_TEST_SLEEP_GATE. Every other call goes straight through, so
// the window's other processes are untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

typedef int (*openat_function)(int, const char*, int, ...);

static void wait_at_gate(const char* name) {
  const char* opened = getenv("KESTOVA_TEST_GATE");
  if (opened == NULL || strcmp(name, "gate") != 0) return;
  for (int tick = 0; tick < 60000 && access(opened, F_OK) != 0; ++tick) usleep(10000);
}

int openat(int folder, const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  wait_at_gate(name);
  static openat_function real_openat;
  if (real_openat == NULL) real_openat = (openat_function)dlsym(RTLD_NEXT, "openat");
  return real_openat(folder, name, flags, mode);
}

// Once per process and gate variable: says it is there, then waits (at most ten minutes) for the gate.
static void wait_once_at(const char* variable, int* passed) {
  const char* gate = getenv(variable);
  if (gate == NULL || *passed) return;
  *passed = 1;
  char ready[4096];
  snprintf(ready, sizeof ready, "%s.%ld.ready", gate, (long)getpid());
  const int fd = open(ready, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
  for (int tick = 0; tick < 600000 && access(gate, F_OK) != 0; ++tick) usleep(1000);
}

typedef ssize_t (*getrandom_function)(void*, size_t, unsigned int);

ssize_t getrandom(void* bytes, size_t length, unsigned int flags) {
  static int passed;
  wait_once_at("KESTOVA_TEST_START_GATE", &passed);
  static getrandom_function real_getrandom;
  if (real_getrandom == NULL) real_getrandom = (getrandom_function)dlsym(RTLD_NEXT, "getrandom");
  return real_getrandom(bytes, length, flags);
}

typedef int (*mkdir_function)(const char*, mode_t);

int mkdir(const char* path, mode_t mode) {
  static int passed;
  wait_once_at("KESTOVA_TEST_SETUP_GATE", &passed);
  static mkdir_function real_mkdir;
  if (real_mkdir == NULL) real_mkdir = (mkdir_function)dlsym(RTLD_NEXT, "mkdir");
  return real_mkdir(path, mode);
}

// One gate for every kind of sleep: the gate's own waits go straight through once it has been passed.
static int sleep_gate_passed;

typedef int (*usleep_function)(useconds_t);

int usleep(useconds_t micros) {
  wait_once_at("KESTOVA_TEST_SLEEP_GATE", &sleep_gate_passed);
  static usleep_function real_usleep;
  if (real_usleep == NULL) real_usleep = (usleep_function)dlsym(RTLD_NEXT, "usleep");
  return real_usleep(micros);
}

typedef int (*nanosleep_function)(const struct timespec*, struct timespec*);

int nanosleep(const struct timespec* wanted, struct timespec* left) {
  wait_once_at("KESTOVA_TEST_SLEEP_GATE", &sleep_gate_passed);
  static nanosleep_function real_nanosleep;
  if (real_nanosleep == NULL) real_nanosleep = (nanosleep_function)dlsym(RTLD_NEXT, "nanosleep");
  return real_nanosleep(wanted, left);
}

typedef int (*clock_nanosleep_function)(clockid_t, int, const struct timespec*, struct timespec*);

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* wanted, struct timespec* left) {
  wait_once_at("KESTOVA_TEST_SLEEP_GATE", &sleep_gate_passed);
  static clock_nanosleep_function real_clock_nanosleep;
  if (real_clock_nanosleep == NULL) real_clock_nanosleep = (clock_nanosleep_function)dlsym(RTLD_NEXT, "clock_nanosleep");
  return real_clock_nanosleep(clock, flags, wanted, left);
}
