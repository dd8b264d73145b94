#include <string>

#include "content_type.h"
#include "kestova/config/security_policy.h"
#include "main_thread.h"
#include "scheme_response.h"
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

  SchemeResponse response{200, nullptr, std::string(content_type_for(path)), {}};
  if (path.ends_with(".html")) {
    response.headers.emplace_back("Content-Security-Policy", content_security_policy(assets.script_hashes(path)));
  }
  finish_with_bytes(request, response, bytes->data(), bytes->size());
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
