/*
 * Picks the media type by a case-sensitive match of the path's ending; "/logo.PNG" therefore gets
 * the octet-stream fallback, like a path without extension.
 */
#include "content_type.h"

namespace kestova::shell {

std::string_view content_type_for(std::string_view path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  if (path.ends_with(".png")) return "image/png";
  if (path.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace kestova::shell
