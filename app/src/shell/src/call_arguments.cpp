/*
 * Turns the percent-encoded query of a call into plain argument text, or into an error text for
 * the page.
 */
#include "call_arguments.h"

#include <glib.h>

namespace kestova::shell {

std::optional<std::string> percent_decoded(std::string_view text) {
  char* decoded = g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr);
  if (decoded == nullptr) return std::nullopt;
  std::string plain(decoded);
  g_free(decoded);
  return plain;
}

Result<std::string> decode_call_arguments(const std::optional<std::string>& query) {
  if (!query) return std::string();
  if (query->size() > kMaxEncodedArgumentBytes) return make_error(std::string(kArgumentsTooLarge));
  std::optional<std::string> plain = percent_decoded(*query);
  if (!plain) return make_error(std::string(kUnreadableArguments));
  // The first bound allows for "%XX" escapes, so 5 MiB of unescaped text passes it and is stopped
  // only here.
  if (plain->size() > kMaxArgumentBytes) return make_error(std::string(kArgumentsTooLarge));
  return std::move(*plain);
}

}  // namespace kestova::shell
