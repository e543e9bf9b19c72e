/*
 * Wraps the C runtime's heap and keeps a running total of the bytes its blocks occupy, as
 * malloc_usable_size measures them. The total holds only if a block is allocated, resized and
 * freed through this family. A separate query reports the machine's memory.
 */
#include "host/mem_sys.h"

#include <malloc.h>

#include <cstdlib>

#include "platform/os/os_vmem.h"

namespace zelvo {

namespace {

size_t usage_bytes = 0;

}  // namespace

void* mem_sys_alloc(size_t size)
{
    // malloc(0) may return null; asking for one byte keeps null as the sign of failure.
    void* block = std::malloc(size ? size : 1);
    if (block) usage_bytes += malloc_usable_size(block);
    return block;
}

void* mem_sys_calloc(size_t size)
{
    void* block = std::calloc(1, size ? size : 1);
    if (block) usage_bytes += malloc_usable_size(block);
    return block;
}

void* mem_sys_realloc(void* block, size_t size)
{
    // Measured before the call, since realloc may release the old block.
    const size_t old_size = block ? malloc_usable_size(block) : 0;
    void* resized = std::realloc(block, size ? size : 1);
    if (!resized) return nullptr;
    // For a shrinking block the unsigned difference wraps, and the addition wraps it back: from 64
    // to 40 usable bytes, the total drops by 24.
    usage_bytes += malloc_usable_size(resized) - old_size;
    return resized;
}

void mem_sys_free(void* block)
{
    if (!block) return;
    usage_bytes -= malloc_usable_size(block);
    std::free(block);
}

void mem_info(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
              size_t* available_virtual)
{
    os_memory_status_t status;
    os_memory_status(&status);
    if (total_physical) *total_physical = status.has_physical ? size_t(status.total_physical) : MEM_INFO_UNKNOWN;
    if (available_physical)
        *available_physical = status.has_physical ? size_t(status.available_physical) : MEM_INFO_UNKNOWN;
    if (total_virtual) *total_virtual = status.has_virtual ? size_t(status.total_virtual) : MEM_INFO_UNKNOWN;
    if (available_virtual)
        *available_virtual = status.has_virtual ? size_t(status.available_virtual) : MEM_INFO_UNKNOWN;
}

size_t mem_sys_usage() { return usage_bytes; }

}  // namespace zelvo
