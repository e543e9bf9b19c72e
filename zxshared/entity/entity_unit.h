// Entity items.
//
// Every entity lives in the data of an item of the host's memory manager: either a part of
// its block's data (an entity sub-item, flagged C_ITEM_SHARED_COUNTERS) or, for an entity
// made on its own, an item that owns its memory. The item is bound to an entity_u unit
// (class "entity"), which destroys the entity when the item's data is unloaded (the last
// reference to an anonymous item unloads it) and tells the entity when the memory manager
// moves its data. The item remembers the entity's class record.
#pragma once

#include "zxshared/resource/resource_unit.h"

namespace zelvo {

struct entity_reg_t;

// The unit of an entity item; no attributes of its own. Created and bound by the memory
// manager when alloc_entity_item asks for the item.
class entity_u : public resource_unit_u {
    ZX_UNIT(entity_u, resource_unit_u);

    // The base's binding, then the item's kind C_ITEM_KIND_ENTITY.
    void bind_item(c_item_t* bound) override;
    // Destroys the entity in the item's data (entity_destroy), then unloads as the base.
    void unload_memory() override;
    // Tells the entity that its memory moves by new_address - old_address (mem_move);
    // the memory manager moves the item's data pointer itself.
    void pre_move(void* old_address, void* new_address) override;
};

// A new anonymous entity item remembering record (which may be null), flagged as a part
// of its parent's data and barred from the LRU, with one reference for the caller. Null
// when the memory manager gives none (logged).
c_item_t* alloc_entity_item(const entity_reg_t* record);

}  // namespace zelvo
