// The canonical form of a path: realpath, which resolves every link, "." and "..".
#include <cstdlib>

#include "fs_statx.h"
#include "kestova/platform/fs.h"

namespace kestova {

OsResult<std::string> canonical_path(const std::string& path) {
  if (holds_nul(path)) return os_error(EINVAL);
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return last_os_error();
  std::string result(resolved);
  std::free(resolved);
  return result;
}

}  // namespace kestova
