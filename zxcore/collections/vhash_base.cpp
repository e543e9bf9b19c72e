#include "zxcore/collections/vhash_base.h"

#include <cstring>
#include <new>

#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

constexpr unsigned bucket_counts[vhash_base_t::max_size_class + 1] = {
    17, 31, 61, 127, 257, 509, 1021, 2053, 4093, 8191, 16381, 32771, 65537,
};

constexpr unsigned entries_per_chunk = 4;
// A bucket holding this many entries makes the next new key grow the table.
constexpr unsigned bucket_run_limit = 4;

// The entry-node pool shared by all hash tables; never destroyed, so that tables destroyed
// during exit still have it.
bmem_manager_t& entry_pool()
{
    alignas(bmem_manager_t) static unsigned char storage[sizeof(bmem_manager_t)];
    static bmem_manager_t* pool = ::new (static_cast<void*>(storage)) bmem_manager_t();
    return *pool;
}

}  // namespace

vhash_base_t::vhash_base_t()
{
    entries_.init_mm(sizeof(vhash_entry_t), entries_per_chunk, &entry_pool());
}

vhash_base_t::~vhash_base_t()
{
    zx_free_vector(buckets_);
    buckets_ = nullptr;
}

unsigned vhash_base_t::bucket_count_of(int size_class)
{
    if (size_class < 0 || size_class > max_size_class) return 0;
    return bucket_counts[size_class];
}

unsigned vhash_base_t::get_bucket_count() const
{
    return buckets_ ? bucket_counts[size_class_] : 0;
}

uint32_t vhash_base_t::hash_key(const void* key, unsigned length)
{
    const signed char* bytes = static_cast<const signed char*>(key);
    uint32_t h = 0;
    for (unsigned i = 0; i < length; ++i) h = h * 2 + static_cast<uint32_t>(static_cast<int32_t>(bytes[i]));
    return h;
}

vdatalist_node_t* vhash_base_t::find_entry(const void* key, unsigned length) const
{
    if (!buckets_) return nullptr;
    const unsigned bucket = hash_key(key, length) % bucket_counts[size_class_];
    for (vdatalist_node_t* node = buckets_[bucket]; node; node = node->next) {
        const vhash_entry_t* entry = entry_of(node);
        if (entry->bucket != bucket) break;
        if (entry->key_length == length &&
            (length == 0 || std::memcmp(chunk_space_t::get_data(entry->key), key, length) == 0)) {
            return node;
        }
    }
    return nullptr;
}

bool vhash_base_t::grow()
{
    if (size_class_ >= max_size_class) return false;
    const int size_class = size_class_ + 1;
    const unsigned count = bucket_counts[size_class];
    // The new array comes first: when it cannot be had the table keeps its buckets.
    vdatalist_node_t** buckets = static_cast<vdatalist_node_t**>(zx_alloc_vector(sizeof(vdatalist_node_t*) * count));
    if (!buckets) return false;
    std::memset(static_cast<void*>(buckets), 0, sizeof(vdatalist_node_t*) * count);
    zx_free_vector(buckets_);
    buckets_ = buckets;
    size_class_ = size_class;
    for (vdatalist_node_t* node = entries_.get_head(); node;) {
        vdatalist_node_t* next = node->next;
        vhash_entry_t* entry = entry_of(node);
        entry->bucket = hash_key(chunk_space_t::get_data(entry->key), entry->key_length) % count;
        vdatalist_node_t* first = buckets_[entry->bucket];
        if (first) {
            entries_.tremove_pos(node);
            entries_.tinsert(first, node);
        }
        buckets_[entry->bucket] = node;
        node = next;
    }
    return true;
}

vdatalist_node_t* vhash_base_t::insert_entry(const void* key, unsigned length)
{
    if (!buckets_ && !grow()) return nullptr;
    unsigned bucket = hash_key(key, length) % bucket_counts[size_class_];
    unsigned run = 0;
    for (vdatalist_node_t* node = buckets_[bucket]; node && run < bucket_run_limit; node = node->next) {
        if (entry_of(node)->bucket != bucket) break;
        ++run;
    }
    // A failed growth leaves the buckets as they were; the key goes into the longer run.
    if (run >= bucket_run_limit && grow()) bucket = hash_key(key, length) % bucket_counts[size_class_];

    chunk_space_t::handle_t key_handle = keys_.insert(key, length);
    if (!key_handle) return nullptr;
    vdatalist_node_t* node = entries_.insert(buckets_[bucket]);
    if (!node) {
        keys_.remove(key_handle);
        return nullptr;
    }
    buckets_[bucket] = node;
    vhash_entry_t* entry = entry_of(node);
    entry->key = key_handle;
    entry->key_length = length;
    entry->bucket = bucket;
    entry->value_node = nullptr;
    return node;
}

void vhash_base_t::unlink_from_bucket(vdatalist_node_t* node)
{
    const vhash_entry_t* entry = entry_of(node);
    if (buckets_[entry->bucket] != node) return;
    vdatalist_node_t* next = node->next;
    buckets_[entry->bucket] = next && entry_of(next)->bucket == entry->bucket ? next : nullptr;
}

void vhash_base_t::remove_entry(vdatalist_node_t* node)
{
    unlink_from_bucket(node);
    vhash_entry_t* entry = entry_of(node);
    if (entry->value_node) remove_value(entry->value_node);
    keys_.remove(entry->key);
    entries_.remove_pos(node);
}

void vhash_base_t::clear()
{
    if (buckets_) std::memset(static_cast<void*>(buckets_), 0, sizeof(vdatalist_node_t*) * bucket_counts[size_class_]);
    while (vdatalist_node_t* node = entries_.get_head()) remove_entry(node);
}

bool vhash_base_t::entry2key(const vdatalist_node_t* node, void* buffer, unsigned* length)
{
    if (!node || !length) return false;
    const vhash_entry_t* entry = entry_of(node);
    if (*length < entry->key_length) return false;
    if (entry->key_length) std::memcpy(buffer, chunk_space_t::get_data(entry->key), entry->key_length);
    *length = entry->key_length;
    return true;
}

}  // namespace zelvo
