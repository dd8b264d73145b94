// What the window does when its web process dies (a crash, or the engine's memory limit): the page would
// otherwise keep its last frame, drawn by nobody, with no way out but closing the window. The page is loaded
// again (its state comes back from the store) and a bar above it says once what happened; a page that keeps
// dying is not reloaded for ever, the bar offers the reload instead.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace kestova::shell {

// Places the view in a box under a hidden notice bar and watches its web process. Returns the box, to be put
// in the window in the view's place; `page_uri` is the page loaded again.
GtkWidget* with_web_process_recovery(WebKitWebView* view, std::string page_uri);

}  // namespace kestova::shell
