// Allocation hooks of the core library.
//
// The core library owns no allocator. The host hands it four functions in zxcore_init and
// every deliverable allocates its objects through them: single objects through
// zxcore_system_new / zxcore_system_delete, arrays and character buffers through the
// vector pair. A hook may return null; creations test for it and leave the object missing.
// Until zxcore_init has stored them the hooks are null and the helpers below answer null.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace zelvo {

typedef void* (*zxcore_alloc_fn)(size_t size);
typedef void (*zxcore_free_fn)(void* block);

extern zxcore_alloc_fn zxcore_system_new;            // single objects
extern zxcore_alloc_fn zxcore_system_new_vector;     // arrays and character buffers
extern zxcore_free_fn zxcore_system_delete;          // frees what zxcore_system_new gave
extern zxcore_free_fn zxcore_system_delete_vector;   // frees what the vector hook gave

// A block for one object; null when the hook is missing or fails.
void* zx_alloc(size_t size);
// Frees a block of zx_alloc; null is ignored.
void zx_free(void* block);
// A block for an array or a character buffer; null when the hook is missing or fails.
void* zx_alloc_vector(size_t size);
// Frees a block of zx_alloc_vector; null is ignored.
void zx_free_vector(void* block);

// Base of the classes whose objects come from the allocation hooks. Its operators never
// throw: when the hook gives no memory, `new` yields null and no constructor runs.
struct zx_object_t {
    static void* operator new(size_t size) noexcept { return zx_alloc(size); }
    static void operator delete(void* block) noexcept { zx_free(block); }
    static void* operator new[](size_t size) noexcept { return zx_alloc_vector(size); }
    static void operator delete[](void* block) noexcept { zx_free_vector(block); }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
};

// Creates a T (of any class) in a block of zx_alloc; null, with no constructor run, when
// there is no memory. Destroy it with zx_destroy.
template <class T, class... Args>
T* zx_create(Args&&... args)
{
    void* block = zx_alloc(sizeof(T));
    return block ? ::new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Runs T's destructor and frees its block; null is ignored. T must be the object's own
// class (not a base of it).
template <class T>
void zx_destroy(T* object)
{
    if (!object) return;
    object->~T();
    zx_free(object);
}

}  // namespace zelvo
