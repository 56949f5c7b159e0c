#pragma once

namespace platform {

/// Gives the memory that the program has freed back to the system, where the
/// allocator keeps it for later otherwise (a long-running program after a
/// burst of work). Any thread; costs a walk of the allocator's free lists.
void returnFreeMemory();

}  // namespace platform
