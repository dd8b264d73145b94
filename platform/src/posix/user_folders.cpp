#include "kestova/platform/user_folders.h"

#include "kestova/platform/environment.h"

namespace kestova {

namespace {

bool is_absolute(const std::optional<std::string>& path) { return path && !path->empty() && path->front() == '/'; }

}  // namespace

Result<std::string> user_data_folder() {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and must be ignored.
  auto xdg = environment_variable("XDG_DATA_HOME");
  if (is_absolute(xdg)) return *xdg;
  auto home = environment_variable("HOME");
  if (is_absolute(home)) return *home + "/.local/share";
  return make_error("The per-user data folder could not be found: neither XDG_DATA_HOME nor HOME is an absolute path.");
}

}  // namespace kestova
