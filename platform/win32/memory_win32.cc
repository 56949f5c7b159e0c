#include <windows.h>  // HeapCompact(), GetProcessHeap()

#include "platform/memory.h"

namespace platform {

void returnFreeMemory() { HeapCompact(GetProcessHeap(), 0); }

// The process heap is already one pool for every thread.
void shareOneAllocatorPool() {}

}  // namespace platform
