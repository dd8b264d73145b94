/*
 * Turns ssh's raw stderr into a readable message and hides the private-key path in text. The path
 * is sought as given and then as ssh's escaping would spell it, since a message may hold either
 * form.
 */
#include "kestova/remote/remote_session.h"
#include "powershell_errors.h"

namespace kestova {

std::string stderr_text(std::string_view bytes) { return clean_message(plain_powershell_errors(bytes)); }

namespace {

// `text` with every occurrence of `needle` replaced by "[private key]", left to right.
std::string replace_all(std::string_view text, std::string_view needle) {
  std::string out;
  std::size_t start = 0;
  // `needle` must not be empty: the search would then match at `start` forever. The caller returns
  // early for an empty path.
  for (std::size_t found; (found = text.find(needle, start)) != std::string_view::npos;) {
    out.append(text.substr(start, found - start));
    out += "[private key]";
    start = found + needle.size();
  }
  out.append(text.substr(start));
  return out;
}

bool left_as_is_by_ssh(unsigned char byte) {
  return (byte >= 0x20 && byte < 0x7f) || byte == '\t' || byte == '\n' || byte == '\b' || byte == '\a' ||
         byte == '\r';
}

}  // namespace

std::string ssh_escaped_text(std::string_view text) {
  static constexpr char kOctal[] = "01234567";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (left_as_is_by_ssh(byte)) {
      out += c;
    } else {
      out += '\\';
      // Three octal digits, high bits first: byte 0xC3 becomes \303.
      out += kOctal[byte >> 6];
      out += kOctal[(byte >> 3) & 7];
      out += kOctal[byte & 7];
    }
  }
  return out;
}

std::string redact_key_path(std::string_view text, std::string_view key_path) {
  if (key_path.empty()) return std::string(text);
  std::string out = replace_all(text, key_path);
  const std::string escaped = ssh_escaped_text(key_path);
  // When escaping changes nothing, the first pass has already found every occurrence.
  return escaped == key_path ? out : replace_all(out, escaped);
}

}  // namespace kestova
