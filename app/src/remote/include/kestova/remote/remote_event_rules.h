// The checks a remote helper's event must pass before the store sees it. They bound what an
// untrusted remote host can make the program store: ids, path shapes, kinds and text sizes. Uniqueness
// of ids, existence of parents and event order are left to the store. Pure functions; any thread.
#pragma once

#include <string_view>

#include "kestova/scanner/scan_event.h"

namespace kestova {

// 1 to 32,768 bytes, no NUL, not absolute, no empty part and no ".." part; "." parts are allowed.
bool is_safe_relative_path(std::string_view path);

// Whether every id and count of the event fits in 2^53 - 1, the largest integer the page's JSON numbers hold
// exactly: beyond it two ids read as one, and a count shows digits that were never sent. A local scan never
// comes near it.
bool fits_page_numbers(const ScanEvent& event);

// Whether the event keeps the rules for its kind. A Finished event always does.
bool is_acceptable_remote_event(const ScanEvent& event);

}  // namespace kestova
