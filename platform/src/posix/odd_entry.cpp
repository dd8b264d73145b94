#include "odd_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestova::odd_entry {

// unlink(2) and rmdir(2) act on the entry itself, never on what a link names.
Cleared remove_unless_regular(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? Cleared::missing : Cleared::unknown;
  if (S_ISREG(info.st_mode)) return Cleared::regular;
  const int removed = S_ISDIR(info.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
  if (removed == 0) return Cleared::removed;
  return errno == ENOENT ? Cleared::missing : Cleared::stuck;
}

}  // namespace kestova::odd_entry
