// The host's system heap and the machine's memory.
//
// The allocation functions the host hands to the core library at start-up (for single
// objects and arrays alike) and exports to the libraries: the C runtime's heap, with a
// running count of the bytes the blocks really occupy. Beside them the memory status, from
// which the memory manager sizes its pool.
#pragma once

#include <cstddef>

namespace zelvo {

constexpr size_t MEM_INFO_UNKNOWN = 64u * 1024u * 1024u;  // bytes

extern "C" {

// A block of at least size bytes from the C runtime, or null. Adds its real size to the
// usage count.
void* mem_sys_alloc(size_t size);
// The same, zero-filled.
void* mem_sys_calloc(size_t size);
// Resizes a block (null: a new one), keeping the usage count; null when it cannot, with
// the old block untouched.
void* mem_sys_realloc(void* block, size_t size);
// Frees a block of this family and subtracts its size; null is ignored.
void mem_sys_free(void* block);
// The machine's memory status in bytes into each pointer that is not null: the physical
// memory installed and available, the commit limit and what is left of it. A value the
// system does not give is MEM_INFO_UNKNOWN.
void mem_info(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
              size_t* available_virtual);

}  // extern "C"

// Bytes currently held by blocks of this family.
size_t mem_sys_usage();

}  // namespace zelvo
