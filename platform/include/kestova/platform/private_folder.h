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

// Creates `path` as an empty file with mode 0600 when nothing is there; an existing file is left as it is.
// A symbolic link at `path` is refused, not followed.
Status create_private_file(const std::string& path);

}  // namespace kestova
