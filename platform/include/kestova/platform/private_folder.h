// Folders and files that belong to the user alone, checked the way OpenSSH checks ~/.ssh.
//
// Threading: any thread.
#pragma once

#include <string>
#include <string_view>

#include "kestova/common/result.h"

namespace kestova {

// Fails, naming the folder by its `role` ("data folder") and `path` and saying what is wrong, unless `path`
// (links followed) is a directory owned by the effective user that neither its group nor others can write.
// An empty path means the working directory.
Status check_private_folder(const std::string& path, std::string_view role);

// Creates `path` as an empty file with mode 0600 when nothing is there, and takes group and other access
// from an existing one that the effective user owns (a file from before these checks). Anything but a
// regular file is refused, a symbolic link included, never opened in a way that could block (a FIFO);
// every error names the file by its `role` ("database file") and `path`.
Status create_private_file(const std::string& path, std::string_view role);

// The same for a file that the program does not create itself (SQLite's -wal and -shm): nothing there is
// fine, and nothing is created.
Status tighten_private_file(const std::string& path, std::string_view role);

// Fails, naming the file, when something other than a regular file is at `path`; nothing there is fine.
Status check_regular_file_if_present(const std::string& path, std::string_view role);

}  // namespace kestova
