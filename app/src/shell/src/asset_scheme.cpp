#include <string>

#include "content_type.h"
#include "kestova/config/security_policy.h"
#include "main_thread.h"
#include "schemes.h"

namespace kestova::shell {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_asset(WebKitURISchemeRequest* request, const AssetTable& assets) {
  const char* requested = webkit_uri_scheme_request_get_path(request);
  if (requested == nullptr) return finish_not_found(request);
  const std::string path = requested;
  std::optional<std::vector<unsigned char>> bytes = assets.get(path);
  if (!bytes) return finish_not_found(request);

  const gsize length = bytes->size();
  GBytes* body = g_bytes_new(bytes->data(), length);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  const std::string type(content_type_for(path));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());

  // The headers given here replace every header, so the type goes in again.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (path.ends_with(".html")) {
    const std::vector<std::string_view> hashes = assets.script_hashes(path);
    soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy(hashes).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer assets) {
  guarded("asset request", [&] { serve_asset(request, *static_cast<const AssetTable*>(assets)); });
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable* assets) {
  const std::string scheme(kAssetScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_asset_request,
                                         const_cast<AssetTable*>(assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace kestova::shell
