// The byte-keyed hash table of inline records (see vhash_base.h for the table itself).
#pragma once

#include "zxcore/collections/vdatalist.h"
#include "zxcore/collections/vhash_base.h"

namespace zelvo {

// Maps byte-string keys to records of one size. Each record lies in its entry's node, right
// after the entry, so that a find reaches it without another load; the nodes come from a
// pool that the owner provides through init_mm before the first put. The table owns its
// entries, the copies of the keys and the records; a record stays at its address until its
// key is removed. Records are not initialised by the table.
class vdatahash_t : public vhash_base_t {
public:
    vdatahash_t() = default;
    ~vdatahash_t() override;

    // Gives the entries their record size and pool (whose nodes are node_size(record_size)
    // bytes); false as vdatalist_t::init_mm.
    bool init_mm(size_t record_size, unsigned elements_per_chunk, bmem_manager_t* pool);
    // The bytes of a node that carries a record of record_size bytes.
    static size_t node_size(size_t record_size);

    // The record of the key: the existing one, or a new uninitialised record. Null, with the
    // table unchanged, when memory runs out or the table has no pool.
    void* put(const void* key, unsigned length);
    // The record of the key, or null.
    void* find(const void* key, unsigned length) const;
    // Removes the key and its record; false when it was not there.
    bool remove_key(const void* key, unsigned length);
    // The record of an entry (null for null).
    static void* entry2data(const vdatalist_node_t* entry)
    {
        return entry ? static_cast<void*>(entry_of(entry) + 1) : nullptr;
    }

    // A record needs no freeing of its own: it goes with its entry's node.
    void remove_value(void*) override {}

private:
    bool has_pool_ = false;
};

}  // namespace zelvo
