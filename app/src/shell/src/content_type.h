#pragma once

#include <string_view>

namespace kestova::shell {

// The media type the page files are served with, from the path's extension.
std::string_view content_type_for(std::string_view path);

}  // namespace kestova::shell
