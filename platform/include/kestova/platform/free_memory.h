// Handing freed heap memory back to the system. The allocator keeps what a burst of large requests freed
// for reuse; after such a burst the process would otherwise stay at its peak size.
//
// Threading: any thread; it takes the allocator's own locks, for a few milliseconds on a large heap.
#pragma once

namespace kestova {

void return_free_memory_to_system();

}  // namespace kestova
