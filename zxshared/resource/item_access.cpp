/*
 * Keeps an item's data in place by counting accesses on the item and, where the item has one, on a
 * shared counter. Each c_item_lock that returns non-null needs one c_item_unlock.
 */
#include "zxshared/resource/item_access.h"

#include "zxshared/resource/c_item.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

void* c_item_lock(c_item_t* item)
{
    if (!item) return nullptr;
    if (item->is_resident()) {
        if (item->flags & C_ITEM_IN_LRU) item->lru_touch();
    } else if (!item->unit || !item->unit->load_memory()) {
        return nullptr;
    }
    ++item->fix_count;
    if (item->shared_fix_count) ++*item->shared_fix_count;
    return item->data;
}

void c_item_unlock(c_item_t* item)
{
    if (!item) return;
    if (item->fix_count == 0) {
        error("[mem] The item '%s' unlocked more often than locked.", item->get_name());
        return;
    }
    --item->fix_count;
    // The shared count is tested first, so it stops at zero even when the item's own count was
    // higher.
    if (item->shared_fix_count && *item->shared_fix_count) --*item->shared_fix_count;
    if (!(item->flags & (C_ITEM_IN_LRU | C_ITEM_NO_LRU)) && item->fix_count == 0 && item->lock_count == 0)
        item->lru_enter();
}

}  // namespace zelvo
