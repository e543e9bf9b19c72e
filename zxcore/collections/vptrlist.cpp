/*
 * A doubly linked list of pointers whose nodes come from a pool set through init_mm. Insertions
 * take a node from the pool and pass it to link_before or link_after, and removals unlink it and
 * hand it back. These helpers and the two splices keep the head, tail and count in step. Whole
 * lists can be joined without touching each node, provided both use the same pool. The pointed-to
 * objects are never freed here.
 */
#include "zxcore/collections/vptrlist.h"

#include <cstdlib>

#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// Lists up to this long sort with scratch space on the stack; longer ones take a block.
constexpr unsigned sort_stack_nodes = 256;

}  // namespace

bool vptrlist_t::init_mm(unsigned elements_per_chunk, bmem_manager_t* pool)
{
    // Nodes are freed to the current pool, so it can't be swapped while some are still linked.
    if (count_ && pool != pool_) return false;
    if (pool && !pool->set_pars(sizeof(vptrlist_node_t), elements_per_chunk)) return false;
    pool_ = pool;
    return true;
}

vptrlist_node_t* vptrlist_t::new_node(void* value)
{
    if (!pool_) return nullptr;
    vptrlist_node_t* node = static_cast<vptrlist_node_t*>(pool_->alloc());
    if (node) node->value = value;
    return node;
}

// A null next links at the tail; in an empty list the node becomes both head and tail.
void vptrlist_t::link_before(vptrlist_node_t* node, vptrlist_node_t* next)
{
    node->next = next;
    node->prev = next ? next->prev : tail_;
    if (node->prev) node->prev->next = node;
    else head_ = node;
    if (next) next->prev = node;
    else tail_ = node;
    ++count_;
}

void vptrlist_t::link_after(vptrlist_node_t* node, vptrlist_node_t* prev)
{
    node->prev = prev;
    node->next = prev ? prev->next : head_;
    if (node->next) node->next->prev = node;
    else tail_ = node;
    if (prev) prev->next = node;
    else head_ = node;
    ++count_;
}

// The node's own links stay stale, so it must be relinked or freed afterwards.
void vptrlist_t::unlink(vptrlist_node_t* node)
{
    if (node->prev) node->prev->next = node->next;
    else head_ = node->next;
    if (node->next) node->next->prev = node->prev;
    else tail_ = node->prev;
    --count_;
}

vptrlist_node_t* vptrlist_t::insert(void* value)
{
    vptrlist_node_t* node = new_node(value);
    if (node) link_before(node, head_);
    return node;
}

vptrlist_node_t* vptrlist_t::append(void* value)
{
    vptrlist_node_t* node = new_node(value);
    if (node) link_after(node, tail_);
    return node;
}

vptrlist_node_t* vptrlist_t::insert(vptrlist_node_t* position, void* value)
{
    vptrlist_node_t* node = new_node(value);
    if (node) link_before(node, position);
    return node;
}

vptrlist_node_t* vptrlist_t::append(vptrlist_node_t* position, void* value)
{
    vptrlist_node_t* node = new_node(value);
    if (node) link_after(node, position);
    return node;
}

void vptrlist_t::move_to_start(vptrlist_node_t* node)
{
    if (!node || node == head_) return;
    unlink(node);
    // head_ is read after the unlink, so it is already the head of the remaining nodes.
    link_before(node, head_);
}

void vptrlist_t::move_to_end(vptrlist_node_t* node)
{
    if (!node || node == tail_) return;
    unlink(node);
    link_after(node, tail_);
}

void* vptrlist_t::remove_first()
{
    return remove_pos(head_);
}

void* vptrlist_t::remove_last()
{
    return remove_pos(tail_);
}

void* vptrlist_t::remove_pos(vptrlist_node_t* node)
{
    if (!node) return nullptr;
    void* value = node->value;
    unlink(node);
    pool_->free(node);
    return value;
}

void vptrlist_t::remove_all()
{
    while (head_) remove_pos(head_);
}

// The search includes start itself. To find the next match, pass the found node's next link, but
// stop when that is null, because null starts again from the head.
vptrlist_node_t* vptrlist_t::find_ptr(const void* value, vptrlist_node_t* start) const
{
    for (vptrlist_node_t* node = start ? start : head_; node; node = node->next) {
        if (node->value == value) return node;
    }
    return nullptr;
}

// Not a pure test: a list with neither pool nor nodes adopts the other's pool here. An empty other
// passes whatever its pool, as no nodes would move.
bool vptrlist_t::can_take_from(const vptrlist_t& other)
{
    if (&other == this) return false;
    if (!other.head_) return true;
    if (!pool_ && !head_) pool_ = other.pool_;
    return pool_ == other.pool_;
}

bool vptrlist_t::minsert_all(vptrlist_t& other)
{
    if (!can_take_from(other)) return false;
    if (!other.head_) return true;
    // Joins the other's tail to this head, so its nodes come first in their old order, at a cost
    // that doesn't depend on length.
    other.tail_->next = head_;
    if (head_) head_->prev = other.tail_;
    else tail_ = other.tail_;
    head_ = other.head_;
    count_ += other.count_;
    other.head_ = other.tail_ = nullptr;
    other.count_ = 0;
    return true;
}

bool vptrlist_t::mappend_all(vptrlist_t& other)
{
    if (!can_take_from(other)) return false;
    if (!other.head_) return true;
    other.head_->prev = tail_;
    if (tail_) tail_->next = other.head_;
    else head_ = other.head_;
    tail_ = other.tail_;
    count_ += other.count_;
    other.head_ = other.tail_ = nullptr;
    other.count_ = 0;
    return true;
}

// Sorts the values, not the nodes: each node keeps its place, so a node pointer held across the
// call may show another value afterwards. The false return comes before anything has changed.
bool vptrlist_t::sort(compare_fn compare)
{
    if (count_ < 2 || !compare) return true;
    // A slot holds a node pointer while sorting, then the value of that node.
    union slot_t {
        vptrlist_node_t* node;
        void* value;
    };
    static_assert(sizeof(slot_t) == sizeof(vptrlist_node_t*), "qsort hands node pointers to the comparison");
    slot_t on_stack[sort_stack_nodes];
    slot_t* slots = on_stack;
    if (count_ > sort_stack_nodes) {
        slots = static_cast<slot_t*>(zx_alloc_vector(sizeof(slot_t) * count_));
        if (!slots) return false;
    }
    unsigned n = 0;
    for (vptrlist_node_t* node = head_; node; node = node->next) slots[n++].node = node;
    std::qsort(slots, n, sizeof(slot_t), compare);
    // All values are collected before any is written back. With nodes A, B, C holding 3, 1, 2, the
    // sorted slots are B, C, A and become 1, 2, 3. Writing straight into the nodes would put 1
    // into A and lose the 3 that the last slot still needs.
    for (unsigned i = 0; i < n; ++i) slots[i].value = slots[i].node->value;
    unsigned i = 0;
    for (vptrlist_node_t* node = head_; node; node = node->next) node->value = slots[i++].value;
    if (slots != on_stack) zx_free_vector(slots);
    return true;
}

}  // namespace zelvo
