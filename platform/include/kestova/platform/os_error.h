// An operating-system error as the program reports it: the system's message, " (os error ", the code, ")".
#pragma once

#include <string>

namespace kestova {

enum class OsErrorKind { NotFound, PermissionDenied, Other };

struct OsError {
  int code = 0;  // errno
  std::string text;  // "No such file or directory (os error 2)"

  OsErrorKind kind() const;
};

// The error for an errno value.
OsError os_error(int code);
// The error for the calling thread's current errno.
OsError last_os_error();

}  // namespace kestova
