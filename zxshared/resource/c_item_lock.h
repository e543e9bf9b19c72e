// Held access to an item's data.
//
// The data of a memory-manager item (c_item.h) may be unloaded whenever nobody uses it, so
// code that reads or writes it first takes access: the data is made resident (the bound
// unit loads it when it is not), counted as fixed, so that the manager neither moves nor
// unloads it, and handed out. Dropping the access lowers the count again; an item that
// nobody fixes or locks any more enters the LRU list as its newest entry, from which the
// manager may unload it later.
//
// c_item_lock_t holds a reference and the access together, for code that finds an item and
// uses it at once. The free functions take and drop access on items the caller already
// references. A counting child (C_ITEM_SHARED_COUNTERS) counts every fix and lock on its
// parent's counters as well, so holding a part of a block holds the whole block.
//
// The item lock pair (c_item_add_lock, c_item_drop_lock) keeps an item out of the LRU
// without taking access, for windows that keep the items of their views.
#pragma once

#include <cstddef>

#include "zxshared/resource/c_item.h"

namespace zelvo {

// Takes access without a reference: the item's data, or null when it could not be loaded
// (nothing is counted then). A resident item in the LRU moves to its newest end.
void* c_item_lock(c_item_t* item);
// Drops access taken with c_item_lock, c_item_fix or c_item_obtain_locked.
void c_item_unlock(c_item_t* item);
// As c_item_lock, without moving the item in the LRU and without a result; when the load
// fails nothing changes.
void c_item_fix(c_item_t* item);
// Has the item's manager allocate size bytes as the item's data and, when that succeeds,
// fixes the item. The data, or null when the allocation failed (nothing is counted then).
void* c_item_obtain_locked(c_item_t* item, size_t size);
// Fixes (loading it), touches the children of, and unfixes each child of the item in turn,
// depth first, so that every resolvable child has its address. A child whose load fails is
// left as it is, with its own children.
void c_item_touch_children(c_item_t* item);
// Takes back a fixed allocation whose filling failed: drops the fix and frees the item's
// data.
void c_item_free_fixed(c_item_t* item);

// Raises the item's lock count (and its parent's, for a counting child).
void c_item_add_lock(c_item_t* item);
// Lowers it again; an item then neither locked nor fixed, and neither in the LRU nor barred
// from it, enters the LRU.
void c_item_drop_lock(c_item_t* item);

// A reference to an item with access to its data, for the holder's lifetime. Not copyable.
class c_item_lock_t {
public:
    // For a null item the holder stays empty. Otherwise it takes a reference and access;
    // when the load fails, data stays null and the reference is kept until release.
    explicit c_item_lock_t(c_item_t* item);
    ~c_item_lock_t() { release(); }

    // Drops the access (when it was had), then the reference; the holder is empty afterwards.
    void release();

    c_item_t* get_item() const { return item_; }
    void* get_data() const { return data_; }

    c_item_lock_t(const c_item_lock_t&) = delete;
    c_item_lock_t& operator=(const c_item_lock_t&) = delete;

private:
    c_item_t* item_;
    void* data_ = nullptr;
};

}  // namespace zelvo
