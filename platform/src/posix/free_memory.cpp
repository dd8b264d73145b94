/*
 * Hands free heap memory back to the kernel through glibc's malloc_trim.
 */
#include "kestova/platform/free_memory.h"

#include <malloc.h>

namespace kestova {

void return_free_memory_to_system() { (void)::malloc_trim(0); }

}  // namespace kestova
