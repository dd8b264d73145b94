/*
 * Prepares the data and cache folders for WebKit, both through prepare_folder, which makes and
 * checks the application's folder and then its webkit subfolder. The first failure is returned and
 * ends the work, so a refused data folder leaves the cache side untouched.
 */
#include "web_storage.h"

#include "kestova/platform/file_ops.h"
#include "kestova/platform/private_folder.h"
#include "kestova/platform/user_folders.h"

namespace kestova::shell {
namespace {

// Takes the base as a Result so that a failed lookup of the user's folder passes straight through
// as the error.
Result<std::string> prepare_folder(Result<std::string> base, std::string_view identifier, std::string_view role) {
  if (!base) return base;
  // The application's folder is checked before anything is made in it: a folder that is refused must
  // not have been written into.
  const std::string application_folder = *base + "/" + std::string(identifier);
  if (auto created = make_directories(application_folder, 0700); !created) {
    return make_error("The " + std::string(role) + " " + application_folder + " cannot be created: " + created.error());
  }
  // A folder that already existed was not given the mode above, so its privacy has to be checked
  // and cannot be assumed.
  if (auto checked = check_private_folder(application_folder, role); !checked) return std::move(checked).take_error();
  const std::string folder = application_folder + "/webkit";
  if (auto created = make_directories(folder, 0700); !created) return std::move(created).take_error();
  if (auto checked = check_private_folder(folder, "web storage folder"); !checked) return std::move(checked).take_error();
  return folder;
}

}  // namespace

Result<WebStorageFolders> prepare_web_storage(std::string_view identifier) {
  auto data = prepare_folder(user_data_folder(), identifier, "data folder");
  if (!data) return std::move(data).take_error();
  // If this fails, the data folder made before it stays in place.
  auto cache = prepare_folder(user_cache_folder(), identifier, "cache folder");
  if (!cache) return std::move(cache).take_error();
  return WebStorageFolders{std::move(*data), std::move(*cache)};
}

}  // namespace kestova::shell
