// The byte-keyed hash table of pointers (see vhash_base.h for the table itself).
#pragma once

#include "zxcore/collections/vhash_base.h"

namespace zelvo {

// Maps byte-string keys to pointers. The table owns its entries and copies of the keys,
// not what the pointers point at.
class vptrhash_t : public vhash_base_t {
public:
    vptrhash_t();
    ~vptrhash_t() override;

    // Stores value under the key; an existing key has its pointer replaced. False, with the
    // table unchanged, when memory runs out.
    bool put(const void* key, unsigned length, void* value);
    // The pointer stored under the key, or null.
    void* find(const void* key, unsigned length) const;
    // Removes the key; the pointer it held, or null when it was not there.
    void* remove_key(const void* key, unsigned length);
    // Removes the first entry (in entry order) that holds value; false when none does.
    bool remove_ptr(const void* value);
    // Copies the key of the first entry that holds value into buffer, at most *length bytes
    // (a longer key is cut), and sets *length to the bytes copied; false when no entry holds
    // value.
    bool ptr2key(const void* value, void* buffer, unsigned* length) const;
    // The pointer of an entry.
    static void* entry2ptr(const vdatalist_node_t* entry);

    // The pointer lives in the entry itself: nothing to give back.
    void remove_value(void* value_node) override;

private:
    vdatalist_node_t* find_entry_of(const void* value) const;
};

}  // namespace zelvo
