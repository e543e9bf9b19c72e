// The node pool of list_t.
//
// Each list_t keeps its nodes in a pool of its own: blocks of a fixed number of nodes from
// the vector allocation hook, chained together, with freed nodes kept on a free list for
// the next insertion. Blocks go back to the allocator only when the pool is destroyed.
#pragma once

#include <cstddef>

#include "zxcore/system/alloc.h"

namespace zelvo {

// A pool of equal-sized nodes for one list, owned by that list.
class list_node_pool_t : public zx_object_t {
public:
    // node_size in bytes (raised to hold a pointer, rounded to pointer alignment);
    // nodes_per_block at least 1.
    list_node_pool_t(size_t node_size, unsigned nodes_per_block);
    // Frees every block; nodes still in use become invalid.
    ~list_node_pool_t();

    // A node of node_size bytes (contents undefined), or null when no block can be had.
    void* alloc();
    // Puts the node back on the free list for the next alloc.
    void free(void* node);

    unsigned get_nodes_per_block() const { return nodes_per_block_; }

    list_node_pool_t(const list_node_pool_t&) = delete;
    list_node_pool_t& operator=(const list_node_pool_t&) = delete;

private:
    void* free_head_ = nullptr;   // the first free node; its first word links the next
    unsigned nodes_per_block_;
    void* blocks_ = nullptr;      // the newest block; its first word links the next block
    size_t node_size_;
};

}  // namespace zelvo
