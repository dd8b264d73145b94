// Answering a scheme request with bytes held in memory.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestova::shell {

struct SchemeResponse {
  int status = 200;
  const char* reason = nullptr;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
};

// Finishes the request with a copy of `body`. The response's headers replace every header, so the content
// type is sent among them as well.
void finish_with_bytes(WebKitURISchemeRequest* request, const SchemeResponse& response, const void* body,
                       std::size_t length);

// Finishes the request with 404 and a short text, carrying `headers` as well.
void finish_not_found(WebKitURISchemeRequest* request, std::vector<std::pair<std::string, std::string>> headers);

}  // namespace kestova::shell
