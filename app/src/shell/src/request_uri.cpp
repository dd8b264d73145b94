/*
 * Splits a scheme request's address into strings of its own, leaving path and query undecoded, and
 * tests the host.
 */
#include "request_uri.h"

namespace kestova::shell {

std::optional<RequestUri> request_uri(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr) return std::nullopt;
  gchar* host = nullptr;
  gchar* path = nullptr;
  gchar* query = nullptr;
  // On failure GLib leaves no strings behind, so the early return has nothing to free.
  if (!g_uri_split(uri, G_URI_FLAGS_ENCODED, nullptr, nullptr, &host, nullptr, &path, &query, nullptr, nullptr)) {
    return std::nullopt;
  }
  // An address ending in a bare "?" gives an empty query, while one without it gives none. A
  // missing host becomes an empty string, which for_our_host turns down.
  RequestUri parts{host == nullptr ? std::string() : host, path == nullptr ? std::string() : path,
                   query == nullptr ? std::nullopt : std::optional<std::string>(query)};
  g_free(host);
  g_free(path);
  g_free(query);
  return parts;
}

bool for_our_host(const RequestUri& uri) { return uri.host == "localhost"; }

}  // namespace kestova::shell
