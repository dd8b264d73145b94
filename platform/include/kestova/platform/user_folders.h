// The per-user folders of the desktop: where an application keeps its data.
//
// Threading: as environment.h.
#pragma once

#include <string>

#include "kestova/common/result.h"

namespace kestova {

// The per-user data folder: $XDG_DATA_HOME when it is an absolute path, otherwise $HOME/.local/share.
// Fails when neither gives an absolute path.
Result<std::string> user_data_folder();

// The per-user cache folder: $XDG_CACHE_HOME when it is an absolute path, otherwise $HOME/.cache.
Result<std::string> user_cache_folder();

}  // namespace kestova
