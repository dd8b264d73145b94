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

// The page holds about 150–190 MiB of its own memory in use; what it frees in a session (collected script
// objects, the engine's caches) stayed with the process, about 1 MiB more per 100 steps of a person's use. Above
// about 184 MiB it is given back within 15 s, at the cost of one collection per quarter minute while the page
// stays above that: the long-session benchmark took no longer than without it (a 30 s check levelled off less
// surely).
inline constexpr MemoryPressure kWebProcessMemoryPressure{1024, 0.15, 0.18, 15};

// A settings object holding `pressure`. WebKit refuses a conservative fraction at or above the strict one it
// holds, and the reverse, keeping its default with nothing but a warning; the two are set in the order that it
// accepts.
WebKitMemoryPressureSettings* new_memory_pressure_settings(const MemoryPressure& pressure);

// glibc raises its threshold for giving a large block a mapping of its own to the largest such block freed so far.
// The page's process frees tile- and texture-sized blocks all the time, so from then on they were carved from the
// threads' heaps, where the mix of sizes fragmented the space and the free part was hardly ever given back: the
// compositor's heap grew by tens of MiB over a long session while what it held stayed the same. With a fixed
// threshold every block of 128 KiB or more has its own mapping and goes back to the system when freed. The setting
// reaches the processes started after this call (WebKit's among them); a value already in the environment stays.
void give_large_blocks_their_own_mappings();

}  // namespace kestova::shell
