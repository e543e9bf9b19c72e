// For fuzz targets of the shared library: its calls for the host's system memory go to
// the plain allocation hooks, as no host runs beside the reader.
#pragma once

#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

inline void* fuzz_realloc(void* block, size_t size)
{
    return std::realloc(block, size ? size : 1);
}

inline void fuzz_bind_host_memory()
{
    host_api::mem_sys_alloc = &fuzz_new;
    host_api::mem_sys_realloc = &fuzz_realloc;
    host_api::mem_sys_free = &fuzz_delete;
}

}  // namespace zelvo
