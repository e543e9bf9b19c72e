/*
 * Serves requests for resource items and keeps their data within the pools it was given. obtain
 * finds or creates an item, binds a unit to it and, for loading types, has the unit load it;
 * allocate_item_data supplies data blocks through allocate_block, which evicts and then compacts
 * when space is short. Items sit on intrusive lists (bucket, LRU, siblings), so destroy_item must
 * unhook an item from each before its storage returns to the item pool.
 */
#include "host/mm_manager.h"

#include <cstring>
#include <new>

#include "host/mm_dump.h"
#include "host/mm_item.h"
#include "host/mm_loaders.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

namespace {

// Request types are a behaviour from 0 to 3, plus 4 when the caller is to keep the reference: 2
// and 6 load alike, but only 6 leaves a reference.
bool is_request_loading(unsigned type)
{
    return type == 2 || type == 3 || type == 6 || type == 7;
}
bool is_request_failing_load(unsigned type)
{
    return type == 3 || type == 7;
}
bool is_request_keeping_reference(unsigned type)
{
    return type >= 4;
}
bool is_request_anonymous(unsigned type)
{
    return type == 0 || type == 4;
}

bool is_counting_child(const c_item_t* item)
{
    return (item->flags & C_ITEM_SHARED_COUNTERS) != 0;
}

const char* class_name_of(const c_item_t* item)
{
    return item->unit ? item->unit->get_descriptor()->get_name() : "";
}

}  // namespace

mm_manager_t::mm_manager_t(unit_system_t* units) : units_(units)
{
    anonymous_items_.set_pars(sizeof(mm_item_t), ITEMS_PER_CHUNK);
    named_items_.set_pars(sizeof(mm_named_item_t), ITEMS_PER_CHUNK);
}

mm_manager_t::~mm_manager_t()
{
    destroy_all();
}

bool mm_manager_t::add_pool(void* memory, size_t size)
{
    if (heap_.add_pool(memory, size)) return true;
    error("[mem] Failed to add memory pool.");
    return false;
}

bool mm_manager_t::remove_pool(void* memory)
{
    const mm_pool_t* pool = nullptr;
    for (unsigned i = 0; i < heap_.get_pool_count(); ++i) {
        if (heap_.get_pool(i).memory == memory) pool = &heap_.get_pool(i);
    }
    if (!pool) {
        error("[mem] Tried to remove unregistered memory pool.");
        return false;
    }
    bool has_used = false;
    for (mm_block_t* block = pool->first(); block && !has_used; block = block->next) has_used = block->is_used();
    if (has_used) mm_dump(*this, MM_DUMP_BLOCKS, false);
    // The items whose data lies here lose it before the pool goes.
    for (mm_block_t* block = pool->first(); block;) {
        if (!block->is_used() || !block->owner) {
            block = block->next;
            continue;
        }
        c_item_t* owner = block->owner;
        void* data = block->data();
        unload_data(owner);
        // Unloading may have freed the block (and merged it into a neighbour), so its header
        // is read again only while the item still holds that data.
        if (owner->is_resident() && owner->data == data && heap_.is_used_block(data)) free_item_data(owner);
        // Starts over because an unload may free or merge further blocks, leaving a remembered
        // next pointer stale.
        block = pool->first();
    }
    return heap_.remove_pool(memory);
}

void* mm_manager_t::allocate_block(size_t size, c_item_t* owner)
{
    const size_t wanted = mm_block_size(size);
    if (wanted) {
        if (heap_.get_largest_free() < wanted) {
            if (heap_.is_index_empty()) evict_one();
            // Stops as soon as one free block is large enough. Scattered free space does not
            // count: with 200 and 200 bytes free and 300 wanted, eviction goes on, and compaction
            // is tried only once nothing is left to evict.
            while (heap_.get_largest_free() < wanted && evict_one()) {}
        }
        if (heap_.get_largest_free() >= wanted || heap_.compact(wanted, *this)) {
            if (void* data = heap_.allocate(size, owner)) return data;
        }
    }
    error("[mem] unable to get an empty memory block...");
    return nullptr;
}

void mm_manager_t::free_block(void* data)
{
    if (data && !heap_.free_used(data)) error("[mem] %p is no used block of the memory pools; not freed", data);
}

void* mm_manager_t::allocate_item_data(c_item_t* item, size_t size)
{
    // An item has a single data pointer, so the earlier block is given up first. If the new
    // allocation then fails, the item stays without data.
    if (item->is_resident()) {
        error("[mem] The item '%s' has already allocated %zu bytes of memory!!!", item->get_name(), item->size);
        free_item_data(item);
    }
    void* data = allocate_block(size, item);
    if (!data) return nullptr;
    item->data = data;
    item->size = size;
    item->flags |= C_ITEM_RESIDENT;
    return data;
}

void mm_manager_t::free_item_data(c_item_t* item)
{
    lru_leave(item);
    void* data = item->data;
    // Taken before the fields are cleared. A child at offset 0 of its parent's data has the
    // address of a used block, yet that block's owner is the parent, so the child only loses its
    // pointer.
    const bool owns_block =
        item->is_resident() && heap_.is_used_block(data) && mm_block_t::of_data(data)->owner == item;
    item->flags &= ~C_ITEM_RESIDENT;
    item->size = 0;
    item->data = nullptr;
    if (owns_block) heap_.free(data);
}

void mm_manager_t::add_child(c_item_t* parent, c_item_t* child)
{
    if (!parent || !child || parent == child || child->parent) {
        error("[mem] The item '%s' can not become a child of '%s'.", child ? child->get_name() : "",
              parent ? parent->get_name() : "");
        return;
    }
    parent->add_ref();
    if (is_counting_child(child)) {
        // Passes the root's counters down: with B counting on A, a counting child C added to B
        // gets A's counters directly. B must be attached to A first, since C copies the pointers
        // as they are at this moment.
        const bool parent_counts_on_its_own = is_counting_child(parent) && parent->shared_lock_count;
        child->shared_lock_count = parent_counts_on_its_own ? parent->shared_lock_count : &parent->lock_count;
        child->shared_fix_count = parent_counts_on_its_own ? parent->shared_fix_count : &parent->fix_count;
    }
    child->parent = parent;
    child->prev_sibling = nullptr;
    child->next_sibling = parent->first_child;
    if (parent->first_child) parent->first_child->prev_sibling = child;
    parent->first_child = child;
}

void mm_manager_t::remove_child(c_item_t* parent, c_item_t* child)
{
    if (!parent || !child || child->parent != parent) {
        error("[mem] The item '%s' is no child of '%s'.", child ? child->get_name() : "",
              parent ? parent->get_name() : "");
        return;
    }
    if (child->prev_sibling)
        child->prev_sibling->next_sibling = child->next_sibling;
    else
        parent->first_child = child->next_sibling;
    if (child->next_sibling) child->next_sibling->prev_sibling = child->prev_sibling;
    child->prev_sibling = nullptr;
    child->next_sibling = nullptr;
    child->parent = nullptr;
    child->shared_lock_count = nullptr;
    child->shared_fix_count = nullptr;
    // Comes last because this may be the parent's final reference; by now both items' links are
    // consistent.
    parent->release();
}

// Searches only the shared buckets 0 to 100. bucket_of puts nothing but named items there, which
// makes the downcast valid; unshared items in bucket 101 are never found. The hash is compared
// first, so strcmp runs only for equal hashes.
c_item_t* mm_manager_t::find(const string& name) const
{
    const char* text = name.c_str();
    const uint32_t hash = mm_name_hash(text);
    for (c_item_t* item = buckets_[hash % SHARED_BUCKETS]; item; item = item->bucket_next) {
        const mm_named_item_t* named = static_cast<const mm_named_item_t*>(item);
        if (named->name_hash == hash && std::strcmp(named->name.c_str(), text) == 0) return item;
    }
    return nullptr;
}

// On success the item holds one reference and is counted, but lies in no bucket yet; obtain links
// it once a unit is bound.
c_item_t* mm_manager_t::create_item(bool is_anonymous, const string& name, uint32_t flags)
{
    mm_item_t* item = nullptr;
    if (is_anonymous) {
        if (void* place = anonymous_items_.alloc()) item = ::new (place) mm_item_t(this);
        if (!item) {
            error("[mem] Failed to allocate additional anonymous resource.");
            return nullptr;
        }
    } else {
        mm_named_item_t* named = nullptr;
        if (void* place = named_items_.alloc()) named = ::new (place) mm_named_item_t(this, name);
        if (named && !named->has_name(name)) {
            release_item(named);
            named = nullptr;
        }
        if (!named) {
            error("[mem] Failed to allocate additional resource '%s'.", name.c_str());
            return nullptr;
        }
        item = named;
    }
    item->flags = flags;
    item->ref_count = 1;
    ++item_count_;
    return item;
}

// Destructs an item that is in no list and returns it to its pool.
void mm_manager_t::release_item(mm_item_t* item)
{
    // Asked before the destructor runs, because a virtual call on a destructed item is undefined.
    const bool is_named = item->is_named();
    item->~mm_item_t();
    if (is_named)
        named_items_.free(item);
    else
        anonymous_items_.free(item);
}

bool mm_manager_t::bind_new_unit(c_item_t* item, const unit_descriptor_t* descriptor)
{
    unit_base_t* unit = nullptr;
    if (!descriptor) {
        descriptor = mm_loaders_choose_class(string(item->get_name()));
        if (!descriptor) return false;
    }
    // Required by the static_cast below: a class outside resource_unit_u would be cast to a type
    // it is not.
    if (units_ && unit_system_t::inherits_from(descriptor, &resource_unit_u::unit_descriptor))
        unit = units_->create_unit(*descriptor);
    if (!unit) {
        error("[mem] The resource '%s' unit-creation failed.", item->get_name());
        return false;
    }
    item->unit = static_cast<resource_unit_u*>(unit);
    // This reference belongs to the item; destroy_item returns it with release_ref.
    unit->add_ref();
    item->unit->bind_item(item);
    return true;
}

c_item_t* mm_manager_t::obtain(unsigned type, const string& name, const unit_descriptor_t* descriptor, uint32_t flags)
{
    if (type > MAX_REQUEST_TYPE) {
        error("[mem] Unknown request type %u for the resource '%s'.", type, name.c_str());
        return nullptr;
    }
    flags &= REQUEST_FLAGS;
    const bool is_anonymous = is_request_anonymous(type);
    if (is_anonymous) flags |= C_ITEM_DESTROY_UNREFERENCED | C_ITEM_UNSHARED;
    // Unshared and anonymous requests skip the search, so asking twice for the same name yields
    // two items.
    c_item_t* item = (flags & C_ITEM_UNSHARED) ? nullptr : find(name);
    if (item) {
        const unit_descriptor_t* found_class = item->unit ? item->unit->get_descriptor() : nullptr;
        if (descriptor && !unit_system_t::inherits_from(found_class, descriptor)) {
            error("[mem] The resource '%s' type '%s' does not match the expected '%s'!", name.c_str(),
                  class_name_of(item), descriptor->get_name());
            return nullptr;
        }
        // Flags are only added to a found item: once one request asks for destruction with the
        // last reference, later requests cannot take it back.
        item->flags |= flags & C_ITEM_DESTROY_UNREFERENCED;
        if (flags & C_ITEM_NO_LRU) {
            item->flags |= C_ITEM_NO_LRU;
            lru_leave(item);
        }
        item->add_ref();
    } else {
        item = create_item(is_anonymous, name, flags);
        if (!item) return nullptr;
        if (!bind_new_unit(item, descriptor)) {
            --item_count_;
            release_item(static_cast<mm_item_t*>(item));
            return nullptr;
        }
        // Linking waits for a bound unit, so a failed creation leaves nothing behind for find.
        bucket_link(item);
    }
    if (is_request_loading(type)) {
        if (item->is_resident()) {
            lru_touch(item);
        } else if (!load(item)) {
            if (is_request_failing_load(type)) {
                item->release();
                return nullptr;
            }
            warning("[mem] Caching of the resource '%s' failed.", item->get_name());
        }
    }
    // A bare decrement, since release could destroy the very item being returned. A new item of
    // type 0 goes from count 1 to 0 and still reaches the caller, despite
    // C_ITEM_DESTROY_UNREFERENCED.
    if (!is_request_keeping_reference(type)) --item->ref_count;
    return item;
}

// The unit loads the item; a load of an item whose load is running (a file that names
// itself) fails instead of starting over.
bool mm_manager_t::load(c_item_t* item)
{
    if (item->is_loading || !item->unit) return false;
    item->is_loading = true;
    const bool is_loaded = item->unit->load_memory();
    item->is_loading = false;
    // Success reported by the unit is not enough; without resident data the load counts as failed.
    return is_loaded && item->is_resident();
}

// The unit unloads the item's data; what it leaves is released all the same, so that an
// unloaded item is neither resident in the pool nor in the LRU.
void mm_manager_t::unload_data(c_item_t* item)
{
    if (item->unit) item->unit->unload_memory();
    // Needed on its own: free_item_data is skipped for counting children and for items whose unit
    // has already dropped the data.
    lru_leave(item);
    if (item->is_resident() && !is_counting_child(item)) free_item_data(item);
}

bool mm_manager_t::evict_one()
{
    c_item_t* item = lru_oldest_;
    // Locked or fixed items are taken off the list rather than skipped, so later evictions need
    // not pass them again; they come back only through lru_enter.
    while (item && (item->is_locked() || item->is_fixed())) {
        lru_leave(item);
        item = lru_oldest_;
    }
    if (!item) return false;
    // An item that is referenced or has a valid hardware copy keeps its object and loses its data;
    // with count 0 and no such copy it goes entirely. Both ways take it off the LRU list, so
    // repeated calls use the list up.
    if (item->ref_count > 0 || (item->flags & C_ITEM_HW_VALID))
        unload_data(item);
    else
        destroy_item(item);
    return true;
}

bool mm_manager_t::compact(size_t wanted)
{
    return heap_.compact(wanted, *this);
}

// Locks are not consulted: the data of a locked item may change its address, and only a fix keeps
// it in place.
bool mm_manager_t::is_movable(c_item_t* owner)
{
    return owner->fix_count == 0;
}

void mm_manager_t::before_move(c_item_t* owner, void* old_data, void* new_data)
{
    if (owner->unit) owner->unit->pre_move(old_data, new_data);
}

// The item's data and its resident parts (counting children hold addresses) follow the move.
void mm_manager_t::after_move(c_item_t* owner, void* old_data, void* new_data)
{
    owner->data = new_data;
    // Unsigned wrap-around also serves moves to lower addresses: from 0x5000 to 0x3000, a child at
    // 0x5040 ends up at 0x3040.
    const uintptr_t shift = reinterpret_cast<uintptr_t>(new_data) - reinterpret_cast<uintptr_t>(old_data);
    for (c_item_t* child = owner->first_child; child; child = child->next_sibling) {
        if (is_counting_child(child) && child->is_resident())
            child->data = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(child->data) + shift);
    }
    // Called last, so that the unit finds the item and its resident counting children at their new
    // addresses.
    if (owner->unit) owner->unit->post_move(old_data, new_data);
}

// Visits the items of every bucket in order. Each visited item, and the next one, hold a
// temporary reference while the action runs, so that the walk survives what the action
// destroys; the action answers true when it consumed the item (destroyed it, its temporary
// reference with it). Dropping the temporary reference of an item nobody else holds gives it
// its last-reference handling.
template <class Action>
void mm_manager_t::for_each_item(int hw_type, const unit_descriptor_t* descriptor, Action action)
{
    for (unsigned b = 0; b < BUCKET_COUNT; ++b) {
        c_item_t* item = buckets_[b];
        if (item) item->add_ref();
        while (item) {
            c_item_t* next = item->bucket_next;
            if (next) next->add_ref();
            const bool is_selected =
                (hw_type == -1 || item->hw_type == hw_type) &&
                (!descriptor || (item->unit && unit_system_t::inherits_from(item->unit->get_descriptor(), descriptor)));
            if (!is_selected || !action(item)) item->release();
            item = next;
        }
    }
}

void mm_manager_t::hw_free_unreferenced(int hw_type, const unit_descriptor_t* descriptor)
{
    for_each_item(hw_type, descriptor, [](c_item_t* item) {
        // The walk's temporary reference is included, so a count of 1 means that nobody else holds
        // the item.
        if (item->ref_count == 1 && (item->flags & C_ITEM_HW_VALID) && item->unit) item->unit->hw_unload();
        return false;
    });
}

void mm_manager_t::mem_free_unreferenced(int hw_type, const unit_descriptor_t* descriptor)
{
    for_each_item(hw_type, descriptor, [this](c_item_t* item) {
        if (item->ref_count == 1 && item->is_resident()) unload_data(item);
        return false;
    });
}

void mm_manager_t::hw_free_all(int hw_type, const unit_descriptor_t* descriptor)
{
    for_each_item(hw_type, descriptor, [](c_item_t* item) {
        // C_ITEM_KEEP_HW protects a hardware copy here; hw_free_unreferenced does not look at it.
        if ((item->flags & C_ITEM_HW_VALID) && !(item->flags & C_ITEM_KEEP_HW) && item->unit) item->unit->hw_unload();
        return false;
    });
}

void mm_manager_t::mem_free_all(int hw_type, const unit_descriptor_t* descriptor)
{
    for_each_item(hw_type, descriptor, [this](c_item_t* item) {
        // An item held only by the walk goes even when locked; one held elsewhere goes only if
        // neither locked nor fixed. Count 3 without locks or fixes is unloaded, count 3 with a
        // lock is kept.
        const bool is_free_to_go = item->ref_count == 1 || (!item->is_locked() && !item->is_fixed());
        if (item->is_resident() && !(item->flags & C_ITEM_NO_LRU) && is_free_to_go) unload_data(item);
        return false;
    });
}

void mm_manager_t::remove_unreferenced(int hw_type, const unit_descriptor_t* descriptor)
{
    for_each_item(hw_type, descriptor, [this](c_item_t* item) {
        if (item->ref_count != 1 || item->is_resident() || (item->flags & C_ITEM_HW_VALID)) return false;
        // Clears the walk's reference by hand, as destroy_item frees the item whatever its count.
        // Returning true then keeps for_each_item from releasing an item that is gone.
        item->ref_count = 0;
        destroy_item(item);
        return true;
    });
}

unsigned mm_manager_t::destroy_all()
{
    if (!item_count_) return 0;
    warning("[mem] %u items are still held; they are destroyed with the memory manager", item_count_);
    unsigned count = 0;
    for (unsigned b = 0; b < BUCKET_COUNT; ++b) {
        // Takes the bucket's head anew each time, because destroying one item can drop the last
        // reference of another, such as its parent, and remove that too.
        while (c_item_t* item = buckets_[b]) {
            destroy_item(item);
            ++count;
        }
    }
    return count;
}

void mm_manager_t::lru_enter(c_item_t* item)
{
    if ((item->flags & (C_ITEM_IN_LRU | C_ITEM_NO_LRU)) || !item->is_resident()) return;
    item->lru_newer = nullptr;
    item->lru_older = lru_newest_;
    if (lru_newest_)
        lru_newest_->lru_newer = item;
    else
        lru_oldest_ = item;
    lru_newest_ = item;
    item->flags |= C_ITEM_IN_LRU;
}

void mm_manager_t::lru_leave(c_item_t* item)
{
    if (!(item->flags & C_ITEM_IN_LRU)) return;
    if (item->lru_newer)
        item->lru_newer->lru_older = item->lru_older;
    else
        lru_newest_ = item->lru_older;
    if (item->lru_older)
        item->lru_older->lru_newer = item->lru_newer;
    else
        lru_oldest_ = item->lru_newer;
    item->lru_newer = nullptr;
    item->lru_older = nullptr;
    item->flags &= ~C_ITEM_IN_LRU;
}

void mm_manager_t::lru_touch(c_item_t* item)
{
    // Reorders but never adds. With A, B, C from newest to oldest, touching C gives C, A, B.
    if (!(item->flags & C_ITEM_IN_LRU) || item == lru_newest_) return;
    lru_leave(item);
    lru_enter(item);
}

// The hardware copy and the data go, then the unit (which detaches the children and the
// parent); what it leaves attached is detached here. A temporary reference keeps the
// children's releases from destroying the item a second time.
void mm_manager_t::destroy_item(c_item_t* item)
{
    if ((item->flags & C_ITEM_HW_VALID) && item->unit) item->unit->hw_unload();
    if (item->is_resident()) unload_data(item);
    lru_leave(item);
    item->add_ref();
    if (item->unit) item->unit->unbind_item(item);
    while (c_item_t* child = item->first_child) remove_child(item, child);
    if (item->parent) remove_child(item->parent, item);
    item->set_alias(nullptr);
    // A plain decrement; release could start the destruction again.
    --item->ref_count;
    if (resource_unit_u* unit = item->unit) {
        // Cleared before release_ref, so that the item no longer points to a unit this may delete.
        item->unit = nullptr;
        unit->release_ref();
    }
    bucket_unlink(item);
    --item_count_;
    release_item(static_cast<mm_item_t*>(item));
}

// The result must not change while an item is linked, or bucket_unlink would look in the wrong
// bucket. obtain therefore never adds C_ITEM_UNSHARED to a found item.
unsigned mm_manager_t::bucket_of(const c_item_t* item) const
{
    if (!item->is_named()) return ANONYMOUS_BUCKET;
    if (item->flags & C_ITEM_UNSHARED) return UNSHARED_BUCKET;
    return static_cast<const mm_named_item_t*>(item)->name_hash % SHARED_BUCKETS;
}

// New items go to the front, so for_each_item does not visit items created in the bucket it is
// walking.
void mm_manager_t::bucket_link(c_item_t* item)
{
    c_item_t*& head = buckets_[bucket_of(item)];
    item->bucket_prev = nullptr;
    item->bucket_next = head;
    if (head) head->bucket_prev = item;
    head = item;
}

void mm_manager_t::bucket_unlink(c_item_t* item)
{
    // Without a predecessor the item is either the head or not linked at all; comparing it with
    // the head tells the two apart.
    if (item->bucket_prev)
        item->bucket_prev->bucket_next = item->bucket_next;
    else if (buckets_[bucket_of(item)] == item)
        buckets_[bucket_of(item)] = item->bucket_next;
    if (item->bucket_next) item->bucket_next->bucket_prev = item->bucket_prev;
    item->bucket_prev = nullptr;
    item->bucket_next = nullptr;
}

}  // namespace zelvo
