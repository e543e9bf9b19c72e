// The byte-keyed hash table family.
//
// `vhash_base_t` maps byte-string keys to values kept by its derived classes: `vptrhash_t`
// stores pointers, `vdatahash_t` inline records. Every entry is a node of one entry list,
// and the entries of one bucket lie next to each other in that list, so a lookup walks a
// short contiguous run and iteration (from get_first_entry along the next links) needs no
// bucket scan. Each entry keeps the key's hash and its first bytes, so that a find compares
// inside the entry and growing never hashes a key again; a key of up to
// vhash_entry_t::head_size bytes lives in its entry alone, a longer one also whole in a
// chunk space of the table's own, which a find reads only for the rest of the key. Entry
// nodes come from a pool shared by all tables (`vdatahash_t`: from its owner's pool, each
// node carrying its record after the entry), so inserting does not allocate per node.
//
// The bucket count runs through 19 prime sizes (17 to 4194301, about doubling each time);
// the table grows to the next one when a new key lands in a bucket that already holds 4
// entries and, from 65537 buckets on, the table holds at least as many entries as
// buckets. The bucket of a key is its hash (hash_key) modulo the bucket count. The hash
// reads the key 8 bytes at a time, each step a 64-bit multiply whose two halves are folded
// together, so that keys differing only in a few digits (numbered names and paths) spread
// over the buckets. No stored file, message or listing holds a hash value or an order
// made from one: the function may change between versions.
//
// An entry handle stays valid until its entry is removed.
#pragma once

#include <cstdint>

#include "zxcore/collections/chunk_space.h"
#include "zxcore/collections/vdatalist.h"

namespace zelvo {

// The record of an entry-list node; with the node's links it fills 64 bytes (a node of
// vdatahash_t has its record after these 64).
struct vhash_entry_t {
    static constexpr unsigned head_size = 20;

    chunk_space_t::handle_t key;     // a long key's bytes in the table's key store; null
                                     // for a key that head holds whole
    unsigned key_length;             // bytes
    unsigned bucket;                 // index into the bucket array
    void* value_node;                // the derived class's value: the pointer itself
                                     // (vptrhash_t); null for vdatahash_t, whose record
                                     // follows the entry in its node
    uint32_t hash;                   // hash_key of the key
    unsigned char head[head_size];   // the key's first bytes, zero beyond its end

    // The key's bytes: the head's or the key store's.
    const void* get_key() const { return key_length <= head_size ? head : chunk_space_t::get_data(key); }
};

static_assert(sizeof(vdatalist_node_t) + sizeof(vhash_entry_t) == 64, "an entry node fills one cache line");

// The common part of the hash tables; see vptrhash.h and vdatahash.h. Not copyable.
class vhash_base_t {
public:
    static constexpr int max_size_class = 18;

    // Derived classes empty the table before this runs; it frees the bucket array.
    virtual ~vhash_base_t();
    // Gives the value of an entry (its node in the derived class's list) back.
    virtual void remove_value(void* value_node) = 0;

    // Removes every entry; the bucket array and the size class stay.
    void clear();

    // Copies the key of entry into buffer and sets *length to the key's length; false, with
    // *length unchanged, when *length is smaller than the key.
    static bool entry2key(const vdatalist_node_t* entry, void* buffer, unsigned* length);

    // The first entry; the next ones follow along the nodes' next links. Null when empty.
    vdatalist_node_t* get_first_entry() const { return entries_.get_head(); }
    unsigned get_count() const { return entries_.get_count(); }
    // -1 before the first insertion, else 0 to max_size_class.
    int get_size_class() const { return size_class_; }
    // The bucket count of the current size class; 0 before the first insertion.
    unsigned get_bucket_count() const;

    // The bucket count of a size class (0 to max_size_class).
    static unsigned bucket_count_of(int size_class);
    // The hash of a key, before the modulo: the length, then each 8-byte word and the
    // remaining bytes mixed in by multiply-fold steps, and a final step.
    static uint32_t hash_key(const void* key, unsigned length);

    vhash_base_t(const vhash_base_t&) = delete;
    vhash_base_t& operator=(const vhash_base_t&) = delete;

protected:
    vhash_base_t();

    static vhash_entry_t* entry_of(const vdatalist_node_t* node)
    {
        return static_cast<vhash_entry_t*>(const_cast<vdatalist_node_t*>(node)->data());
    }

    // The entry of key, or null.
    vdatalist_node_t* find_entry(const void* key, unsigned length) const;
    // The entry of key: the existing one (*is_new false), or a new one with a null value
    // node (*is_new true); null (table unchanged) when memory runs out.
    vdatalist_node_t* find_or_insert_entry(const void* key, unsigned length, bool* is_new);
    // Moves the entry list to pool, with record_size bytes after each entry; false as
    // vdatalist_t::init_mm. Only while the table is empty.
    bool init_entries(size_t record_size, unsigned elements_per_chunk, bmem_manager_t* pool)
    {
        return entries_.init_mm(sizeof(vhash_entry_t) + record_size, elements_per_chunk, pool);
    }
    // Removes the entry with its key and, once it has one, its value.
    void remove_entry(vdatalist_node_t* entry);

private:
    bool grow();
    vdatalist_node_t* insert_hashed(const void* key, unsigned length, uint32_t hash, unsigned bucket);
    void unlink_from_bucket(vdatalist_node_t* entry);

    vdatalist_t entries_;
    int size_class_ = -1;
    chunk_space_t keys_;
    vdatalist_node_t** buckets_ = nullptr;   // the first entry of each bucket
};

}  // namespace zelvo
