// Where WebKit keeps the page's storage (local storage, caches): folders named after the application
// identifier, private to the user, so neither another user nor a renamed binary changes what the page finds.
#pragma once

#include <string>
#include <string_view>

#include "kestova/common/result.h"

namespace kestova::shell {

struct WebStorageFolders {
  std::string data;   // per-user data folder / identifier / "webkit"
  std::string cache;  // per-user cache folder / identifier / "webkit"
};

// Creates the two folders (mode 0700 for each folder it creates) and checks that they are private, each
// application folder before anything is made in it.
Result<WebStorageFolders> prepare_web_storage(std::string_view identifier);

}  // namespace kestova::shell
