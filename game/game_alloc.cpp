// The game module's global allocation operators.
//
// Everything the module's own code creates with new comes from the core library's
// allocation hooks (zxcore/system/alloc.h), which the host handed over at start-up, and
// goes back through them. The operators are local to the module (game_alloc.map; the
// standard header's declarations forbid a visibility attribute): they serve the module's
// code alone, and the host's and the other libraries' allocations keep their own.
//
// A hook that gives no memory makes the nothrow forms answer null. The other forms cannot
// answer null (the constructor would run on it) and have no exception to throw across the
// module's interfaces: they report the size as a failed check and end the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"

namespace {

void* allocate_or_null(std::size_t size) noexcept
{
    return zelvo::zxcore_system_new ? zelvo::zxcore_system_new(size ? size : 1) : nullptr;
}

void release(void* block) noexcept
{
    if (block && zelvo::zxcore_system_delete) zelvo::zxcore_system_delete(block);
}

void* allocate_or_end(std::size_t size)
{
    void* block = allocate_or_null(size);
    if (block) return block;
    char text[64];
    std::snprintf(text, sizeof text, "out of memory - %zu bytes asked for", size);
    zelvo::v_abort_fail(text, __FILE__, __LINE__, __func__);
    std::abort();
}

// Over-aligned objects: the hooks align like malloc, so a larger alignment takes a bigger
// block, with the hook's own pointer kept just before the aligned one.
constexpr std::size_t DEFAULT_ALIGNMENT = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* allocate_aligned(std::size_t size, std::align_val_t alignment, bool is_nothrow)
{
    const std::size_t align = static_cast<std::size_t>(alignment);
    if (align <= DEFAULT_ALIGNMENT) return is_nothrow ? allocate_or_null(size) : allocate_or_end(size);
    const std::size_t total = size + align + sizeof(void*);
    void* block = total > size ? allocate_or_null(total) : nullptr;
    if (!block) return is_nothrow ? nullptr : allocate_or_end(size + align);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
    void** aligned = reinterpret_cast<void**>((start + align - 1) & ~(align - 1));
    aligned[-1] = block;
    return aligned;
}

void release_aligned(void* block, std::align_val_t alignment) noexcept
{
    if (!block) return;
    if (static_cast<std::size_t>(alignment) <= DEFAULT_ALIGNMENT) {
        release(block);
        return;
    }
    release(static_cast<void**>(block)[-1]);
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_end(size); }
void* operator new[](std::size_t size) { return allocate_or_end(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate_aligned(size, a, false); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate_aligned(size, a, false); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate_aligned(size, a, true);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate_aligned(size, a, true);
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t a) noexcept { release_aligned(block, a); }
void operator delete[](void* block, std::align_val_t a) noexcept { release_aligned(block, a); }
void operator delete(void* block, std::size_t, std::align_val_t a) noexcept { release_aligned(block, a); }
void operator delete[](void* block, std::size_t, std::align_val_t a) noexcept { release_aligned(block, a); }
void operator delete(void* block, std::align_val_t a, const std::nothrow_t&) noexcept
{
    release_aligned(block, a);
}
void operator delete[](void* block, std::align_val_t a, const std::nothrow_t&) noexcept
{
    release_aligned(block, a);
}
