/*
 * Keeps a plain pointer in the value field of each hash entry and leaves hashing, growth and key
 * storage to the base table. Access by key goes through the base's bucket lookup, while access by
 * pointer walks the whole entry list, so its cost grows with the table. A stored null reads back
 * the same as a missing key.
 */
#include "zxcore/collections/vptrhash.h"

#include <cstring>

namespace zelvo {

namespace {

void* value_of(const vdatalist_node_t* entry)
{
    return static_cast<const vhash_entry_t*>(entry->data())->value_node;
}

}  // namespace

vptrhash_t::vptrhash_t() = default;

vptrhash_t::~vptrhash_t()
{
    // Must run here: clear may call the virtual remove_value, which the base leaves pure.
    clear();
}

bool vptrhash_t::put(const void* key, unsigned length, void* value)
{
    bool is_new = false;
    vdatalist_node_t* entry = find_or_insert_entry(key, length, &is_new);
    if (!entry) return false;
    entry_of(entry)->value_node = value;
    return true;
}

void* vptrhash_t::find(const void* key, unsigned length) const
{
    const vdatalist_node_t* entry = find_entry(key, length);
    return entry ? value_of(entry) : nullptr;
}

void* vptrhash_t::remove_key(const void* key, unsigned length)
{
    vdatalist_node_t* entry = find_entry(key, length);
    if (!entry) return nullptr;
    // Read before the removal, which gives the entry's node back to the pool.
    void* value = value_of(entry);
    remove_entry(entry);
    return value;
}

vdatalist_node_t* vptrhash_t::find_entry_of(const void* value) const
{
    for (vdatalist_node_t* entry = get_first_entry(); entry; entry = entry->next) {
        if (value_of(entry) == value) return entry;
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
    // A 10-byte key with room for 4 yields 4 bytes and a length of 4, so the result doesn't show
    // that the key was cut.
    const unsigned copied = record->key_length < *length ? record->key_length : *length;
    if (copied) std::memcpy(buffer, record->get_key(), copied);
    *length = copied;
    return true;
}

void* vptrhash_t::entry2ptr(const vdatalist_node_t* entry)
{
    return entry ? value_of(entry) : nullptr;
}

void vptrhash_t::remove_value(void*) {}

}  // namespace zelvo
