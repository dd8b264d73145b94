#include <optional>

#include "kestova/common/utf8.h"
#include "kestova/platform/append_file.h"
#include "kestova/remote/host_keys.h"
#include "unicode_text.h"

namespace kestova {
namespace {

constexpr std::size_t kLargestTrustedHostFile = 4194304;

// Lines for other patterns (comments, hashed entries, other hosts) are not ours to judge. A line for this
// pattern must parse, so a damaged entry blocks its host instead of being passed over.
Result<std::optional<HostKey>> match_known_host_line(std::string_view line, std::string_view pattern) {
  const auto fields = split_at_white_space(line);
  if (fields.empty() || !equals_ignoring_ascii_case(fields[0], pattern)) return std::optional<HostKey>{};
  auto key = parse_host_key_line(line, pattern);
  if (!key) return std::move(key).take_error();
  return std::optional<HostKey>{std::move(key).value()};
}

}  // namespace

Result<std::vector<HostKey>> read_trusted_keys(const std::filesystem::path& known_hosts, std::string_view pattern) {
  LimitedRead file = read_file_limited(known_hosts, kLargestTrustedHostFile);
  if (file.status == LimitedReadStatus::NotFound) return std::vector<HostKey>{};
  if (file.status == LimitedReadStatus::TooLarge) return make_error("The trusted-host file is unexpectedly large.");
  if (file.status != LimitedReadStatus::Read || !is_valid_utf8(file.bytes))
    return make_error("Could not read Kestova's trusted SSH hosts.");

  std::vector<HostKey> keys;
  std::string_view rest = file.bytes;
  while (!rest.empty()) {  // bounded by the file size limit above
    const std::string_view line = take_line(rest);
    auto matched = match_known_host_line(line, pattern);
    if (!matched) return std::move(matched).take_error();
    if (*matched) keys.push_back(std::move(**matched));
  }
  return keys;
}

}  // namespace kestova
