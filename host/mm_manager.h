// The memory manager.
//
// Every resource of the system is an item of the manager (c_item.h), bound to a resource
// unit that loads and unloads its data. The manager keeps the data in its pools
// (mm_blocks.h), finds named items by name, keeps resident items that nobody locks or fixes
// in a least-recently-used list, and, when a block cannot be had, first unloads the oldest
// of them (eviction) and then compacts the pools by moving data that nothing fixes.
//
// Items lie in 103 buckets: named shared items in bucket (name hash % 101), named items
// that are never found by name (C_ITEM_UNSHARED) in bucket 101, anonymous items in bucket
// 102. Items come from two item pools, 256 items a chunk.
//
// Requests (obtain) by type:
//   0, 4  a new anonymous item (flagged C_ITEM_DESTROY_UNREFERENCED and C_ITEM_UNSHARED)
//   1, 5  the named item, found or created and bound, not loaded
//   2, 6  the same, loaded (a failed load is warned about, the item is returned)
//   3, 7  the same, loaded; a failed load gives null
// Types 4 to 7 return the item with a reference for the caller; types 0 to 3 return it with
// the request's reference dropped again (no last-reference handling), for the caller to take
// its own. Request flags: C_ITEM_NO_LRU, C_ITEM_DESTROY_UNREFERENCED, C_ITEM_UNSHARED.
//
// The manager proper takes pools of any size; the "mm" process (mm_proc.h) gives it its one
// large pool and its unit system. Main thread only.
#pragma once

#include <cstddef>

#include "host/mm_blocks.h"
#include "zxcore/collections/bmem_manager.h"
#include "zxcore/strings/string.h"
#include "zxcore/units/unit_descriptor.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

class mm_item_t;
class unit_system_t;

class mm_manager_t : public c_item_server_t, private mm_move_listener_t {
public:
    static constexpr unsigned SHARED_BUCKETS = 101;
    static constexpr unsigned UNSHARED_BUCKET = 101;
    static constexpr unsigned ANONYMOUS_BUCKET = 102;
    static constexpr unsigned BUCKET_COUNT = 103;
    static constexpr unsigned ITEMS_PER_CHUNK = 256;
    static constexpr unsigned MAX_REQUEST_TYPE = 7;
    static constexpr uint32_t REQUEST_FLAGS = C_ITEM_NO_LRU | C_ITEM_DESTROY_UNREFERENCED | C_ITEM_UNSHARED;

    // An empty manager creating its resource units in units (which must outlive it).
    explicit mm_manager_t(unit_system_t* units);
    // Destroys the items left (destroy_all) and forgets the pools.
    ~mm_manager_t() override;

    // Adds memory (the caller's until remove_pool) as a pool; "[mem] Failed to add memory
    // pool." and false when it cannot.
    bool add_pool(void* memory, size_t size);
    // Takes the pool of memory out: a pool that still holds used blocks is shown with the
    // block dump and the items whose data lies in it are unloaded; "[mem] Tried to remove
    // unregistered memory pool." and false for memory that is no pool.
    bool remove_pool(void* memory);

    // A block of size bytes for owner (null: anonymous), evicting and compacting when
    // needed; null with "[mem] unable to get an empty memory block..." when even that fails.
    void* allocate_block(size_t size, c_item_t* owner);
    // Returns a block of allocate_block. A pointer that is no used block of a pool is
    // refused with an error; null is ignored.
    void free_block(void* data);

    void* allocate_item_data(c_item_t* item, size_t size) override;
    void free_item_data(c_item_t* item) override;
    void add_child(c_item_t* parent, c_item_t* child) override;
    void remove_child(c_item_t* parent, c_item_t* child) override;

    // The item of a resource by request type (see above), or null. descriptor (optional) is
    // the unit class; a found item of another class is refused with an error.
    c_item_t* obtain(unsigned type, const string& name, const unit_descriptor_t* descriptor, uint32_t flags);
    // The shared named item of that name (exact), or null.
    c_item_t* find(const string& name) const;

    // One eviction step: the oldest LRU item that is neither locked nor fixed loses its
    // data, or is destroyed when nothing references it (locked and fixed ones leave the
    // LRU on the way). False when there was nothing to evict.
    bool evict_one();
    // Compacts the pools until a free block of wanted bytes exists; true when one does.
    bool compact(size_t wanted);

    // The free operations, over the items of hardware type hw_type (-1: every type) whose
    // unit is of class descriptor or derives from it (null: every class).
    void hw_free_unreferenced(int hw_type, const unit_descriptor_t* descriptor);
    void mem_free_unreferenced(int hw_type, const unit_descriptor_t* descriptor);
    void hw_free_all(int hw_type, const unit_descriptor_t* descriptor);
    void mem_free_all(int hw_type, const unit_descriptor_t* descriptor);
    void remove_unreferenced(int hw_type, const unit_descriptor_t* descriptor);

    // Destroys every item, referenced or not, with a warning naming how many; the number
    // destroyed.
    unsigned destroy_all();

    // For the items' operations.
    void lru_enter(c_item_t* item);
    void lru_leave(c_item_t* item);
    void lru_touch(c_item_t* item);
    void destroy_item(c_item_t* item);

    // For the dumps and the tests.
    c_item_t* get_bucket(unsigned index) const { return buckets_[index]; }
    c_item_t* get_lru_newest() const { return lru_newest_; }
    c_item_t* get_lru_oldest() const { return lru_oldest_; }
    const mm_heap_t& get_heap() const { return heap_; }
    mm_heap_t& get_heap() { return heap_; }
    unsigned get_item_count() const { return item_count_; }

    mm_manager_t(const mm_manager_t&) = delete;
    mm_manager_t& operator=(const mm_manager_t&) = delete;

private:
    template <class Action>
    void for_each_item(int hw_type, const unit_descriptor_t* descriptor, Action action);

    c_item_t* create_item(bool is_anonymous, const string& name, uint32_t flags);
    void release_item(mm_item_t* item);
    bool bind_new_unit(c_item_t* item, const unit_descriptor_t* descriptor);
    bool load(c_item_t* item);
    void unload_data(c_item_t* item);
    void bucket_link(c_item_t* item);
    void bucket_unlink(c_item_t* item);
    unsigned bucket_of(const c_item_t* item) const;

    bool is_movable(c_item_t* owner) override;
    void before_move(c_item_t* owner, void* old_data, void* new_data) override;
    void after_move(c_item_t* owner, void* old_data, void* new_data) override;

    unit_system_t* units_;
    mm_heap_t heap_;
    bmem_manager_t anonymous_items_;
    bmem_manager_t named_items_;
    c_item_t* buckets_[BUCKET_COUNT] = {};
    c_item_t* lru_newest_ = nullptr;
    c_item_t* lru_oldest_ = nullptr;
    unsigned item_count_ = 0;
};

}  // namespace zelvo
