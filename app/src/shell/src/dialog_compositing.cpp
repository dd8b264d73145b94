#include "dialog_compositing.h"

#include <string>

#include "main_thread.h"

namespace kestova::shell {
namespace {

void set_compositing(WebKitWebView* view, bool on) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  const WebKitHardwareAccelerationPolicy wanted =
      on ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  if (webkit_settings_get_hardware_acceleration_policy(settings) != wanted) {
    webkit_settings_set_hardware_acceleration_policy(settings, wanted);
  }
}

// Anything but a boolean is ignored: the message only ever chooses how the page is drawn.
void on_dialog_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  guarded("dialog message", [&] {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (value == nullptr || !jsc_value_is_boolean(value)) return;
    set_compositing(WEBKIT_WEB_VIEW(view), jsc_value_to_boolean(value));
  });
}

// A page loaded anew (a reload, a recovered web process) shows no dialog yet.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  guarded("page load", [&] {
    if (event == WEBKIT_LOAD_COMMITTED) set_compositing(view, false);
  });
}

}  // namespace

void composite_only_for_dialogs(WebKitWebView* view) {
  set_compositing(view, false);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string signal = std::string("script-message-received::") + kDialogMessageName;
  g_signal_connect_object(manager, signal.c_str(), G_CALLBACK(on_dialog_message), view, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler(manager, kDialogMessageName);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace kestova::shell
