#include "powershell_errors.h"

#include <optional>

namespace kestova {

namespace {

constexpr std::string_view kMarker = "#< CLIXML";
constexpr std::string_view kDocumentEnd = "</Objs>";
constexpr std::string_view kErrorStart = "<S S=\"Error\">";
constexpr std::string_view kStringEnd = "</S>";
constexpr char32_t kReplacement = 0xFFFD;
constexpr char kEscape = '\x1B';
constexpr std::size_t kLongestEntity = 10;  // "&#x10FFFF;"

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<char32_t> hex_value(std::string_view digits) {
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  char32_t value = 0;
  for (char d : digits) {
    value <<= 4;
    if (d >= '0' && d <= '9') {
      value |= static_cast<char32_t>(d - '0');
    } else if (d >= 'a' && d <= 'f') {
      value |= static_cast<char32_t>(d - 'a' + 10);
    } else if (d >= 'A' && d <= 'F') {
      value |= static_cast<char32_t>(d - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

std::optional<char32_t> decimal_value(std::string_view digits) {
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  char32_t value = 0;
  for (char d : digits) {
    if (d < '0' || d > '9') return std::nullopt;
    value = value * 10 + static_cast<char32_t>(d - '0');
  }
  return value;
}

// The character an entity names ("amp", "#233", "#xE9"), if it names one.
std::optional<char32_t> entity_value(std::string_view name) {
  if (name == "amp") return U'&';
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name.starts_with("#x") || name.starts_with("#X")) return hex_value(name.substr(2));
  if (name.starts_with("#")) return decimal_value(name.substr(1));
  return std::nullopt;
}

// XML's entities decoded; an ampersand that starts none is kept as written.
std::string xml_unescaped(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text[pos] == '&' ? text.substr(pos, kLongestEntity).find(';') : std::string_view::npos;
    const auto value = end == std::string_view::npos ? std::nullopt : entity_value(text.substr(pos + 1, end - 1));
    if (value) {
      append_utf8(out, *value);
      pos += end + 1;
    } else {
      out += text[pos++];
    }
  }
  return out;
}

// The UTF-16 code unit of an escape "_xHHHH_" at `pos`, if one starts there.
std::optional<char32_t> name_escape_at(std::string_view text, std::size_t pos) {
  if (pos + 7 > text.size() || text.substr(pos, 2) != "_x" || text[pos + 6] != '_') return std::nullopt;
  return hex_value(text.substr(pos + 2, 4));
}

// PowerShell writes characters that XML cannot hold (controls, and "_x" itself as _x005F_) as _xHHHH_, one
// UTF-16 code unit each: two surrogates in a row make one character, a lone one becomes U+FFFD.
std::string name_escapes_decoded(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto unit = name_escape_at(text, pos);
    if (!unit) {
      out += text[pos++];
      continue;
    }
    pos += 7;
    char32_t c = *unit;
    if (c >= 0xD800 && c <= 0xDBFF) {
      const auto low = name_escape_at(text, pos);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
        pos += 7;
      }
    }
    append_utf8(out, c);
  }
  return out;
}

// Where the escape sequence that starts at `pos` ends: a control sequence (ESC [ ... a final byte from @ to ~),
// an operating-system command (ESC ] ... BEL or ESC \), or ESC and one more character.
std::size_t sequence_end(std::string_view text, std::size_t pos) {
  std::size_t at = pos + 1;
  if (at >= text.size()) return at;
  if (text[at] == '[') {
    for (++at; at < text.size(); ++at) {
      if (text[at] >= '@' && text[at] <= '~') return at + 1;
    }
    return at;
  }
  if (text[at] == ']') {
    for (++at; at < text.size(); ++at) {
      if (text[at] == '\a') return at + 1;
      if (text[at] == kEscape && at + 1 < text.size() && text[at + 1] == '\\') return at + 2;
    }
    return at;
  }
  return at + 1;
}

std::string without_terminal_sequences(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == kEscape) {
      pos = sequence_end(text, pos);
    } else {
      out += text[pos++];
    }
  }
  return out;
}

// The text of the error strings of one document (what follows the marker, up to its end).
std::string error_strings(std::string_view document) {
  std::string out;
  for (std::size_t start; (start = document.find(kErrorStart)) != std::string_view::npos;) {
    document.remove_prefix(start + kErrorStart.size());
    const std::size_t end = document.find(kStringEnd);
    out += without_terminal_sequences(name_escapes_decoded(xml_unescaped(document.substr(0, end))));
    document.remove_prefix(end == std::string_view::npos ? document.size() : end + kStringEnd.size());
  }
  return out;
}

}  // namespace

std::string plain_powershell_errors(std::string_view bytes) {
  std::string out;
  for (std::size_t marker; (marker = bytes.find(kMarker)) != std::string_view::npos;) {
    out.append(bytes.substr(0, marker));
    bytes.remove_prefix(marker + kMarker.size());
    const std::size_t end = bytes.find(kDocumentEnd);
    out += error_strings(bytes.substr(0, end));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + kDocumentEnd.size());
  }
  out.append(bytes);
  return out;
}

}  // namespace kestova
