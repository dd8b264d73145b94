#include <string>

#include "content_type.h"
#include "kestova/config/security_policy.h"
#include "main_thread.h"
#include "request_uri.h"
#include "scheme_response.h"
#include "schemes.h"

namespace kestova::shell {
namespace {

// Every response carries the policy, not only the page: any document of our origin, a framed image or an
// error page alike, could otherwise run a script that the page's policy refuses.
void serve_asset(WebKitURISchemeRequest* request, const AssetTable& assets) {
  const std::optional<RequestUri> uri = request_uri(request);
  const std::string path = uri ? uri->path : std::string();
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Security-Policy", content_security_policy(assets.script_hashes(path))}};
  if (!uri || !for_our_host(*uri)) return finish_not_found(request, std::move(headers));
  std::optional<std::vector<unsigned char>> bytes = assets.get(path);
  if (!bytes) return finish_not_found(request, std::move(headers));
  const SchemeResponse response{200, nullptr, std::string(content_type_for(path)), std::move(headers)};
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
