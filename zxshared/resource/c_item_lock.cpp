#include "zxshared/resource/c_item_lock.h"

#include "zxcore/log/message.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

namespace {

// Makes the data resident through the bound unit. A load of an item whose load runs already
// (a resource that needs itself) fails instead of starting over.
bool make_resident(c_item_t* item)
{
    if (item->is_resident()) return true;
    if (item->is_loading || !item->unit) return false;
    item->is_loading = true;
    const bool is_loaded = item->unit->load_memory();
    item->is_loading = false;
    return is_loaded && item->is_resident();
}

void count_fix(c_item_t* item)
{
    ++item->fix_count;
    if (item->shared_fix_count) ++*item->shared_fix_count;
}

// An item that nobody holds any more waits in the LRU.
void enter_lru_when_free(c_item_t* item)
{
    if (!(item->flags & (C_ITEM_IN_LRU | C_ITEM_NO_LRU)) && item->fix_count == 0 && item->lock_count == 0)
        item->lru_enter();
}

}  // namespace

void* c_item_lock(c_item_t* item)
{
    if (!item) return nullptr;
    if (item->is_resident()) {
        if (item->flags & C_ITEM_IN_LRU) item->lru_touch();
    } else if (!make_resident(item)) {
        return nullptr;
    }
    count_fix(item);
    return item->data;
}

void c_item_unlock(c_item_t* item)
{
    if (!item) return;
    if (item->fix_count == 0) {
        error("[mem] The item '%s' unfixed more often than fixed.", item->get_name());
        return;
    }
    --item->fix_count;
    if (item->shared_fix_count && *item->shared_fix_count) --*item->shared_fix_count;
    enter_lru_when_free(item);
}

void c_item_fix(c_item_t* item)
{
    if (item && make_resident(item)) count_fix(item);
}

void* c_item_obtain_locked(c_item_t* item, size_t size)
{
    if (!item) return nullptr;
    void* data = item->server->allocate_item_data(item, size);
    if (!data) return nullptr;
    count_fix(item);
    return data;
}

void c_item_touch_children(c_item_t* item)
{
    if (!item) return;
    for (c_item_t* child = item->first_child; child;) {
        // Loading a child moves it to the head of the list; the walk goes on from the child
        // that followed it.
        c_item_t* next = child->next_sibling;
        if (make_resident(child)) {
            count_fix(child);
            c_item_touch_children(child);
            c_item_unlock(child);
        }
        child = next;
    }
}

void c_item_free_fixed(c_item_t* item)
{
    if (!item) return;
    c_item_unlock(item);
    item->server->free_item_data(item);
}

void c_item_add_lock(c_item_t* item)
{
    if (!item) return;
    ++item->lock_count;
    if (item->shared_lock_count) ++*item->shared_lock_count;
}

void c_item_drop_lock(c_item_t* item)
{
    if (!item) return;
    if (item->lock_count == 0) {
        error("[mem] The item '%s' unlocked more often than locked.", item->get_name());
        return;
    }
    --item->lock_count;
    if (item->shared_lock_count && *item->shared_lock_count) --*item->shared_lock_count;
    enter_lru_when_free(item);
}

c_item_lock_t::c_item_lock_t(c_item_t* item) : item_(item)
{
    if (!item) return;
    item->add_ref();
    data_ = c_item_lock(item);
}

void c_item_lock_t::release()
{
    if (data_) c_item_unlock(item_);
    data_ = nullptr;
    if (item_) item_->release();
    item_ = nullptr;
}

}  // namespace zelvo
