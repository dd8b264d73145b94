#include "scan_root.h"

#include <filesystem>

#include "kestova/common/utf8.h"

namespace kestova {
namespace {

constexpr std::string_view kNotARealDirectory =
    "Choose a real directory as the scan root; symbolic links and reparse directories are not followed.";

bool is_plain_directory(const EntryMetadata& metadata) {
  return (metadata.attributes & kFileAttributeDirectory) != 0 &&
         (metadata.attributes & kFileAttributeReparsePoint) == 0;
}

std::string root_name(const std::string& root, std::string_view stripped, const std::string& canonical) {
  if (auto name = final_component(stripped)) return utf8_lossy(*name);
  if (auto name = final_component(canonical)) return utf8_lossy(*name);
  return utf8_lossy(root);
}

}  // namespace

std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::optional<std::string_view> final_component(std::string_view path) {
  std::optional<std::string_view> last;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    if (component == "..") {
      last = std::nullopt;
    } else if (!component.empty() && component != ".") {
      last = component;
    }
    start = end + 1;
  }
  return last;
}

std::string lexical_root(std::string_view root) {
  // The system resolves "link/." and "link/sub/.." through the link; the check would then see the target.
  // Taken lexically they are "link", which the check sees as the link it is, and which the walk then uses.
  // A trailing slash would make the system follow a link given as the root ("link/").
  const std::string normal = std::filesystem::path(root).lexically_normal().string();
  return std::string(strip_trailing_slashes(normal));
}

Result<ScanRoot> check_scan_root(const std::string& root) {
  const std::string stripped = lexical_root(root);
  auto metadata = read_entry_metadata(stripped);
  if (!metadata) return make_error("Cannot inspect " + utf8_lossy(root) + ": " + metadata.error().text);
  if (!is_plain_directory(*metadata)) return make_error(std::string(kNotARealDirectory));
  auto canonical = canonical_path(stripped);
  if (!canonical) return make_error("Cannot resolve " + utf8_lossy(root) + ": " + canonical.error().text);
  std::string name = root_name(root, stripped, *canonical);
  return ScanRoot{std::move(*canonical), std::move(*metadata), std::move(name)};
}

}  // namespace kestova
