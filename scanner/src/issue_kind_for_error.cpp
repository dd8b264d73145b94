/*
 * Maps an error's coarse kind to an issue kind; codes that are neither NotFound nor
 * PermissionDenied, such as EIO or ELOOP, become "ioError".
 */
#include "kestova/scanner/issue_kinds.h"
#include "kestova/scanner/probe.h"

namespace kestova {

std::string issue_kind_for_error(const OsError& error) {
  switch (error.kind()) {
    case OsErrorKind::NotFound:
      return std::string(kIssueDisappeared);
    case OsErrorKind::PermissionDenied:
      return std::string(kIssuePermissionDenied);
    case OsErrorKind::Other:
      break;
  }
  return std::string(kIssueIoError);
}

}  // namespace kestova
