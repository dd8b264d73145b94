#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "call_arguments.h"
#include "calls_in_flight.h"
#include "kestova/config/security_policy.h"
#include "main_thread.h"
#include "request_uri.h"
#include "scheme_response.h"
#include "schemes.h"

namespace kestova::shell {
namespace {

// One call in flight. Whoever drops the last reply without answering answers for it, so the page's promise
// always settles; the request itself is touched only on the main thread.
class PendingCall {
 public:
  explicit PendingCall(WebKitURISchemeRequest* request) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  // Counted among the calls in flight until this call is answered and dropped.
  void hold(CallsInFlight::Slot slot) { slot_.emplace(std::move(slot)); }
  ~PendingCall() {
    if (!answered_.exchange(true)) finish(failure_answer("the command ended without an answer"));
  }
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;

  void answer(CommandAnswer answer) {
    if (!answered_.exchange(true)) finish(std::move(answer));
  }

 private:
  void finish(CommandAnswer answer) {
    WebKitURISchemeRequest* request = request_;
    run_on_main_thread([request, answer = std::move(answer)] {
      finish_with_answer(request, answer);
      g_object_unref(request);
    });
  }

  static void finish_with_answer(WebKitURISchemeRequest* request, const CommandAnswer& answer);

  WebKitURISchemeRequest* request_;
  std::atomic<bool> answered_{false};
  std::optional<CallsInFlight::Slot> slot_;
};

void PendingCall::finish_with_answer(WebKitURISchemeRequest* request, const CommandAnswer& answer) {
  const SchemeResponse response{answer.ok ? 200 : 500, answer.ok ? "OK" : "Command failed", "application/json",
                                {{"Access-Control-Allow-Origin", std::string(kAssetOrigin)}}};
  finish_with_bytes(request, response, answer.json.data(), answer.json.size());
}

struct IpcScheme {
  const CommandRoutes* routes;
  WindowLabelOf window_label_of;
  std::shared_ptr<CallsInFlight> calls = CallsInFlight::create(kMaxCallsInFlight);
};

// The command name is the path after the leading slash.
std::optional<std::string> command_name(const RequestUri& uri) {
  if (!uri.path.starts_with('/')) return std::nullopt;
  return percent_decoded(std::string_view(uri.path).substr(1));
}

bool from_our_origin(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers == nullptr ? nullptr : soup_message_headers_get_one(headers, "Origin");
  return origin != nullptr && std::string_view(origin) == kAssetOrigin;
}

// The arguments travel in the query. The request body is never read: WebKit crashes while handing over a
// Blob or File body, and a script of the page can send one.
void handle_call(WebKitURISchemeRequest* request, const IpcScheme& scheme) {
  // An address that does not parse (a malformed escape) is still answered, with the cross-origin headers,
  // so that the page reads the error instead of a bare failed load.
  const std::optional<RequestUri> uri = request_uri(request);
  if (uri && !for_our_host(*uri)) return finish_not_found(request, {});
  auto pending = std::make_shared<PendingCall>(request);
  CommandReply reply = [pending](CommandAnswer answer) { pending->answer(std::move(answer)); };

  const std::string label = scheme.window_label_of(webkit_uri_scheme_request_get_web_view(request));
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (label.empty() || !from_our_origin(request) || method == nullptr || std::string_view(method) != "POST") {
    return reply(failure_answer("command calls are accepted only from the program's own page"));
  }
  if (!uri) return reply(failure_answer(kUnreadableArguments));
  std::optional<CallsInFlight::Slot> slot = scheme.calls->try_take();
  if (!slot) return reply(failure_answer(kTooManyCalls));
  if (uri->query && uri->query->size() >= kLargeCallBytes) slot->mark_large();
  pending->hold(std::move(*slot));
  std::optional<std::string> name = command_name(*uri);
  if (!name) return reply(failure_answer("the command name is not valid"));
  Result<std::string> arguments = decode_call_arguments(uri->query);
  if (!arguments) return reply(failure_answer(arguments.error()));
  route_command(CommandCall{label, std::move(*name), std::move(*arguments)}, *scheme.routes, std::move(reply));
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer scheme) {
  guarded("command call", [&] { handle_call(request, *static_cast<const IpcScheme*>(scheme)); });
}

void drop_scheme(gpointer scheme) { delete static_cast<IpcScheme*>(scheme); }

}  // namespace

void register_ipc_scheme(WebKitWebContext* context, const CommandRoutes* routes, WindowLabelOf window_label_of) {
  const std::string scheme(kIpcScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_ipc_request,
                                         new IpcScheme{routes, std::move(window_label_of)}, drop_scheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kestova::shell
