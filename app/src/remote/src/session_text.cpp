#include "kestova/common/utf8.h"
#include "kestova/remote/remote_session.h"

namespace kestova {

std::string stderr_text(std::string_view bytes) { return clean_message(utf8_lossy(bytes)); }

std::string redact_key_path(std::string_view text, std::string_view key_path) {
  if (key_path.empty()) return std::string(text);
  std::string out;
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(key_path, start)) != std::string_view::npos;) {
    out.append(text.substr(start, found - start));
    out += "[private key]";
    start = found + key_path.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace kestova
