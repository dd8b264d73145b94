/*
 * Builds the bridge script as one string, splicing the schemes, the object name and the page's
 * path into JavaScript text. The script returns without defining anything unless scheme, host,
 * path and top frame all match.
 */
#include "bridge_script.h"

#include "kestova/config/security_policy.h"

namespace kestova::shell {

// `document_path` lands unescaped between single quotes, so it must hold no quote, backslash or
// line break.
std::string bridge_script(std::string_view document_path) {
  const std::string ipc_base = std::string(kIpcOrigin) + "/";
  return R"JS((() => {
  if (window.top !== window || location.protocol !== ')JS" +
         std::string(kAssetScheme) + R"JS(:' || location.host !== 'localhost' ||
      location.pathname !== ')JS" + std::string(document_path) + R"JS(') return;
  const invoke = async (name, args) => {
    // The arguments go in the query: the shell never reads a request body.
    const query = encodeURIComponent(JSON.stringify(args === undefined ? {} : args));
    const response = await fetch(')JS" +
         ipc_base + R"JS(' + encodeURIComponent(String(name)) + '?' + query, { method: 'POST' });
    const answer = JSON.parse(await response.text());
    if (response.ok) return answer;
    throw answer;
  };
  Object.defineProperty(window, ')JS" +
         kBridgeObjectName + R"JS(', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)JS";
}

}  // namespace kestova::shell
