// What keeps the page's process (WebKit's web process) at a level over a long session instead of climbing.
#pragma once

namespace kestova::shell {

// glibc raises its threshold for giving a large block a mapping of its own to the largest such block freed so far.
// The page's process frees tile- and texture-sized blocks all the time, so from then on they were carved from the
// threads' heaps, where the mix of sizes fragmented the space and the free part was hardly ever given back: the
// compositor's heap grew by tens of MiB over a long session while what it held stayed the same. With a fixed
// threshold every block of 128 KiB or more has its own mapping and goes back to the system when freed. The setting
// reaches the processes started after this call (WebKit's among them); a value already in the environment stays.
void give_large_blocks_their_own_mappings();

}  // namespace kestova::shell
