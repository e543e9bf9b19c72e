/*
 * Ties an entity's lifetime and address to the item whose data holds it: alloc_entity_item obtains
 * the item, binding marks its kind, a move is passed on to the entity and unloading destroys it.
 */
#include "zxshared/entity/entity_unit.h"

#include <cstdint>

#include "zxcore/log/message.h"
#include "zxshared/entity/entity.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

ZX_UNIT_DEFINE(entity_u);

void entity_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    if (bound) bound->kind = C_ITEM_KIND_ENTITY;
}

void entity_u::unload_memory()
{
    // The entity is destroyed while its data is still there, so this comes before the base
    // unloads. Without an item, or when the lock gives null, only the base's part runs.
    if (c_item_t* bound = item) {
        if (void* data = c_item_lock(bound)) {
            entity_destroy(static_cast<entity_base_t*>(data), data);
            c_item_unlock(bound);
        }
    }
    resource_unit_u::unload_memory();
}

void entity_u::pre_move(void* old_address, void* new_address)
{
    if (!item || !old_address) return;
    // Signed, new minus old: a move from 0x2000 to 0x1800 gives -0x800.
    const intptr_t delta = reinterpret_cast<intptr_t>(new_address) - reinterpret_cast<intptr_t>(old_address);
    static_cast<entity_t*>(static_cast<entity_base_t*>(old_address))->mem_move(static_cast<int>(delta));
}

c_item_t* alloc_entity_item(const entity_reg_t* record)
{
    c_item_t* item = host_api::_mm_obtain_resource
                         ? host_api::_mm_obtain_resource(0, string::EMPTY, &entity_u::unit_descriptor, C_ITEM_NO_LRU)
                         : nullptr;
    if (!item) {
        error("[entity] no item for an entity of class '%s'", record && record->name ? record->name : "");
        return nullptr;
    }
    item->add_ref();
    item->flags |= C_ITEM_SHARED_COUNTERS;
    item->entity_class = record;
    return item;
}

}  // namespace zelvo
