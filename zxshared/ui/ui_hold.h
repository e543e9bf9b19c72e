// Held access to the UI entity of an item, for one scope.
//
// Every use of another view, group, window or handler goes through its item: access is
// taken (the data made resident and fixed, c_item_lock.h), the object used, and the access
// dropped. ui_hold_t does this for items that are referenced already (the UI's lists and
// the item tree hold them); it tells the UI's kinds apart by the entity's user type bits.
#pragma once

#include "zxshared/entity/entity.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

class ui_view_t;
class ui_group_t;
class ui_window_t;
class ui_handler_t;

// The user type bits of the UI's kinds.
enum ui_type_bits_t : uint32_t {
    UI_TYPE_VIEW = 0x1,
    UI_TYPE_GROUP = 0x80,
    UI_TYPE_WINDOW = 0x400,
};

// Whether the item holds an entity (its parent chain may end at a block item, which does not).
inline bool ui_is_entity_item(const c_item_t* item)
{
    return item && item->kind == C_ITEM_KIND_ENTITY;
}

class ui_hold_t {
public:
    // Takes access to the item's data; null items and failed loads hold nothing.
    explicit ui_hold_t(c_item_t* item) : item_(item), data_(item ? c_item_lock(item) : nullptr) {}
    ~ui_hold_t()
    {
        if (data_) c_item_unlock(item_);
    }

    // The entity, or null when nothing is held.
    entity_t* entity() const { return static_cast<entity_t*>(static_cast<entity_base_t*>(data_)); }
    // The entity as a view / group / window, or null when it is none.
    ui_view_t* view() const;
    ui_group_t* group() const;
    ui_window_t* window() const;
    // The entity as a handler, or null when it is none.
    ui_handler_t* handler() const;

    ui_hold_t(const ui_hold_t&) = delete;
    ui_hold_t& operator=(const ui_hold_t&) = delete;

private:
    bool has_type(uint32_t bits) const { return data_ && (entity()->user_type_bits & bits) == bits; }

    c_item_t* item_;
    void* data_;
};

}  // namespace zelvo
