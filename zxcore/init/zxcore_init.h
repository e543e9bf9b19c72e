// Start-up and shutdown of the core library.
//
// The host calls zxcore_init once, before anything else of the library runs, with its four
// allocation functions and the processor mode, and zxcore_shutdown once at the very end.
// zxcore_init stores the hooks, creates the start-up objects (the checksum tables, the
// timer resolution, the default resource-tie handler, the profiler's root) and fills the
// dispatch slots; zxcore_shutdown takes the start-up objects down again in reverse order.
// The hooks and the slots stay usable after shutdown.
#pragma once

#include <cstdint>

#include "zxcore/system/alloc.h"

namespace zelvo {

// Stores the hooks (in this order), creates the start-up objects and runs
// init_cpu_trampoline(mode, true). A start-up object whose allocation fails stays missing.
// Called again, it replaces the start-up objects with new ones.
void zxcore_init(zxcore_alloc_fn new_fn, zxcore_alloc_fn new_vector_fn, zxcore_free_fn delete_fn,
                 zxcore_free_fn delete_vector_fn, uint32_t cpu_mode);

// Destroys the profiler root, the resource-tie handler, the timer object and the checksum
// tables, in that order, each when present.
void zxcore_shutdown();

}  // namespace zelvo
