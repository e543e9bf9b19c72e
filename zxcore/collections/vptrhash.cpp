#include "zxcore/collections/vptrhash.h"

#include <cstring>
#include <new>

namespace zelvo {

namespace {

constexpr unsigned values_per_chunk = 4;

// The value-node pool shared by all pointer tables; never destroyed (see entry_pool).
bmem_manager_t& value_pool()
{
    alignas(bmem_manager_t) static unsigned char storage[sizeof(bmem_manager_t)];
    static bmem_manager_t* pool = ::new (static_cast<void*>(storage)) bmem_manager_t();
    return *pool;
}

vptrlist_node_t* value_node_of(const vdatalist_node_t* entry)
{
    return static_cast<vptrlist_node_t*>(static_cast<const vhash_entry_t*>(entry->data())->value_node);
}

}  // namespace

vptrhash_t::vptrhash_t()
{
    values_.init_mm(values_per_chunk, &value_pool());
}

vptrhash_t::~vptrhash_t()
{
    clear();
}

bool vptrhash_t::put(const void* key, unsigned length, void* value)
{
    if (vdatalist_node_t* existing = find_entry(key, length)) {
        value_node_of(existing)->value = value;
        return true;
    }
    vdatalist_node_t* entry = insert_entry(key, length);
    if (!entry) return false;
    vptrlist_node_t* node = values_.append(value);
    if (!node) {
        remove_entry(entry);
        return false;
    }
    entry_of(entry)->value_node = node;
    return true;
}

void* vptrhash_t::find(const void* key, unsigned length) const
{
    const vdatalist_node_t* entry = find_entry(key, length);
    return entry ? value_node_of(entry)->value : nullptr;
}

void* vptrhash_t::remove_key(const void* key, unsigned length)
{
    vdatalist_node_t* entry = find_entry(key, length);
    if (!entry) return nullptr;
    void* value = value_node_of(entry)->value;
    remove_entry(entry);
    return value;
}

vdatalist_node_t* vptrhash_t::find_entry_of(const void* value) const
{
    for (vdatalist_node_t* entry = get_first_entry(); entry; entry = entry->next) {
        if (value_node_of(entry)->value == value) return entry;
    }
    return nullptr;
}

bool vptrhash_t::remove_ptr(const void* value)
{
    vdatalist_node_t* entry = find_entry_of(value);
    if (!entry) return false;
    remove_entry(entry);
    return true;
}

bool vptrhash_t::ptr2key(const void* value, void* buffer, unsigned* length) const
{
    const vdatalist_node_t* entry = find_entry_of(value);
    if (!entry || !length) return false;
    const vhash_entry_t* record = entry_of(entry);
    const unsigned copied = record->key_length < *length ? record->key_length : *length;
    if (copied) std::memcpy(buffer, chunk_space_t::get_data(record->key), copied);
    *length = copied;
    return true;
}

void* vptrhash_t::entry2ptr(const vdatalist_node_t* entry)
{
    return entry ? value_node_of(entry)->value : nullptr;
}

void vptrhash_t::remove_value(void* value_node)
{
    values_.remove_pos(static_cast<vptrlist_node_t*>(value_node));
}

}  // namespace zelvo
