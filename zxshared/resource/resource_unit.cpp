/*
 * Supplies the default loading and unloading for resource units, mainly for child items whose data
 * lies inside their parent's block. A child that is not resident keeps an offset in its data
 * field; loading adds the parent's address and sets C_ITEM_RESIDENT, and unloading subtracts it
 * again, so the flag tells which of the two the field holds. Loading climbs to the parent through
 * its unit, while unloading a parent first goes down through its resident children.
 */
#include "zxshared/resource/resource_unit.h"

#include <cstdint>

namespace zelvo {

ZX_UNIT_DEFINE(resource_unit_u);

namespace {

uintptr_t address_of(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

// Keeps the resident children at the head of the parent's list: a child that has become
// resident behind a child that is not moves to the head.
void move_to_resident_front(c_item_t* child)
{
    c_item_t* parent = child->parent;
    // With A resident, B not, and C just loaded, the list A B C becomes C A B. A child already
    // first or directly behind a resident sibling stays where it is.
    if (parent->first_child == child || (child->prev_sibling && child->prev_sibling->is_resident())) return;
    if (child->prev_sibling) child->prev_sibling->next_sibling = child->next_sibling;
    if (child->next_sibling) child->next_sibling->prev_sibling = child->prev_sibling;
    child->prev_sibling = nullptr;
    child->next_sibling = parent->first_child;
    if (parent->first_child) parent->first_child->prev_sibling = child;
    parent->first_child = child;
}

}  // namespace

void resource_unit_u::bind_item(c_item_t* bound)
{
    item = bound;
    if (!bound) return;
    bound->hw_type = -1;
    bound->hw_handle = -1;
}

void resource_unit_u::unbind_item(c_item_t* bound)
{
    if (bound) {
        // The loop reads first_child anew each time, so it ends only because remove_child takes
        // the child off the list.
        while (c_item_t* child = bound->first_child) {
            bound->server->remove_child(bound, child);
            child->flags &= ~C_ITEM_NO_LRU;
        }
        if (c_item_t* parent = bound->parent) {
            parent->server->remove_child(parent, bound);
            bound->flags &= ~C_ITEM_NO_LRU;
        }
    }
    item = nullptr;
}

bool resource_unit_u::load_memory()
{
    if (!item || !(item->flags & C_ITEM_SHARED_COUNTERS)) return false;
    return resource_load_child(item);
}

bool resource_load_child(c_item_t* item)
{
    if (!item || !item->parent) return false;
    if (item->is_resident()) return true;
    c_item_t* parent = item->parent;
    if (!parent->is_resident()) {
        if (!parent->unit || !parent->unit->load_memory()) return false;
    } else {
        parent->lru_touch();
    }
    if (!parent->data) return false;
    // An offset of 0x40 under a parent at 0x1000 becomes 0x1040. The residency check above keeps a
    // second load from adding the address twice.
    item->data = reinterpret_cast<void*>(address_of(item->data) + address_of(parent->data));
    item->flags |= C_ITEM_RESIDENT;
    move_to_resident_front(item);
    return true;
}

void resource_unit_u::unload_memory()
{
    if (!item) return;
    if (item->flags & C_ITEM_SHARED_COUNTERS) {
        if (!item->is_resident() || !item->parent) return;
        // This gives back the right offset only while the parent's data still has the address that
        // was added.
        item->data = reinterpret_cast<void*>(address_of(item->data) - address_of(item->parent->data));
        item->flags &= ~C_ITEM_RESIDENT;
        return;
    }
    // Every resident child: one behind a child that is not resident would otherwise keep an
    // address into freed data.
    for (c_item_t* child = item->first_child; child;) {
        c_item_t* next = child->next_sibling;
        if (child->is_resident() && child->unit) child->unit->unload_memory();
        child = next;
    }
    item->lru_leave();
    if (item->is_resident()) item->server->free_item_data(item);
}

void resource_unit_u::pre_move(void*, void*)
{}

void resource_unit_u::post_move(void*, void*)
{}

void resource_unit_u::hw_load()
{}

void resource_unit_u::hw_unload()
{
    if (!item) return;
    item->flags &= ~C_ITEM_HW_VALID;
    item->hw_bytes = 0;
}

}  // namespace zelvo
