/*
 * Checks the text os_error builds for an errno value and the coarse kind it gives, where a missing
 * entry and a non-directory in the path both count as NotFound.
 */
#include "kestova/platform/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestova {
namespace {

TEST(OsError, TextAndKind) {
  EXPECT_EQ(os_error(ENOENT).text, "No such file or directory (os error 2)");
  struct Case {
    int code;
    OsErrorKind kind;
  };
  const Case cases[] = {{ENOENT, OsErrorKind::NotFound},         {ENOTDIR, OsErrorKind::NotFound},
                        {EACCES, OsErrorKind::PermissionDenied}, {EPERM, OsErrorKind::PermissionDenied},
                        {EIO, OsErrorKind::Other},               {ELOOP, OsErrorKind::Other}};
  // Prints the errno value on failure, since all rows share this one line.
  for (const auto& c : cases) EXPECT_EQ(os_error(c.code).kind(), c.kind) << c.code;
}

}  // namespace
}  // namespace kestova
