// The base of every resource unit.
//
// A resource unit is the unit bound to an item of the host's memory manager (c_item.h): the
// manager creates it for the item when the resource is first asked for, binds it, and then
// asks it to load and unload the item's data (and its hardware copy) and tells it before
// and after it moves the data in its pool. Each kind of resource derives its class from
// resource_unit_u and fills in the loading; the base handles child items, whose data is a
// part of their parent's data:
//
//   - load_memory of a counting child (C_ITEM_SHARED_COUNTERS) makes the parent resident and
//     turns the child's offset into an address; any other item fails to load here;
//   - unload_memory of such a child turns the address back into the offset; any other item
//     first unloads every resident child, then leaves the LRU and frees its data.
#pragma once

#include "zxcore/units/unit_declare.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

// Class name "resource_unit", no attributes of its own. Created by the memory manager in
// its unit system (or by a derived class's create function), destroyed through the unit
// system's garbage list after the manager dropped its reference.
class resource_unit_u : public unit_t {
    ZX_UNIT(resource_unit_u, unit_t);

    // Records the item, sets its hardware type and handle to -1. A derived class sets its
    // own values after calling it.
    virtual void bind_item(c_item_t* bound);
    // Detaches the item's children and the item from its parent (each leaving the LRU
    // bar), then forgets the item.
    virtual void unbind_item(c_item_t* bound);
    // Makes the data resident; true on success. The base loads counting children only.
    virtual bool load_memory();
    // Releases the data (see above).
    virtual void unload_memory();
    // Called before and after the manager moves the item's data; the base does nothing.
    virtual void pre_move(void* old_address, void* new_address);
    virtual void post_move(void* old_address, void* new_address);
    // Makes the hardware copy; the base does nothing.
    virtual void hw_load();
    // Releases the hardware copy: clears C_ITEM_HW_VALID and the copy's byte count.
    virtual void hw_unload();

    c_item_t* item = nullptr;  // the bound item; null while unbound
};

// Makes a child item resident as a part of its parent's data: loads the parent when it is
// not resident (else moves it to the LRU's newest end), turns the child's offset into an
// address and moves the child to the head of the parent's list. False for an item without a
// parent, or when the parent cannot be loaded or has no data.
bool resource_load_child(c_item_t* item);

}  // namespace zelvo
