// Items of the host's memory manager, as every module sees them.
//
// Every resource (a texture, a model, a definition, a plain file) is an item of the host's
// memory manager: a record that counts its holders (references), its readers (locks) and
// those that forbid moving or unloading its data (fixes), and that is bound to a resource
// unit (resource_unit.h) which loads and unloads the data on the manager's request. The
// data lives in the manager's pool; an item whose data is resident and that nobody locks
// or fixes waits in the manager's least-recently-used list, from which the manager unloads
// when its pool runs short.
//
// An item may be a child of another: a child flagged C_ITEM_SHARED_COUNTERS is a part of its
// parent's data and counts its locks and fixes on its parent too. While such a child is not
// resident, its data field holds the offset of its part within the parent's data (a
// pointer-width integer); while resident it holds the address.
//
// Items are created and destroyed by the host only. The operations that run the manager's
// lists are the host's (pure here) and reached through the virtual table, so that the
// libraries, which never link against the host, can use them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/log/message.h"

namespace zelvo {

class c_item_t;
class resource_unit_u;
struct entity_reg_t;

// Item flags.
enum c_item_flag_t : uint32_t {
    C_ITEM_IN_LRU = 0x1,                 // in the memory LRU list
    C_ITEM_NO_LRU = 0x2,                 // barred from the memory LRU; flushing leaves its data
    C_ITEM_RESIDENT = 0x4,               // its data is in the pool
    C_ITEM_HW_REFRESH = 0x8,             // its data changed: the hardware copy is made again at its next use
    C_ITEM_DESTROY_UNREFERENCED = 0x10,  // destroyed as soon as its last reference goes
    C_ITEM_ALIAS = 0x20,                 // stands for the item in alias
    C_ITEM_UNSHARED = 0x40,              // never found by name
    C_ITEM_SHARED_COUNTERS = 0x80,       // a child counting its locks and fixes on its parent
    C_ITEM_HW_VALID = 0x100,             // its hardware copy is valid
    C_ITEM_KEEP_HW = 0x400,              // flushing all hardware copies leaves this one
};

// What an item holds, as its unit says when it binds it.
enum c_item_kind_t : int {
    C_ITEM_KIND_NONE = 0,
    C_ITEM_KIND_ENTITY = 2,            // an entity
    C_ITEM_KIND_ENTITY_STRUCTURE = 3,  // an entity structure
    C_ITEM_KIND_FONT = 5,
    C_ITEM_KIND_MATERIAL = 6,
};

// The memory manager as its items and resource units reach it (an item's server).
class c_item_server_t {
public:
    virtual ~c_item_server_t() = default;
    // A block of size bytes for the item's data; the data address, or null when none can be
    // had even after eviction and compaction. Data the item already holds is freed first,
    // with an error. On success the item is resident with that size.
    virtual void* allocate_item_data(c_item_t* item, size_t size) = 0;
    // Frees the item's block; the item leaves the LRU and is no longer resident.
    virtual void free_item_data(c_item_t* item) = 0;
    // Makes child a child of parent (at the head of its child list); the child holds a
    // reference on the parent. A child flagged C_ITEM_SHARED_COUNTERS counts its locks and
    // fixes on its parent's counters from now on.
    virtual void add_child(c_item_t* parent, c_item_t* child) = 0;
    // Undoes add_child; the parent's reference is dropped.
    virtual void remove_child(c_item_t* parent, c_item_t* child) = 0;
};

// One item. Owned by its manager, which creates it from its item pools and destroys it;
// holders count references with add_ref / release.
class c_item_t {
public:
    virtual ~c_item_t();
    // The item's name; "anonymous" for an anonymous item.
    virtual const char* get_name() const;
    virtual bool is_named() const;
    // Enters the LRU as its newest entry; nothing when it is in the LRU already, barred from
    // it or not resident.
    virtual void lru_enter() = 0;
    // Leaves the LRU; nothing when it is not in it.
    virtual void lru_leave() = 0;
    // Moves the item to the newest end of the LRU when it is in it.
    virtual void lru_touch() = 0;
    // The last reference has gone: an item flagged C_ITEM_DESTROY_UNREFERENCED or
    // C_ITEM_UNSHARED, or without resident data, is destroyed at once; any other stays
    // cached until evicted or flushed.
    virtual void on_unreferenced();
    // Unloads the hardware copy and the data, unbinds the unit, drops the unit's reference
    // and returns the item to its manager's pool. The item is gone afterwards.
    virtual void destroy() = 0;
    // Makes the item stand for target (a reference is taken on it, the former target's is
    // dropped); null clears the alias.
    virtual void set_alias(c_item_t* target);
    // The item this one stands for, or the item itself when it is no alias.
    virtual c_item_t* resolve_alias();

    void add_ref() { ++ref_count; }
    // Drops a reference; the last one gone calls on_unreferenced. Dropping a reference the
    // item does not have is reported and changes nothing.
    void release()
    {
        if (ref_count == 0) {
            error("[mem] The item '%s' released more often than referenced.", get_name());
            return;
        }
        if (--ref_count == 0) on_unreferenced();
    }
    bool is_resident() const { return (flags & C_ITEM_RESIDENT) != 0; }
    bool is_locked() const { return lock_count > 0; }
    bool is_fixed() const { return fix_count > 0; }

    uint32_t flags = 0;               // c_item_flag_t bits
    c_item_server_t* server;          // the manager that owns the item
    resource_unit_u* unit = nullptr;  // the bound unit (one reference held on it)
    void* data = nullptr;             // the data in the pool; null (or a child's offset) when not resident
    c_item_t* lru_newer = nullptr;    // the memory LRU list
    c_item_t* lru_older = nullptr;
    size_t size = 0;                        // bytes of data held in the pool
    unsigned ref_count = 0;                 // holders of the item
    unsigned lock_count = 0;                // current readers of the data
    unsigned fix_count = 0;                 // holders that forbid moving or unloading the data
    int hw_type = -1;                       // the kind of hardware copy; -1 none
    int hw_bytes = 0;                       // kept by the unit for its hardware copy
    int hw_handle = -1;                     // kept by the unit for its hardware copy
    void* hw_data = nullptr;                // the hardware copy itself (a sound driver's static buffer)
    c_item_t* parent = nullptr;             // the parent of a child item
    unsigned* shared_lock_count = nullptr;  // a counting child: its parent's lock counter
    unsigned* shared_fix_count = nullptr;   // a counting child: its parent's fix counter
    c_item_t* alias = nullptr;              // what the item stands for (C_ITEM_ALIAS)
    c_item_t* first_child = nullptr;        // the child list, resident children first
    c_item_t* prev_sibling = nullptr;
    c_item_t* next_sibling = nullptr;

    int kind = C_ITEM_KIND_NONE;                 // a c_item_kind_t, set by the unit that binds the item
    const entity_reg_t* entity_class = nullptr;  // an entity item's class record

    bool is_loading = false;          // a load runs; a request for the item from within it fails
    c_item_t* bucket_prev = nullptr;  // the item's name bucket (last, beside a named item's hash)
    c_item_t* bucket_next = nullptr;

    c_item_t(const c_item_t&) = delete;
    c_item_t& operator=(const c_item_t&) = delete;

protected:
    explicit c_item_t(c_item_server_t* server) : server(server) {}
};

}  // namespace zelvo
