#include "export_destination.h"

#include <vector>

#include "kestova/common/utf8.h"
#include "kestova/store/scan_export.h"

namespace kestova::detail {

namespace {

// The path's components without empty and "." ones, as a path reader normalises them.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

bool equals_ascii_case_insensitive(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The text after the last dot of a file name; a name whose only dot leads (".json") has none.
bool has_json_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  return is_valid_utf8(extension) && equals_ascii_case_insensitive(extension, "json");
}

}  // namespace

Result<ExportDestination> check_export_destination(std::string_view destination) {
  // The system's calls would end the path at a NUL and write the report to the shorter path.
  if (destination.empty() || destination.front() != '/' || destination.find('\0') != std::string_view::npos) {
    return make_error(std::string(kChooseFullPath));
  }
  const auto parts = components(destination);
  if (parts.empty() || parts.back() == ".." || !has_json_extension(parts.back())) {
    return make_error(std::string(kChooseJsonName));
  }
  std::string folder(1, '/');
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (i > 0) folder += '/';
    folder.append(parts[i]);
  }
  return ExportDestination{std::move(folder)};
}

}  // namespace kestova::detail
