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

Status create_private_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return make_error(last_os_error().text);
  ::close(fd);
  return {};
}

}  // namespace kestova
