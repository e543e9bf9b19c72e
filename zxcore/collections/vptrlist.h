// The pooled list of pointers.
//
// `vptrlist_t` is a doubly linked list of void* values whose nodes come from a block pool
// (bmem_manager.h) that the list is given through init_mm and that may serve many lists. A
// node is the handle of its value and stays valid until the node is removed, whatever else
// happens to the list. The head is the first node, the tail the last.
#pragma once

#include "zxcore/collections/bmem_manager.h"

namespace zelvo {

// One node of a vptrlist_t; owned by its list, its memory by the list's pool.
struct vptrlist_node_t {
    vptrlist_node_t* prev;
    vptrlist_node_t* next;
    void* value;
};

// A list of pointers over a shared pool. The list owns its nodes (destroying it gives them
// back to the pool), not what the pointers point at; the pool must outlive the list.
class vptrlist_t {
public:
    // The comparison of sort: it receives two pointers to node pointers
    // (vptrlist_node_t* const*) and answers below, equal to or above 0 as qsort expects.
    typedef int (*compare_fn)(const void* a, const void* b);

    vptrlist_t() = default;
    ~vptrlist_t() { remove_all(); }

    // Uses pool for the nodes and sets its parameters to this list's node size and
    // elements_per_chunk. False, with nothing changed, when the list still holds nodes of
    // another pool or the pool already serves another element size.
    bool init_mm(unsigned elements_per_chunk, bmem_manager_t* pool);

    // New node at the head / at the tail; null when the pool gives no node.
    vptrlist_node_t* insert(void* value);
    vptrlist_node_t* append(void* value);
    // New node before node (null: at the tail) / after node (null: at the head).
    vptrlist_node_t* insert(vptrlist_node_t* node, void* value);
    vptrlist_node_t* append(vptrlist_node_t* node, void* value);

    // Moves the node to the head / to the tail; nothing when it is already there.
    void move_to_start(vptrlist_node_t* node);
    void move_to_end(vptrlist_node_t* node);

    // Remove a node and give its value; null for an empty list or a null node.
    void* remove_first();
    void* remove_last();
    void* remove_pos(vptrlist_node_t* node);
    void remove_all();

    // The first node from start (null: the head) on that holds value, or null.
    vptrlist_node_t* find_ptr(const void* value, vptrlist_node_t* start = nullptr) const;

    // Move every node of other to the front / the end of this list; other becomes empty.
    // The nodes keep their addresses, so both lists must use the same pool (a list without
    // one takes other's); false, with nothing moved, otherwise.
    bool minsert_all(vptrlist_t& other);
    bool mappend_all(vptrlist_t& other);

    // Sorts the values (the nodes stay where they are and receive the values in sorted
    // order from head to tail). Equal values keep no defined order. False, unsorted, when
    // the scratch space for a long list cannot be had.
    bool sort(compare_fn compare);

    vptrlist_node_t* get_head() const { return head_; }
    vptrlist_node_t* get_tail() const { return tail_; }
    unsigned get_count() const { return count_; }
    bool is_empty() const { return count_ == 0; }
    bmem_manager_t* get_pool() const { return pool_; }

    vptrlist_t(const vptrlist_t&) = delete;
    vptrlist_t& operator=(const vptrlist_t&) = delete;

private:
    vptrlist_node_t* new_node(void* value);
    void link_before(vptrlist_node_t* node, vptrlist_node_t* next);
    void link_after(vptrlist_node_t* node, vptrlist_node_t* prev);
    void unlink(vptrlist_node_t* node);
    bool can_take_from(const vptrlist_t& other);

    vptrlist_node_t* tail_ = nullptr;
    vptrlist_node_t* head_ = nullptr;
    bmem_manager_t* pool_ = nullptr;
    unsigned count_ = 0;
};

}  // namespace zelvo
