/*
 * Wraps bytes in a stream, adds status, content type and headers, and hands the whole to WebKit as
 * the answer to a request. finish_not_found takes the same path with a fixed body.
 */
#include "scheme_response.h"

namespace kestova::shell {

void finish_with_bytes(WebKitURISchemeRequest* request, const SchemeResponse& response, const void* body,
                       std::size_t length) {
  // The copy lets the caller's buffer go as soon as this function returns, although WebKit may
  // read the stream later.
  GBytes* bytes = g_bytes_new(body, length);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), response.reason);
  webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  // Each object holds its own reference to what it was built from, so ours can be dropped while
  // the answer is still being read.
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_not_found(WebKitURISchemeRequest* request, std::vector<std::pair<std::string, std::string>> headers) {
  static constexpr char kText[] = "Not found";
  const SchemeResponse response{404, "Not Found", "text/plain; charset=utf-8", std::move(headers)};
  // sizeof counts the closing zero byte: the array has 10 bytes and 9 are sent.
  finish_with_bytes(request, response, kText, sizeof kText - 1);
}

}  // namespace kestova::shell
