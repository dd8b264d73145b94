/*
 * Parses one known-hosts line through checks that build on each other: line shape, pattern,
 * algorithm name, Base64, blob length, and last the algorithm named inside the blob. The first
 * failure decides the error text, and the key returned keeps the Base64 as written rather than the
 * decoded bytes.
 */
#include <array>
#include <cstdint>

#include "kestova/remote/host_keys.h"
#include "strict_base64.h"
#include "unicode_text.h"

namespace kestova {
namespace {

constexpr std::size_t kLongestKeyLine = 16384;
constexpr std::size_t kShortestBlob = 8;
constexpr std::size_t kLongestBlob = 8192;

constexpr std::array<std::string_view, 5> kAlgorithms = {"ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384",
                                                         "ecdsa-sha2-nistp521", "ssh-rsa"};

bool is_supported_algorithm(std::string_view name) {
  for (auto algorithm : kAlgorithms)
    if (algorithm == name) return true;
  return false;
}

// The blob opens with the SSH wire string of its algorithm: a big-endian 32-bit length, then the name.
bool blob_names_algorithm(std::string_view blob, std::string_view algorithm) {
  // For "ssh-ed25519" the blob must start with 00 00 00 0B, then those 11 characters. Reading four
  // bytes relies on the caller having checked kShortestBlob.
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(blob[i]);
  if (length != algorithm.size() || length > blob.size() - 4) return false;
  return blob.substr(4, length) == algorithm;
}

}  // namespace

Result<HostKey> parse_host_key_line(std::string_view line, std::string_view pattern) {
  // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
  if (line.size() > kLongestKeyLine || line.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos)
    return make_error("Invalid SSH host key.");
  const auto fields = split_at_white_space(line);
  // Exactly three fields, so a line with a trailing comment or a leading marker is refused.
  if (fields.size() != 3 || !equals_ignoring_ascii_case(fields[0], pattern))
    return make_error("The host key does not match the requested host and port.");
  if (!is_supported_algorithm(fields[1])) return make_error("Unsupported SSH host key algorithm.");
  const auto blob = decode_base64_strict(fields[2]);
  if (!blob) return make_error("Invalid SSH host key encoding");
  // Must stay ahead of blob_names_algorithm, which reads the first four bytes unchecked.
  if (blob->size() < kShortestBlob || blob->size() > kLongestBlob) return make_error("Invalid SSH host key length.");
  if (!blob_names_algorithm(*blob, fields[1])) return make_error("SSH host key payload does not match its algorithm.");
  return HostKey{std::string(fields[1]), std::string(fields[2])};
}

}  // namespace kestova
