// The parts of a scheme request's address that the shell acts on.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace kestova::shell {

struct RequestUri {
  std::string host;
  std::string path;                  // as sent, still percent-encoded
  std::optional<std::string> query;  // as sent, without the "?"; nothing when the address has none
};

// Nothing when the address does not parse.
std::optional<RequestUri> request_uri(WebKitURISchemeRequest* request);

// Our schemes serve one host; a request for any other is not ours to answer.
bool for_our_host(const RequestUri& uri);

}  // namespace kestova::shell
