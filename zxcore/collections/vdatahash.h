// The byte-keyed hash table of inline records (see vhash_base.h for the table itself).
#pragma once

#include "zxcore/collections/vdatalist.h"
#include "zxcore/collections/vhash_base.h"

namespace zelvo {

// Maps byte-string keys to records of one size, kept in a data list over a pool that the
// owner provides through init_mm before the first put. The table owns its entries, the
// copies of the keys and the records; a record stays at its address until its key is
// removed. Records are not initialised by the table.
class vdatahash_t : public vhash_base_t {
public:
    vdatahash_t() = default;
    ~vdatahash_t() override;

    // Gives the data list its record size and pool; false as vdatalist_t::init_mm.
    bool init_mm(size_t record_size, unsigned elements_per_chunk, bmem_manager_t* pool);

    // The record of the key: the existing one, or a new uninitialised record. Null, with the
    // table unchanged, when memory runs out or the table has no pool.
    void* put(const void* key, unsigned length);
    // The record of the key, or null.
    void* find(const void* key, unsigned length) const;
    // Removes the key and its record; false when it was not there.
    bool remove_key(const void* key, unsigned length);
    // The record of an entry.
    static void* entry2data(const vdatalist_node_t* entry);

    void remove_value(void* value_node) override;

private:
    vdatalist_t data_;
};

}  // namespace zelvo
