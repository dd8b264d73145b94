#include <atomic>
#include <memory>
#include <string>

#include "kestova/config/security_policy.h"
#include "main_thread.h"
#include "scheme_response.h"
#include "schemes.h"

namespace kestova::shell {
namespace {

// An argument object is a few hundred bytes; anything near this is not a call of our page.
constexpr gsize kMaxRequestBytes = 4 * 1024 * 1024;

// One call in flight. Whoever drops the last reply without answering answers for it, so the page's promise
// always settles; the request itself is touched only on the main thread.
class PendingCall {
 public:
  explicit PendingCall(WebKitURISchemeRequest* request) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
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
};

void PendingCall::finish_with_answer(WebKitURISchemeRequest* request, const CommandAnswer& answer) {
  const SchemeResponse response{answer.ok ? 200 : 500, answer.ok ? "OK" : "Command failed", "application/json",
                                {{"Access-Control-Allow-Origin", std::string(kAssetOrigin)}}};
  finish_with_bytes(request, response, answer.json.data(), answer.json.size());
}

struct IpcScheme {
  const CommandRoutes* routes;
  WindowLabelOf window_label_of;
};

std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return std::string();
  std::string body;
  char chunk[16384];
  for (;;) {
    const gssize got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (got < 0 || body.size() + static_cast<gsize>(got) > kMaxRequestBytes) {
      g_object_unref(stream);
      return std::nullopt;
    }
    if (got == 0) break;
    body.append(chunk, static_cast<std::size_t>(got));
  }
  g_object_unref(stream);
  return body;
}

// The command name is the path after the leading slash, percent-decoded; nothing when it does not decode.
std::optional<std::string> command_name(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path == nullptr || path[0] != '/') return std::nullopt;
  char* decoded = g_uri_unescape_string(path + 1, nullptr);
  if (decoded == nullptr) return std::nullopt;
  std::string name(decoded);
  g_free(decoded);
  return name;
}

bool from_our_origin(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers == nullptr ? nullptr : soup_message_headers_get_one(headers, "Origin");
  return origin != nullptr && std::string_view(origin) == kAssetOrigin;
}

void handle_call(WebKitURISchemeRequest* request, const IpcScheme& scheme) {
  auto pending = std::make_shared<PendingCall>(request);
  CommandReply reply = [pending](CommandAnswer answer) { pending->answer(std::move(answer)); };

  const std::string label = scheme.window_label_of(webkit_uri_scheme_request_get_web_view(request));
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (label.empty() || !from_our_origin(request) || method == nullptr || std::string_view(method) != "POST") {
    return reply(failure_answer("command calls are accepted only from the program's own page"));
  }
  std::optional<std::string> name = command_name(request);
  if (!name) return reply(failure_answer("the command name is not valid"));
  std::optional<std::string> body = read_body(request);
  if (!body) return reply(failure_answer("the command arguments could not be read"));
  route_command(CommandCall{label, std::move(*name), std::move(*body)}, *scheme.routes, std::move(reply));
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
