#include "kestova/platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace kestova {

OsErrorKind OsError::kind() const {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return OsErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return OsErrorKind::PermissionDenied;
    default:
      return OsErrorKind::Other;
  }
}

OsError os_error(int code) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may or may not be the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return OsError{code, std::string(message) + " (os error " + std::to_string(code) + ")"};
}

OsError last_os_error() { return os_error(errno); }

}  // namespace kestova
