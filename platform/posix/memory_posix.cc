#include <malloc.h>  // malloc_trim()

#include "platform/memory.h"

namespace platform {

// The GNU allocator keeps freed memory in each thread's arena until it is trimmed.
void returnFreeMemory() { malloc_trim(0); }

}  // namespace platform
