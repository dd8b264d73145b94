#include "web_storage.h"

#include "kestova/platform/file_ops.h"
#include "kestova/platform/private_folder.h"
#include "kestova/platform/user_folders.h"

namespace kestova::shell {
namespace {

Result<std::string> prepare_folder(Result<std::string> base, std::string_view identifier) {
  if (!base) return base;
  const std::string folder = *base + "/" + std::string(identifier) + "/webkit";
  if (auto created = make_directories(folder, 0700); !created) return std::move(created).take_error();
  if (auto checked = check_private_folder(folder, "web storage folder"); !checked) return std::move(checked).take_error();
  return folder;
}

}  // namespace

Result<WebStorageFolders> prepare_web_storage(std::string_view identifier) {
  auto data = prepare_folder(user_data_folder(), identifier);
  if (!data) return std::move(data).take_error();
  auto cache = prepare_folder(user_cache_folder(), identifier);
  if (!cache) return std::move(cache).take_error();
  return WebStorageFolders{std::move(*data), std::move(*cache)};
}

}  // namespace kestova::shell
