#include "kestova/platform/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/platform/os_error.h"

namespace kestova {

namespace {

Status fail_with_errno() { return make_error(last_os_error().text); }

// Creates one folder; an existing folder counts as success, an existing file does not.
Status make_one_directory(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return {};
  const int code = errno;
  struct stat info {};
  if (code == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return make_error(os_error(code).text);
}

}  // namespace

Status make_directories(const std::string& path, unsigned mode) {
  if (path.empty()) return {};  // the working directory
  // Each prefix ending before a "/" is a parent; the path itself comes last.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (path[slash - 1] == '/') continue;
    if (auto status = make_one_directory(path.substr(0, slash), mode); !status) return status;
  }
  return make_one_directory(path, mode);
}

Status rename_replacing(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return fail_with_errno();
  return {};
}

Status remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return fail_with_errno();
  return {};
}

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace kestova
