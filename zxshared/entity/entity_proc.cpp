/*
 * Runs the entities of one process and moves their items through its lists. An item goes from
 * entity_insert (sleeping_) through entity_wakeup (awake_) and entity_destroy (dying_) to
 * entity_remove, which gives back its process lock. handler walks awake_ while entities may call
 * these methods, so it shares walk_next_ with move_item. system ends the dying items and, in
 * shutdown, first tears down the live blocks whose entities then join them.
 */
#include "zxshared/entity/entity_proc.h"

#include "zxcore/timing/timer.h"
#include "zxshared/console/cvar.h"
#include "zxshared/entity/entity.h"
#include "zxshared/entity/entity_profile.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/entity/entity_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

namespace {

// Only the first character counts: "1" and "10" switch profiling on, "0" and "01" leave it off,
// and so does an empty value.
bool is_profile_on()
{
    const char* text = zxshared_profile_handlers_variable().get_string();
    return text[0] != '\0' && text[0] != '0';
}

entity_t* entity_of(void* data)
{
    return static_cast<entity_t*>(static_cast<entity_base_t*>(data));
}

}  // namespace

entity_proc_t::entity_proc_t(int priority) : vprocess_t(priority)
{
    live_blocks_.init_mm(NODES_PER_CHUNK, &pool_);
    sleeping_.init_mm(NODES_PER_CHUNK, &pool_);
    awake_.init_mm(NODES_PER_CHUNK, &pool_);
    dying_.init_mm(NODES_PER_CHUNK, &pool_);
    dying_blocks_.init_mm(NODES_PER_CHUNK, &pool_);
}

entity_proc_t::~entity_proc_t()
{
    live_blocks_.remove_all();
    sleeping_.remove_all();
    awake_.remove_all();
    dying_.remove_all();
    dying_blocks_.remove_all();
}

void entity_proc_t::handler()
{
    // Read once, so that the reset, the timing and the log agree even if a handler changes the
    // variable during the pass.
    const bool is_profiling = is_profile_on();
    if (is_profiling) entity_handler_profile().reset();
    for (vptrlist_node_t* node = awake_.get_head(); node; node = walk_next_) {
        // Kept before the entity runs, since the entity may leave awake_ and its node with it. An
        // entity woken meanwhile joins the tail: it runs in this pass if walk_next_ is still set,
        // otherwise in the next.
        walk_next_ = node->next;
        run_entity(static_cast<c_item_t*>(node->value), is_profiling);
    }
    walk_next_ = nullptr;
    if (is_profiling) log_profile();
    tear_down_dying_blocks();
}

void entity_proc_t::run_entity(c_item_t* item, bool is_profiling)
{
    // Held across the call, so that the item outlives a handler that destroys its own entity.
    item->add_ref();
    void* data = c_item_lock(item);
    // Without data the entity is skipped but stays awake, so the next frame tries it again.
    if (!data) {
        item->release();
        return;
    }
    const uint64_t start = is_profiling ? tmr_get_cycles() : 0;
    entity_t* entity = entity_of(data);
    entity->handler();
    entity->pin_io();
    if (is_profiling) entity_handler_profile().record(item, tmr_get_cycles() - start);
    c_item_unlock(item);
    item->release();
}

void entity_proc_t::log_profile()
{
    handler_profile_t& profile = entity_handler_profile();
    // The count is taken after the pass: an entity that went to sleep during it is missing here,
    // although its time is in the total.
    message("TOP HANDLERS(%d) [%.1f ms total]", static_cast<int>(awake_.get_count()),
            static_cast<double>(tmr_cycles_to_usec(profile.get_total_cycles())) * 0.001);
    profile.sort();
    for (unsigned i = 0; i < profile.get_count(); ++i) {
        const handler_profile_t::entry_t& entry = profile.get_entry(i);
        const entity_reg_t* record = entry.item->entity_class;
        message("%-20s [item %p] time %.1f ms", record && record->name ? record->name : "",
                static_cast<void*>(entry.item), static_cast<double>(tmr_cycles_to_usec(entry.cycles)) * 0.001);
    }
    message("---");
}

void entity_proc_t::system()
{
    if (life_state > LIFE_WAITING_LOCKS) return;
    if (life_state == LIFE_SHUTDOWN) {
        while (vptrlist_node_t* node = live_blocks_.get_head()) {
            // A refused block stays in the list, so without the break this loop would not end.
            if (!_destroy_eblock(static_cast<c_item_t*>(node->value))) break;
        }
    }
    tear_down_dying_blocks();
    for (vptrlist_node_t* node = dying_.get_head(); node;) {
        vptrlist_node_t* next = node->next;
        c_item_t* item = static_cast<c_item_t*>(node->value);
        // The count is 1 at creation, 2 after entity_insert and 1 again after entity_destroy,
        // unless someone else still holds the item.
        if (item->ref_count == 1) entity_remove(item);
        node = next;
    }
}

bool entity_proc_t::move_item(vptrlist_t& from, vptrlist_t& to, c_item_t* item)
{
    vptrlist_node_t* node = from.find_ptr(item);
    if (!node) return false;
    // Must come before remove_pos, or handler would go on from a node that has left the list.
    if (node == walk_next_) walk_next_ = node->next;
    from.remove_pos(node);
    to.append(item);
    return true;
}

void entity_proc_t::entity_insert(c_item_t* item)
{
    if (!item) return;
    lock();
    item->add_ref();
    sleeping_.insert(item);
}

void entity_proc_t::entity_remove(c_item_t* item)
{
    vptrlist_node_t* node = item ? dying_.find_ptr(item) : nullptr;
    if (!node) return;
    dying_.remove_pos(node);
    item->release();
    unlock();
}

void entity_proc_t::entity_sleep(c_item_t* item)
{
    if (item) move_item(awake_, sleeping_, item);
}

void entity_proc_t::entity_wakeup(c_item_t* item)
{
    if (item) move_item(sleeping_, awake_, item);
}

void entity_proc_t::entity_destroy(c_item_t* item)
{
    if (!item) return;
    // An item already dying is in neither list, so a second call drops no second reference.
    if (!move_item(awake_, dying_, item) && !move_item(sleeping_, dying_, item)) return;
    item->release();
}

void entity_proc_t::eblock_insert(c_item_t* block)
{
    if (!block) return;
    lock();
    block->add_ref();
    live_blocks_.insert(block);
}

void entity_proc_t::eblock_remove(c_item_t* block)
{
    vptrlist_node_t* node = block ? live_blocks_.find_ptr(block) : nullptr;
    if (!node) return;
    live_blocks_.remove_pos(node);
    block->release();
    unlock();
}

c_item_t* entity_proc_t::alloc_eitem()
{
    c_item_t* item = alloc_entity_item(nullptr);
    if (!item) return nullptr;
    item->flags &= ~C_ITEM_SHARED_COUNTERS;
    item->flags |= C_ITEM_NO_LRU;
    return item;
}

void entity_proc_t::precache()
{}

}  // namespace zelvo
