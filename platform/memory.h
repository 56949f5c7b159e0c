#pragma once

namespace platform {

/// Gives the memory that the program has freed back to the system, where the
/// allocator keeps it for later otherwise (a long-running program after a
/// burst of work). Any thread; costs a walk of the allocator's free lists.
void returnFreeMemory();

/// Has the allocator serve every thread from one shared pool, where it would
/// otherwise give threads pools of their own, whose freed memory a long-running
/// program keeps after its threads' burst of work. Costs some speed when many
/// threads allocate at once; call before starting threads.
void shareOneAllocatorPool();

}  // namespace platform
