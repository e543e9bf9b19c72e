/*
 * Backs growable strings with the vector hooks; blocks from allocate must return through free.
 */
#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

void* default_mstring_allocator_t::allocate(size_t size)
{
    return zx_alloc_vector(size);
}

void default_mstring_allocator_t::free(void* block)
{
    zx_free_vector(block);
}

}  // namespace zelvo
