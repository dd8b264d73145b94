// The web context's two schemes: the page files under our origin, and the page's command calls.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "command_routing.h"
#include "kestova/config/asset_table.h"

namespace kestova::shell {

// Registers the asset scheme, served from `assets` (which must outlive the context), as a secure scheme.
void register_asset_scheme(WebKitWebContext* context, const AssetTable* assets);

// Names the window that owns a web view, or nothing for a view that is no window of ours.
using WindowLabelOf = std::function<std::string(WebKitWebView*)>;

// Registers the IPC scheme. Calls are accepted only from our own origin, in a window of ours, and routed
// through `routes` (which must outlive the context).
void register_ipc_scheme(WebKitWebContext* context, const CommandRoutes* routes, WindowLabelOf window_label_of);

}  // namespace kestova::shell
