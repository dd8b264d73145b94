// What keeps the page's process (WebKit's web process) at a level over a long session instead of climbing.
#pragma once

#include <webkit2/webkit2.h>

namespace kestova::shell {

// WebKit's memory-pressure handler in the page's process: every `poll_seconds` it compares the process's own
// memory (its private anonymous pages) with fractions of `limit_mib`. Above the conservative one it drops its
// caches; above the strict one it also throws away compiled script, collects and hands freed memory back. No kill
// fraction: the page's process is never ended for its size.
struct MemoryPressure {
  unsigned limit_mib;
  double conservative;  // fraction of the limit, below `strict`
  double strict;
  double poll_seconds;
};

// The page holds about 150–190 MiB of its own memory; what it frees in a session (collected script objects, the
// engine's caches, and the free space that blocks of many sizes leave in the threads' malloc heaps) stayed with
// the process, 2–4 MiB more per 100 steps of a person's use. Above about 184 MiB it is given back within 15 s, at
// the cost of one collection per quarter minute while the page stays above that: the long-session benchmark took
// no longer than without it (a 30 s check levelled off less surely). Fixing glibc's threshold for a large block's
// own mapping instead kept the heaps tidy too, but at 128 KiB it cost the first paint some 250 ms.
inline constexpr MemoryPressure kWebProcessMemoryPressure{1024, 0.15, 0.18, 15};

// A settings object holding `pressure`. WebKit refuses a conservative fraction at or above the strict one it
// holds, and the reverse, keeping its default with nothing but a warning; the two are set in the order that it
// accepts.
WebKitMemoryPressureSettings* new_memory_pressure_settings(const MemoryPressure& pressure);

}  // namespace kestova::shell
