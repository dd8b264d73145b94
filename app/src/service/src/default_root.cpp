/*
 * Returns the first of USERPROFILE and HOME that is set and valid UTF-8, or "/" when neither
 * qualifies.
 */
#include "kestova/service/default_root.h"

#include "kestova/common/utf8.h"
#include "kestova/platform/environment.h"

namespace kestova {

std::string default_root() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    std::optional<std::string> value = environment_variable(name);
    if (value && is_valid_utf8(*value)) return *value;
  }
  return "/";
}

}  // namespace kestova
