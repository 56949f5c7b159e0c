#include <windows.h>  // HeapCompact(), GetProcessHeap()

#include "platform/memory.h"

namespace platform {

void returnFreeMemory() { HeapCompact(GetProcessHeap(), 0); }

}  // namespace platform
