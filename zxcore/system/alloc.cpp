/*
 * Holds the allocation hooks and forwards to them, testing the pointer on each call.
 */
#include "zxcore/system/alloc.h"

namespace zelvo {

// Constant initialisers make the hooks null before any global constructor runs.
zxcore_alloc_fn zxcore_system_new = nullptr;
zxcore_alloc_fn zxcore_system_new_vector = nullptr;
zxcore_free_fn zxcore_system_delete = nullptr;
zxcore_free_fn zxcore_system_delete_vector = nullptr;

void* zx_alloc(size_t size)
{
    return zxcore_system_new ? zxcore_system_new(size) : nullptr;
}

void zx_free(void* block)
{
    // The hook is never called with a null block from here.
    if (block && zxcore_system_delete) zxcore_system_delete(block);
}

void* zx_alloc_vector(size_t size)
{
    return zxcore_system_new_vector ? zxcore_system_new_vector(size) : nullptr;
}

void zx_free_vector(void* block)
{
    if (block && zxcore_system_delete_vector) zxcore_system_delete_vector(block);
}

}  // namespace zelvo
