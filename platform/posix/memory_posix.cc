#include <malloc.h>  // malloc_trim(), mallopt()

#include "platform/memory.h"

namespace platform {

// The GNU allocator keeps freed memory in each thread's arena until it is trimmed.
void returnFreeMemory() { malloc_trim(0); }

void shareOneAllocatorPool() { mallopt(M_ARENA_MAX, 1); }

}  // namespace platform
