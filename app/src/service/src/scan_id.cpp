/*
 * Makes scan ids as version 4 UUID text from 16 secure random bytes, or returns the error when
 * they cannot be had.
 */
#include "kestova/service/scan_id.h"

#include "kestova/platform/secure_random.h"

namespace kestova {

std::string format_uuid_v4(std::array<std::uint8_t, 16> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Byte 6 carries the version and byte 8 the variant: 0xFF becomes 0x4F and 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

Result<std::string> new_scan_id() {
  std::array<std::uint8_t, 16> bytes{};
  Status filled = fill_secure_random(bytes);
  if (!filled) return std::move(filled).take_error();
  return format_uuid_v4(bytes);
}

}  // namespace kestova
