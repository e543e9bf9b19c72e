#include "zxcore/collections/vdatahash.h"

namespace zelvo {

namespace {

vdatalist_node_t* data_node_of(const vdatalist_node_t* entry)
{
    return static_cast<vdatalist_node_t*>(static_cast<const vhash_entry_t*>(entry->data())->value_node);
}

}  // namespace

vdatahash_t::~vdatahash_t()
{
    clear();
}

bool vdatahash_t::init_mm(size_t record_size, unsigned elements_per_chunk, bmem_manager_t* pool)
{
    return data_.init_mm(record_size, elements_per_chunk, pool);
}

void* vdatahash_t::put(const void* key, unsigned length)
{
    if (!data_.get_pool()) {
        const vdatalist_node_t* existing = find_entry(key, length);
        return existing ? data_node_of(existing)->data() : nullptr;
    }
    bool is_new = false;
    vdatalist_node_t* entry = find_or_insert_entry(key, length, &is_new);
    if (!entry) return nullptr;
    if (!is_new) return data_node_of(entry)->data();
    vdatalist_node_t* node = data_.append();
    if (!node) {
        remove_entry(entry);
        return nullptr;
    }
    entry_of(entry)->value_node = node;
    return node->data();
}

void* vdatahash_t::find(const void* key, unsigned length) const
{
    const vdatalist_node_t* entry = find_entry(key, length);
    return entry ? data_node_of(entry)->data() : nullptr;
}

bool vdatahash_t::remove_key(const void* key, unsigned length)
{
    vdatalist_node_t* entry = find_entry(key, length);
    if (!entry) return false;
    remove_entry(entry);
    return true;
}

void* vdatahash_t::entry2data(const vdatalist_node_t* entry)
{
    return entry ? data_node_of(entry)->data() : nullptr;
}

void vdatahash_t::remove_value(void* value_node)
{
    data_.remove_pos(static_cast<vdatalist_node_t*>(value_node));
}

}  // namespace zelvo
