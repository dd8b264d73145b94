#include "kestova/platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kestova/platform/os_error.h"

namespace kestova {

namespace {

std::string octal_mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

Status check_private_folder(const std::string& path, std::string_view role) {
  const std::string opened = path.empty() ? std::string(".") : path;
  const std::string shown = "The " + std::string(role) + " " + opened;
  struct stat info {};
  if (::stat(opened.c_str(), &info) != 0) {
    const std::string reason = last_os_error().text;
    return make_error(shown + " cannot be read: " + reason);
  }
  if (!S_ISDIR(info.st_mode)) return make_error(shown + " is not a folder.");
  if (info.st_uid != ::geteuid()) {
    return make_error(shown + " belongs to another user (uid " + std::to_string(info.st_uid) + ").");
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return make_error(shown + " can be written by other users (mode " + octal_mode(info.st_mode) + ").");
  }
  return {};
}

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

std::string shown_file(const std::string& path, std::string_view role) {
  return "The " + std::string(role) + " " + path;
}

// Opens what is at `path` without following a link and without blocking, and makes sure it is a regular
// file before it is used; then takes group and other access from it when it is the user's. -1 with
// `error` set on failure; ENOENT is left to the caller when `create` is unset.
int open_private(const std::string& path, std::string_view role, bool create, Status& error) {
  // Read-write, as the store will open it, so that a read-only file or file system shows here, by name.
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    const OsError failure = last_os_error();
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      error = make_error(shown_file(path, role) + " is " + kind_of(info.st_mode) + ", not a regular file.");
    } else if (failure.code != ENOENT || create) {
      error = make_error(shown_file(path, role) + " cannot be opened: " + failure.text);
    }
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = make_error(shown_file(path, role) + " cannot be read: " + last_os_error().text);
  } else if (!S_ISREG(info.st_mode)) {
    error = make_error(shown_file(path, role) + " is " + kind_of(info.st_mode) + ", not a regular file.");
  } else if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0 && ::fchmod(fd, info.st_mode & 0700) != 0) {
    error = make_error(shown_file(path, role) + " cannot be made private: " + last_os_error().text);
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

Status open_and_close(const std::string& path, std::string_view role, bool create) {
  Status error;
  const int fd = open_private(path, role, create, error);
  if (fd >= 0) ::close(fd);
  return error;
}

}  // namespace

Status create_private_file(const std::string& path, std::string_view role) { return open_and_close(path, role, true); }

Status tighten_private_file(const std::string& path, std::string_view role) {
  return open_and_close(path, role, false);
}

Status check_regular_file_if_present(const std::string& path, std::string_view role) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return make_error(shown_file(path, role) + " cannot be read: " + last_os_error().text);
  }
  if (S_ISREG(info.st_mode)) return {};
  return make_error(shown_file(path, role) + " is " + kind_of(info.st_mode) + ", not a regular file.");
}

}  // namespace kestova
