/*
 * Finds the per-user data and cache folders: the XDG variable when it holds an absolute path, else
 * a fixed folder under HOME. Only the path is built; nothing is created or looked up on disk.
 */
#include "kestova/platform/user_folders.h"

#include "kestova/platform/environment.h"

namespace kestova {

namespace {

// Unset, empty and relative values all count as not absolute; front needs the empty check before
// it.
bool is_absolute(const std::optional<std::string>& path) { return path && !path->empty() && path->front() == '/'; }

// A relative XDG variable is invalid by the XDG rules and must be ignored.
Result<std::string> xdg_folder(const char* variable, std::string_view under_home, std::string_view what) {
  auto xdg = environment_variable(variable);
  if (is_absolute(xdg)) return *xdg;
  auto home = environment_variable("HOME");
  if (is_absolute(home)) return *home + std::string(under_home);
  return make_error("The per-user " + std::string(what) + " folder could not be found: neither " + variable +
                    " nor HOME is an absolute path.");
}

}  // namespace

Result<std::string> user_data_folder() { return xdg_folder("XDG_DATA_HOME", "/.local/share", "data"); }

Result<std::string> user_cache_folder() { return xdg_folder("XDG_CACHE_HOME", "/.cache", "cache"); }

}  // namespace kestova
