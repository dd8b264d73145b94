// The window `main`: a GTK application window holding the web view of the page, with every setting of the
// window configuration, the bridge script, and the web view's policy decisions (navigation only within our
// origin; no new windows, so dropped files and links and window.open go nowhere).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "kestova/config/app_context.h"

namespace kestova::shell {

struct MainWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

struct MainWindowEvents {
  std::function<void()> close_requested;  // runs while the window is still there; the close goes on
  std::function<void()> destroyed;
};

MainWindow create_main_window(GtkApplication* app, WebKitWebContext* context, const AppContext& config,
                              bool automation, MainWindowEvents events);

// Whether a navigation to this address stays within the page's own origin.
bool navigation_allowed(std::string_view uri);

}  // namespace kestova::shell
