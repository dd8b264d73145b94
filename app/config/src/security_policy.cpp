/*
 * Joins a fixed, ordered list of directives into one line of policy text. Each source follows a
 * space, and "; " stands between directives but not after the last. The overload without arguments
 * takes the same path with no hashes.
 */
#include "kestova/config/security_policy.h"

#include <vector>

namespace kestova {
namespace {

struct Directive {
  std::string_view name;
  std::vector<std::string_view> sources;
};

// Our asset and IPC schemes and origins stand where a packaged shell would put its own.
std::vector<Directive> directives() {
  return {
      {"default-src", {"'self'"}},
      {"img-src", {"'self'", "kestova:", kAssetOrigin, "data:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"connect-src", {"ipc:", kIpcOrigin}},
      {"script-src", {"'self'"}},
  };
}

}  // namespace

std::string content_security_policy(std::span<const std::string_view> script_hashes) {
  std::vector<Directive> all = directives();
  // Relies on script-src being the last directive in the list; one added after it would receive
  // the hashes instead.
  all.back().sources.insert(all.back().sources.end(), script_hashes.begin(), script_hashes.end());
  std::string text;
  for (const Directive& directive : all) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (std::string_view source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

std::string content_security_policy() { return content_security_policy({}); }

}  // namespace kestova
