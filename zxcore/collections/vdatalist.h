// The pooled list of inline records.
//
// `vdatalist_t` is a doubly linked list whose nodes carry a record of a size fixed per list
// right after the two links. Nodes come from a block pool (bmem_manager.h) that the list is
// given through init_mm and that may serve many lists of the same node size. Records are
// not initialised by the list; a record and its node keep their addresses until the node
// is removed, also across sort and moves between lists.
//
// The "t" operations link and unlink nodes without allocating or freeing them: a node
// taken out with tremove_* belongs to the caller until it is linked into a list again.
#pragma once

#include <cstddef>

#include "zxcore/collections/bmem_manager.h"

namespace zelvo {

// One node of a vdatalist_t; its record follows the links.
struct vdatalist_node_t {
    vdatalist_node_t* prev;
    vdatalist_node_t* next;

    // The record of this node.
    void* data() { return this + 1; }
    const void* data() const { return this + 1; }
};

// A list of fixed-size records over a shared pool. It owns its nodes (destroying the list
// gives them back to the pool); the pool must outlive the list.
class vdatalist_t {
public:
    // The comparison of sort: it receives two pointers to node pointers
    // (vdatalist_node_t* const*) and answers below, equal to or above 0 as qsort expects.
    typedef int (*compare_fn)(const void* a, const void* b);

    vdatalist_t() = default;
    ~vdatalist_t() { remove_all(); }

    // Uses pool for nodes of this record size (the two links plus the record rounded up to
    // pointer alignment) and sets the pool's parameters to that node size and
    // elements_per_chunk. False, with nothing changed, when the list still holds nodes
    // (unless pool and record size are the ones it has) or the pool already serves another
    // element size.
    bool init_mm(size_t record_size, unsigned elements_per_chunk, bmem_manager_t* pool);

    // New node (record uninitialised) at the head / at the tail; null when the pool gives
    // none.
    vdatalist_node_t* insert();
    vdatalist_node_t* append();
    // New node before node (null: at the tail) / after node (null: at the head).
    vdatalist_node_t* insert(vdatalist_node_t* node)
    {
        vdatalist_node_t* added = new_node();
        if (added) tinsert(node, added);
        return added;
    }
    vdatalist_node_t* append(vdatalist_node_t* node)
    {
        vdatalist_node_t* added = new_node();
        if (added) tappend(node, added);
        return added;
    }

    // The node of this list whose record lies at record, or null.
    vdatalist_node_t* find_data(const void* record) const;
    // The node that carries record (no search: record must be the record of some node).
    static vdatalist_node_t* node_of(void* record) { return static_cast<vdatalist_node_t*>(record) - 1; }

    // Remove nodes and give them back to the pool; nothing for an empty list or null.
    void remove_first();
    void remove_last();
    void remove_pos(vdatalist_node_t* node)
    {
        if (!node) return;
        tremove_pos(node);
        pool_->free(node);
    }
    void remove_all();

    // Unlink without freeing; the first / last node is returned (null for an empty list).
    void tremove_pos(vdatalist_node_t* node)
    {
        if (!node) return;
        if (node->prev) node->prev->next = node->next;
        else head_ = node->next;
        if (node->next) node->next->prev = node->prev;
        else tail_ = node->prev;
        node->prev = node->next = nullptr;
        --count_;
    }
    vdatalist_node_t* tremove_first();
    vdatalist_node_t* tremove_last();
    // Link an unlinked node at the head / at the tail.
    void tinsert(vdatalist_node_t* node);
    void tappend(vdatalist_node_t* node);
    // Link an unlinked node before position (null: at the tail) / after it (null: at the
    // head).
    void tinsert(vdatalist_node_t* position, vdatalist_node_t* node)
    {
        if (!node) return;
        node->next = position;
        node->prev = position ? position->prev : tail_;
        if (node->prev) node->prev->next = node;
        else head_ = node;
        if (position) position->prev = node;
        else tail_ = node;
        ++count_;
    }
    void tappend(vdatalist_node_t* position, vdatalist_node_t* node)
    {
        if (!node) return;
        node->prev = position;
        node->next = position ? position->next : head_;
        if (node->next) node->next->prev = node;
        else tail_ = node;
        if (position) position->next = node;
        else head_ = node;
        ++count_;
    }

    // Unlink node from other and link it at the head / at the tail of this list. Both lists
    // must use the same pool (a list without one takes other's); false, unmoved, otherwise.
    bool minsert(vdatalist_t& other, vdatalist_node_t* node);
    bool mappend(vdatalist_t& other, vdatalist_node_t* node);

    // Move the node to the head / to the tail; nothing when it is already there.
    void move_to_start(vdatalist_node_t* node);
    void move_to_end(vdatalist_node_t* node);

    // Relinks the nodes in sorted order; records and node addresses stay. Equal records
    // keep no defined order. False, unsorted, when scratch space cannot be had.
    bool sort(compare_fn compare);

    vdatalist_node_t* get_head() const { return head_; }
    vdatalist_node_t* get_tail() const { return tail_; }
    unsigned get_count() const { return count_; }
    bool is_empty() const { return count_ == 0; }
    size_t get_record_size() const { return record_size_; }
    bmem_manager_t* get_pool() const { return pool_; }

    vdatalist_t(const vdatalist_t&) = delete;
    vdatalist_t& operator=(const vdatalist_t&) = delete;

private:
    vdatalist_node_t* new_node() { return pool_ ? static_cast<vdatalist_node_t*>(pool_->alloc()) : nullptr; }
    bool can_take_from(const vdatalist_t& other);

    vdatalist_node_t* tail_ = nullptr;
    vdatalist_node_t* head_ = nullptr;
    bmem_manager_t* pool_ = nullptr;
    unsigned count_ = 0;
    size_t record_size_ = 0;
};

}  // namespace zelvo
