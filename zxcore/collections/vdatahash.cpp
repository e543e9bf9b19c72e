/*
 * Stores records of a fixed size in the nodes of the base table, which does the hashing, searching
 * and removing. init_mm has to supply a pool before put can add keys.
 */
#include "zxcore/collections/vdatahash.h"

namespace zelvo {

vdatahash_t::~vdatahash_t()
{
    // Clears here rather than in the base destructor, where virtual calls would no longer reach
    // this class's remove_value.
    clear();
}

bool vdatahash_t::init_mm(size_t record_size, unsigned elements_per_chunk, bmem_manager_t* pool)
{
    if (!init_entries(record_size, elements_per_chunk, pool)) return false;
    has_pool_ = pool != nullptr;
    return true;
}

size_t vdatahash_t::node_size(size_t record_size)
{
    // Rounds up to pointer alignment: 13 bytes become 16 with 8-byte pointers.
    const size_t rounded = (record_size + alignof(void*) - 1) / alignof(void*) * alignof(void*);
    return sizeof(vdatalist_node_t) + sizeof(vhash_entry_t) + rounded;
}

void* vdatahash_t::put(const void* key, unsigned length)
{
    if (!has_pool_) return entry2data(find_entry(key, length));
    bool is_new = false;
    return entry2data(find_or_insert_entry(key, length, &is_new));
}

void* vdatahash_t::find(const void* key, unsigned length) const
{
    return entry2data(find_entry(key, length));
}

bool vdatahash_t::remove_key(const void* key, unsigned length)
{
    vdatalist_node_t* entry = find_entry(key, length);
    if (!entry) return false;
    remove_entry(entry);
    return true;
}

}  // namespace zelvo
