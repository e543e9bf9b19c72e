/*
 * Threads one linked list through the first word of each free node and another through the blocks.
 * alloc pops the free head, adding a block first when there is none; free pushes onto it, so the
 * node freed last is reused first.
 */
#include "zxcore/collections/list_node_pool.h"

#include <cstddef>

namespace zelvo {

namespace {

// The block header holds the link to the next block; nodes start after it, aligned for any
// value type.
constexpr size_t block_header_size = alignof(std::max_align_t);

// Works for any non-zero multiple: 12 with multiple 8 gives 19 / 8 * 8 = 16.
size_t round_up(size_t size, size_t multiple)
{
    return (size + multiple - 1) / multiple * multiple;
}

}  // namespace

list_node_pool_t::list_node_pool_t(size_t node_size, unsigned nodes_per_block)
    : nodes_per_block_(nodes_per_block ? nodes_per_block : 1),
      node_size_(round_up(node_size < sizeof(void*) ? sizeof(void*) : node_size, alignof(void*)))
{
}

list_node_pool_t::~list_node_pool_t()
{
    while (blocks_) {
        // Read before the block is freed, since the link lies inside it.
        void* next = *static_cast<void**>(blocks_);
        zx_free_vector(blocks_);
        blocks_ = next;
    }
}

void* list_node_pool_t::alloc()
{
    if (!free_head_) {
        char* block = static_cast<char*>(zx_alloc_vector(block_header_size + node_size_ * nodes_per_block_));
        if (!block) return nullptr;
        *reinterpret_cast<void**>(block) = blocks_;
        blocks_ = block;
        char* nodes = block + block_header_size;
        // Runs from the last node down, so the lowest address ends up at the head and a fresh
        // block is handed out in ascending order.
        for (unsigned i = nodes_per_block_; i-- > 0;) {
            void* node = nodes + i * node_size_;
            *static_cast<void**>(node) = free_head_;
            free_head_ = node;
        }
    }
    void* node = free_head_;
    free_head_ = *static_cast<void**>(node);
    return node;
}

void list_node_pool_t::free(void* node)
{
    if (!node) return;
    *static_cast<void**>(node) = free_head_;
    free_head_ = node;
}

}  // namespace zelvo
