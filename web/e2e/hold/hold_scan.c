// Holds a local scan's walk at chosen points, for the window suites only: preloaded into the program under test
// (LD_PRELOAD), never linked into it, never installed. A test can then see a scan running for exactly as long as it
// needs, however fast the walk is and however busy the machine.
//
// The walk opens every folder it lists with fdopendir. This library counts those openings below one root and
// holds the Nth one until the test lets it go:
//
//   KESTOVA_HOLD_ROOT     the folder (as the kernel names it: no symbolic link in it) whose listings are counted,
//                         the root itself being the first
//   KESTOVA_HOLD_AT       the ordinals to hold, separated by commas ("5,8")
//   KESTOVA_HOLD_RELEASE  a folder outside the scanned tree: the library creates "held-N" there when it holds
//                         the Nth listing, and lets it go once "release-N" appears
//
// An export can be held too, at the forcing to disk of its temporary report, with the same release folder:
//
//   KESTOVA_HOLD_EXPORT   the folder that the report goes to: the library creates "held-export" in the release
//                         folder when the export calls fsync on a ".tmp" file there, and lets it go once
//                         "release-export" appears
//
// A hold that is never released lets go after HOLD_LIMIT_SECONDS with a line on standard error, so a broken test
// cannot keep a run waiting for ever. Without KESTOVA_HOLD_ROOT, and for every folder outside the root, the call
// goes straight to the C library. WebKit's child processes inherit LD_PRELOAD: they see the same pass-through.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

enum { HOLD_LIMIT_SECONDS = 180, MAX_HOLDS = 8, POLL_MILLIS = 20, WATCH_MILLIS = 1000 };

static struct {
  DIR *(*real_fdopendir)(int);
  int (*real_fsync)(int);
  const char *export_folder;
  const char *root;
  size_t root_length;
  const char *release;
  unsigned long holds[MAX_HOLDS];
  int hold_count;
  unsigned long listings;  // below the root, counted under `lock`
  pthread_mutex_t lock;
} state = {.lock = PTHREAD_MUTEX_INITIALIZER};

static pthread_once_t configured = PTHREAD_ONCE_INIT;

static void configure(void) {
  state.real_fdopendir = (DIR * (*)(int)) dlsym(RTLD_NEXT, "fdopendir");
  state.real_fsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  const char *root = getenv("KESTOVA_HOLD_ROOT");
  const char *at = getenv("KESTOVA_HOLD_AT");
  state.release = getenv("KESTOVA_HOLD_RELEASE");
  const char *export_folder = getenv("KESTOVA_HOLD_EXPORT");
  if (export_folder != NULL && export_folder[0] == '/' && state.release != NULL) state.export_folder = export_folder;
  if (root == NULL || root[0] != '/' || at == NULL || state.release == NULL) return;
  // Parsed into a fixed table: no more than MAX_HOLDS ordinals are read.
  for (const char *next = at; *next != '\0' && state.hold_count < MAX_HOLDS;) {
    char *end = NULL;
    const unsigned long ordinal = strtoul(next, &end, 10);
    if (end == next) break;
    state.holds[state.hold_count++] = ordinal;
    next = *end == ',' ? end + 1 : end;
  }
  state.root = root;
  state.root_length = strlen(root);
}

static int below_root(const char *path) {
  return strncmp(path, state.root, state.root_length) == 0 &&
         (path[state.root_length] == '\0' || path[state.root_length] == '/');
}

static int is_held(unsigned long ordinal) {
  for (int i = 0; i < state.hold_count; ++i) {
    if (state.holds[i] == ordinal) return 1;
  }
  return 0;
}

static void touch(const char *path) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

static double seconds_now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// Waits, until `deadline`, for something to be created in the release folder. A held scan is watched for what the
// window costs while it runs, so the wait sleeps in the kernel instead of waking its thread fifty times a second;
// where no watch can be set it falls back to short sleeps.
static void wait_for_change(int watch, double deadline) {
  if (watch < 0) {
    const struct timespec pause = {0, POLL_MILLIS * 1000000L};
    nanosleep(&pause, NULL);
    return;
  }
  const double left_ms = (deadline - seconds_now()) * 1000.0;
  const int timeout_ms = left_ms <= 0 ? 0 : left_ms < WATCH_MILLIS ? (int)left_ms + 1 : WATCH_MILLIS;
  struct pollfd wanted = {.fd = watch, .events = POLLIN};
  if (poll(&wanted, 1, timeout_ms) > 0) {
    char events[4096];
    while (read(watch, events, sizeof events) > 0) {
    }
  }
}

// Holds until "release-NAME" appears in the release folder, having created "held-NAME" there.
static void hold(const char *name) {
  char held[PATH_MAX];
  char release[PATH_MAX];
  snprintf(held, sizeof held, "%s/held-%s", state.release, name);
  snprintf(release, sizeof release, "%s/release-%s", state.release, name);
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch >= 0 && inotify_add_watch(watch, state.release, IN_CREATE | IN_MOVED_TO | IN_ATTRIB) < 0) {
    close(watch);
    watch = -1;
  }
  touch(held);
  const double deadline = seconds_now() + HOLD_LIMIT_SECONDS;
  while (access(release, F_OK) != 0) {
    if (seconds_now() > deadline) {
      fprintf(stderr, "kestova hold: %s let go after %d s without a release\n", held, HOLD_LIMIT_SECONDS);
      break;
    }
    wait_for_change(watch, deadline);
  }
  if (watch >= 0) close(watch);
}

// The path that the descriptor names, or an empty text.
static void descriptor_path(int fd, char path[PATH_MAX]) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, PATH_MAX - 1);
  path[length > 0 ? length : 0] = '\0';
}

// The ordinal of this listing below the root, or 0 for a folder elsewhere.
static unsigned long listing_ordinal(int fd) {
  char path[PATH_MAX];
  descriptor_path(fd, path);
  if (path[0] == '\0' || !below_root(path)) return 0;
  pthread_mutex_lock(&state.lock);
  const unsigned long ordinal = ++state.listings;
  pthread_mutex_unlock(&state.lock);
  return ordinal;
}

DIR *fdopendir(int fd) {
  pthread_once(&configured, configure);
  if (state.root != NULL) {
    const int saved_errno = errno;
    const unsigned long ordinal = listing_ordinal(fd);
    if (ordinal != 0 && is_held(ordinal)) {
      char name[32];
      snprintf(name, sizeof name, "%lu", ordinal);
      hold(name);
    }
    errno = saved_errno;
  }
  return state.real_fdopendir(fd);
}

// Whether the descriptor is an export's temporary report: ".tmp" and six characters, in the export folder.
static int is_export_temporary(int fd) {
  char path[PATH_MAX];
  descriptor_path(fd, path);
  const size_t folder_length = strlen(state.export_folder);
  return strncmp(path, state.export_folder, folder_length) == 0 && strncmp(path + folder_length, "/.tmp", 5) == 0 &&
         strlen(path + folder_length) == 11;
}

int fsync(int fd) {
  pthread_once(&configured, configure);
  if (state.export_folder != NULL) {
    const int saved_errno = errno;
    if (is_export_temporary(fd)) hold("export");
    errno = saved_errno;
  }
  return state.real_fsync(fd);
}
