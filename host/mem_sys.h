// The host's system heap.
//
// The allocation functions the host hands to the core library at start-up (for single
// objects and arrays alike) and exports to the libraries: the C runtime's heap, with a
// running count of the bytes the blocks really occupy.
#pragma once

#include <cstddef>

namespace zelvo {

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

}  // extern "C"

// Bytes currently held by blocks of this family.
size_t mem_sys_usage();

}  // namespace zelvo
