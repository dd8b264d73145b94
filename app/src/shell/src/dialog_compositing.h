// The engine composites the window's page only while the page shows a dialog. Composited, every frame of the
// page's small endless motion (a spinner, a progress sweep, breathing dots) is drawn again whole, which on
// software GL costs some 25 ms of CPU a frame: most of a core while a scan is watched. Painted without compositing,
// only what moves is painted, on the CPU. A dialog's backdrop blurs what lies behind it, and only compositing
// draws that, so the page says when its first blurred dialog opens and when its last one closes or gives up its blur
// (as the New scan dialog does while its scan starts). Any script of the page may post there, unlike the commands:
// the most it can do is choose how the page is drawn.
#pragma once

#include <webkit2/webkit2.h>

namespace kestova::shell {

// The name under which the page posts true (a blurred dialog is open) or false (none is).
inline constexpr const char* kDialogMessageName = "kestovaDialogShown";

// Starts the view without compositing and follows the page's messages; a new page load starts without it again.
void composite_only_for_dialogs(WebKitWebView* view);

}  // namespace kestova::shell
