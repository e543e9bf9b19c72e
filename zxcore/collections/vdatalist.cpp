/*
 * Implements a doubly linked list whose nodes carry their records inline and come from a pool.
 * Methods that add or remove records allocate or free nodes, while the t and m variants only
 * relink existing ones, which keeps records at their addresses.
 */
#include "zxcore/collections/vdatalist.h"

#include <cstdlib>

#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// Lists up to this long sort with scratch space on the stack; longer ones take a block.
constexpr unsigned sort_stack_nodes = 256;

}  // namespace

bool vdatalist_t::init_mm(size_t record_size, unsigned elements_per_chunk, bmem_manager_t* pool)
{
    // A filled list cannot change its pool or record size, because its nodes must go back to the
    // pool that made them.
    if (count_) return pool == pool_ && record_size == record_size_;
    const size_t rounded = (record_size + alignof(void*) - 1) / alignof(void*) * alignof(void*);
    if (pool && !pool->set_pars(sizeof(vdatalist_node_t) + rounded, elements_per_chunk)) return false;
    pool_ = pool;
    record_size_ = record_size;
    return true;
}

vdatalist_node_t* vdatalist_t::insert()
{
    vdatalist_node_t* node = new_node();
    if (node) tinsert(head_, node);
    return node;
}

vdatalist_node_t* vdatalist_t::append()
{
    vdatalist_node_t* node = new_node();
    if (node) tappend(tail_, node);
    return node;
}

vdatalist_node_t* vdatalist_t::find_data(const void* record) const
{
    for (vdatalist_node_t* node = head_; node; node = node->next) {
        if (node->data() == record) return node;
    }
    return nullptr;
}

void vdatalist_t::remove_first()
{
    remove_pos(head_);
}

void vdatalist_t::remove_last()
{
    remove_pos(tail_);
}

void vdatalist_t::remove_all()
{
    // Head first, as remove_first would give them back, without relinking what stays.
    for (vdatalist_node_t* node = head_; node;) {
        // Read before the node is cleared and freed, as the link is gone afterwards.
        vdatalist_node_t* next = node->next;
        node->prev = node->next = nullptr;
        pool_->free(node);
        node = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
}

vdatalist_node_t* vdatalist_t::tremove_first()
{
    vdatalist_node_t* node = head_;
    tremove_pos(node);
    return node;
}

vdatalist_node_t* vdatalist_t::tremove_last()
{
    vdatalist_node_t* node = tail_;
    tremove_pos(node);
    return node;
}

void vdatalist_t::tinsert(vdatalist_node_t* node)
{
    tinsert(head_, node);
}

void vdatalist_t::tappend(vdatalist_node_t* node)
{
    tappend(tail_, node);
}

bool vdatalist_t::can_take_from(const vdatalist_t& other)
{
    if (&other == this) return false;
    // An empty list without a pool adopts the other's. Any other mismatch is refused, so that each
    // node is later freed to its own pool.
    if (!pool_ && !head_) {
        pool_ = other.pool_;
        record_size_ = other.record_size_;
    }
    return pool_ == other.pool_;
}

bool vdatalist_t::minsert(vdatalist_t& other, vdatalist_node_t* node)
{
    if (!node || !can_take_from(other)) return false;
    // node must be linked in other, whose ends and count are updated here; this is not checked.
    other.tremove_pos(node);
    tinsert(head_, node);
    return true;
}

bool vdatalist_t::mappend(vdatalist_t& other, vdatalist_node_t* node)
{
    if (!node || !can_take_from(other)) return false;
    other.tremove_pos(node);
    tappend(tail_, node);
    return true;
}

void vdatalist_t::move_to_start(vdatalist_node_t* node)
{
    if (!node || node == head_) return;
    tremove_pos(node);
    tinsert(head_, node);
}

void vdatalist_t::move_to_end(vdatalist_node_t* node)
{
    if (!node || node == tail_) return;
    tremove_pos(node);
    tappend(tail_, node);
}

bool vdatalist_t::sort(compare_fn compare)
{
    if (count_ < 2 || !compare) return true;
    vdatalist_node_t* on_stack[sort_stack_nodes];
    vdatalist_node_t** nodes = on_stack;
    // 256 nodes still use the stack array; 257 take a block.
    if (count_ > sort_stack_nodes) {
        nodes = static_cast<vdatalist_node_t**>(zx_alloc_vector(sizeof(vdatalist_node_t*) * count_));
        // Nothing has been relinked yet, so a failure keeps the old order.
        if (!nodes) return false;
    }
    unsigned n = 0;
    for (vdatalist_node_t* node = head_; node; node = node->next) nodes[n++] = node;
    // compare receives pointers to node pointers. qsort does not promise to keep equal records in
    // order.
    std::qsort(nodes, n, sizeof(vdatalist_node_t*), compare);
    // Starts from an empty list, so that the appends below rebuild the links, both ends and the
    // count.
    head_ = tail_ = nullptr;
    count_ = 0;
    for (unsigned i = 0; i < n; ++i) tappend(tail_, nodes[i]);
    if (nodes != on_stack) zx_free_vector(nodes);
    return true;
}

}  // namespace zelvo
