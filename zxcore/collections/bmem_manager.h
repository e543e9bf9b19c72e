// The block pool.
//
// `bmem_manager_t` hands out elements of one size from chunks of a fixed number of elements
// each, so that the many small nodes of lists, hash tables and chunk spaces stay out of the
// general allocator. A freed element goes to the front of the free list and is the next
// one handed out; chunks go back to the allocator only when the pool is destroyed.
#pragma once

#include <cstddef>

namespace zelvo {

// A pool of equal-sized elements. Lists and hash tables use pools they share with others
// of their kind; the pool's creator owns it and must outlive every element it handed out.
class bmem_manager_t {
public:
    // An unconfigured pool: no chunks, element size and count 0 (alloc then fails).
    bmem_manager_t() = default;
    // Frees every chunk.
    ~bmem_manager_t();

    // Element size in bytes: at least a pointer (a free element links the next one), rounded
    // up to a multiple of the pointer size; elements per chunk at least 1. Once the pool has
    // chunks the element size is fixed: a call asking for another size is refused (false)
    // and changes nothing.
    bool set_pars(size_t element_size, unsigned elements_per_chunk);

    // An element, or null when the pool is unconfigured or a new chunk cannot be had. When
    // the free list is empty a chunk is allocated and all its elements are threaded into
    // the free list in address order.
    void* alloc()
    {
        if (!free_) return alloc_from_new_chunk();
        void* element = free_;
        free_ = *static_cast<void**>(element);
        return element;
    }
    // Puts the element at the front of the free list; null is ignored.
    void free(void* element)
    {
        if (!element) return;
        *static_cast<void**>(element) = free_;
        free_ = element;
    }

    size_t get_element_size() const { return element_size_; }
    unsigned get_elements_per_chunk() const { return elements_per_chunk_; }

    bmem_manager_t(const bmem_manager_t&) = delete;
    bmem_manager_t& operator=(const bmem_manager_t&) = delete;

private:
    void* alloc_from_new_chunk();

    void* chunks_ = nullptr;        // the newest chunk; its first word links the previous
    void* free_ = nullptr;          // the first free element; its first word links the next
    size_t element_size_ = 0;
    unsigned elements_per_chunk_ = 0;
};

}  // namespace zelvo
