// Memory straight from the system, and the system's memory status.
//
// The memory manager keeps resource data in one large pool that it asks the system for at
// start-up, beside the general heap: committed read-write pages of the process's own,
// zero-filled, returned whole when the pool goes. The memory status tells the manager how
// large a pool the machine can afford.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// size bytes of read-write memory (rounded up to whole pages), zero-filled and aligned to a
// page, or null when the system refuses; *error_code (optional) receives the system's error
// number then, 0 on success. Give it back with os_vmem_release and the same size.
void* os_vmem_commit(size_t size, int* error_code);
// Returns memory of os_vmem_commit; false when the system refuses. Null is ignored (true).
bool os_vmem_release(void* memory, size_t size);

// The machine's memory in bytes. A pair the system does not give stays 0 with its flag
// clear.
struct os_memory_status_t {
    bool has_physical = false;
    uint64_t total_physical = 0;      // installed memory
    uint64_t available_physical = 0;  // what can be had without swapping
    bool has_virtual = false;
    uint64_t total_virtual = 0;      // the commit limit
    uint64_t available_virtual = 0;  // the commit limit less what is committed (0 when over)
};

// Fills out from the system's memory counters. False, with out cleared, when the system
// gives neither pair.
bool os_memory_status(os_memory_status_t* out);

}  // namespace zelvo
