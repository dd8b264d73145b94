#include "web_process_memory.h"

#include <glib.h>

namespace kestova::shell {

void give_large_blocks_their_own_mappings() {
  g_setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=131072", FALSE);
}

}  // namespace kestova::shell
