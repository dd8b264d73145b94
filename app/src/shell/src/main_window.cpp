/*
 * Builds the application window around one web view and joins the two through signals.
 * create_main_window applies the window configuration, makes the view with its content manager and
 * settings, places it in the recovery box and connects the handlers; only then does it load the
 * page, so that the first navigation already passes through on_decide_policy. The close, delete
 * and destroy handlers share one heap-allocated EventsHolder, which the window's destroy
 * connection owns. Handlers that call out run their bodies in guarded, since an exception must not
 * unwind through GTK's C frames.
 */
#include "main_window.h"

#include <string>

#include "bridge_script.h"
#include "kestova/config/security_policy.h"
#include "main_thread.h"
#include "web_process_recovery.h"

namespace kestova::shell {
namespace {

// The slash ends the host name in the prefix; without it, a host whose name merely begins with
// ours would match as well.
std::string origin_prefix() { return std::string(kAssetOrigin) + "/"; }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Response decisions, the type that neither branch names, keep this value and go ahead.
  bool allow = true;
  guarded("policy decision", [&] {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      allow = false;
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A missing address is refused before it can become a string_view, which may not be built
      // from null.
      allow = uri != nullptr && navigation_allowed(uri);
    }
  });
  if (allow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  // TRUE says that the decision has been answered here, so WebKit's default handler does not
  // answer it a second time.
  return TRUE;
}

// Null tells WebKit that no view was made, so window.open yields nothing in the page.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// One instance is the user data of three handlers. The window pointer is borrowed; on_view_close
// needs it because its signal passes only the view.
struct EventsHolder {
  MainWindowEvents events;
  GtkWindow* window;
};

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer holder) {
  guarded("window close", [&] {
    auto& events = static_cast<EventsHolder*>(holder)->events;
    if (events.close_requested) events.close_requested();
  });
  // FALSE lets GTK's default handling go on to destroy the window, so on_destroy runs next.
  return FALSE;
}

// Runs while the holder still exists: drop_holder is called when the connection is taken apart,
// after this handler.
void on_destroy(GtkWidget*, gpointer holder) {
  guarded("window destroyed", [&] {
    auto& events = static_cast<EventsHolder*>(holder)->events;
    if (events.destroyed) events.destroyed();
  });
}

// Automation closes the view instead of the window.
void on_view_close(WebKitWebView*, gpointer holder) {
  guarded("view close", [&] {
    auto* events = static_cast<EventsHolder*>(holder);
    if (events->events.close_requested) events->events.close_requested();
    // This comes last because destroying the window can free the holder. It emits no delete-event
    // either, which is why close_requested is called by hand just before.
    gtk_widget_destroy(GTK_WIDGET(events->window));
  });
}

void drop_holder(gpointer holder, GClosure*) { delete static_cast<EventsHolder*>(holder); }

// The bridge goes into the page document alone: another document of our origin (an image, a style sheet, a
// not-found answer) is no page of ours and gets no commands.
WebKitUserContentManager* new_content_manager(std::string_view document) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string script = bridge_script(document);
  const std::string allowed = std::string(kAssetOrigin) + std::string(document);
  const char* allow_list[] = {allowed.c_str(), nullptr};
  // Top frame only keeps the bridge out of embedded frames, and document start puts it in place
  // before the page's own scripts run. The allow list is an array ended by null.
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
  return manager;
}

WebKitSettings* new_settings(bool automation) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Under automation the page's console, policy reports included, goes to standard output for the tests.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation);
  // Composited, every frame of the page's small endless motion (a spinner, a progress sweep, breathing dots) is
  // drawn again whole, which on software GL (a virtual machine, a remote desktop, no GPU driver) costs some 25 ms of
  // CPU a frame: most of a core while a scan is watched. Painted on the CPU, only what moves is painted. The page
  // needs nothing that only compositing draws: even the blur behind its dialogs is a filter of the page's own.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

// Decodes the icon asset and scales it to a square of kWindowIconPixels. A missing or unreadable
// image leaves the window without this icon and does not stop the start.
void set_icon(GtkWindow* window, const AppContext& config) {
  std::optional<std::vector<unsigned char>> png = config.assets.get(config.icon_asset);
  if (!png) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return;
  if (gdk_pixbuf_loader_write(loader, png->data(), png->size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    // The decoded image belongs to the loader and is not released here; the scaled one is ours,
    // and the window keeps its own reference to it.
    GdkPixbuf* mark = gdk_pixbuf_loader_get_pixbuf(loader);
    GdkPixbuf* icon = mark == nullptr ? nullptr
                                      : gdk_pixbuf_scale_simple(mark, kWindowIconPixels, kWindowIconPixels,
                                                                GDK_INTERP_HYPER);
    if (icon != nullptr) {
      gtk_window_set_icon(window, icon);
      g_object_unref(icon);
    }
  } else {
    // A loader dropped while still open draws a warning from gdk-pixbuf, so the failure path
    // closes it before the unref.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

void apply_window_settings(GtkWindow* window, const WindowConfig& settings) {
  // A string_view need not end in a zero byte, which GTK's C string requires, so the title is
  // copied first.
  const std::string title(settings.title);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, settings.width, settings.height);
  GdkGeometry hints{};
  hints.min_width = settings.min_width;
  hints.min_height = settings.min_height;
  // Only the fields named by the flag count, so the zeros in the rest of the structure set no
  // limits.
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (settings.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_decorated(window, settings.decorated);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_keep_below(window, settings.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
  gtk_window_set_focus_on_map(window, settings.focused);
  // These three may be asked for before the window is shown; GTK remembers them and applies them
  // when it appears.
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
  if (settings.on_all_workspaces) gtk_window_stick(window);
}

WebKitWebView* new_web_view(WebKitWebContext* context, const WindowConfig& settings, bool automation) {
  WebKitUserContentManager* manager = new_content_manager(settings.document);
  WebKitSettings* web_settings = new_settings(automation);
  // The context, the content manager and the automation flag can be set only while the view is
  // constructed, hence g_object_new with properties. The view takes its own references, so ours
  // are given up right after.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            manager, "settings", web_settings, "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  g_object_unref(manager);
  g_object_unref(web_settings);
  // GdkRGBA wants fractions from 0 to 1: a channel of 51 becomes 0.2. Dividing by 255.0 keeps an
  // integer channel from being cut to 0 or 1.
  const GdkRGBA background{settings.background.red / 255.0, settings.background.green / 255.0,
                           settings.background.blue / 255.0, settings.background.alpha / 255.0};
  webkit_web_view_set_background_color(view, &background);
  return view;
}

}  // namespace

// A plain prefix test, exact to the letter: about:blank is refused, and so is the bare origin
// without its slash.
bool navigation_allowed(std::string_view uri) { return uri.starts_with(origin_prefix()); }

MainWindow create_main_window(GtkApplication* app, WebKitWebContext* context, const AppContext& config,
                              bool automation, MainWindowEvents events) {
  const WindowConfig& settings = config.window;
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  apply_window_settings(window, settings);
  set_icon(window, config);

  WebKitWebView* view = new_web_view(context, settings, automation);
  const std::string page_uri = std::string(kAssetOrigin) + std::string(settings.document);
  gtk_container_add(GTK_CONTAINER(window), with_web_process_recovery(view, page_uri));

  auto* holder = new EventsHolder{std::move(events), window};
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), holder);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), holder);
  // Only this connection carries drop_holder. The two above pass the same pointer without a
  // destroy function, so the holder is deleted once.
  g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), holder, drop_holder, GConnectFlags{});

  // The page loads even when the window is configured to stay hidden.
  webkit_web_view_load_uri(view, page_uri.c_str());
  if (settings.visible) {
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
  }
  // Both pointers are borrowed: GTK owns the window, and the window's widget tree owns the view.
  return {window, view};
}

}  // namespace kestova::shell
