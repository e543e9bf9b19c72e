#include "zxcore/collections/vhash_base.h"

#include <cstring>
#include <new>

#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

constexpr unsigned bucket_counts[vhash_base_t::max_size_class + 1] = {
    17,    31,    61,    127,    257,    509,    1021,    2053,    4093,    8191,
    16381, 32771, 65537, 131071, 262147, 524287, 1048573, 2097143, 4194301,
};

// h % bucket_counts[c] as two multiplies: with m = 2^64 / d rounded up, the remainder of a
// 32-bit h by a 32-bit d is the high half of (m * h mod 2^64) * d.
constexpr uint64_t remainder_factor(unsigned d) { return ~uint64_t(0) / d + 1; }
constexpr uint64_t bucket_factors[vhash_base_t::max_size_class + 1] = {
    remainder_factor(17),      remainder_factor(31),      remainder_factor(61),      remainder_factor(127),
    remainder_factor(257),     remainder_factor(509),     remainder_factor(1021),    remainder_factor(2053),
    remainder_factor(4093),    remainder_factor(8191),    remainder_factor(16381),   remainder_factor(32771),
    remainder_factor(65537),   remainder_factor(131071),  remainder_factor(262147),  remainder_factor(524287),
    remainder_factor(1048573), remainder_factor(2097143), remainder_factor(4194301),
};

inline unsigned bucket_of(uint32_t hash, int size_class)
{
    const uint64_t low = bucket_factors[size_class] * hash;
    return static_cast<unsigned>((static_cast<unsigned __int128>(low) * bucket_counts[size_class]) >> 64);
}

// 64 entries of 64 bytes a pool chunk: one allocation serves many insertions.
constexpr unsigned entries_per_chunk = 64;
// A bucket holding this many entries makes the next new key grow the table.
constexpr unsigned bucket_run_limit = 4;
// From this bucket count on a table grows only once it also holds as many entries as
// buckets, so that the bucket array of a large table stays near the size of its entries.
constexpr int dense_size_class = 12;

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

namespace {

constexpr uint64_t mix_step = 0x9E3779B97F4A7C15ull;   // odd: every step is a full multiply
constexpr uint64_t mix_final = 0xD6E8FEB86659FD93ull;

// The 128-bit product of a and b with its halves folded together: every bit of either
// factor reaches the low bits, which the bucket modulo reads.
inline uint64_t multiply_fold(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline uint64_t load64(const unsigned char* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

inline uint64_t load32(const unsigned char* p)
{
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

// The last 1 to 7 bytes of a key of n bytes as one word. Overlapping reads are fine: the
// length is part of the hash already.
inline uint64_t short_tail(const unsigned char* p, unsigned n)
{
    if (n >= 4) return load32(p) | (load32(p + n - 4) << 32);
    return uint64_t(p[0]) | (uint64_t(p[n / 2]) << 8) | (uint64_t(p[n - 1]) << 16);
}

}  // namespace

uint32_t vhash_base_t::hash_key(const void* key, unsigned length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(key);
    // The length is the seed, so keys that differ only by trailing zero bytes differ.
    uint64_t h = multiply_fold(length ^ mix_final, mix_step);
    unsigned i = 0;
    for (; i + 8 <= length; i += 8) h = multiply_fold(h ^ load64(bytes + i), mix_step);
    if (i < length) {
        // The rest: the key's last 8 bytes (overlapping the word before), or a short key.
        const uint64_t tail = length >= 8 ? load64(bytes + length - 8) : short_tail(bytes, length);
        h = multiply_fold(h ^ tail, mix_step);
    }
    h = multiply_fold(h, mix_final);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

namespace {

// Whether the first length bytes (at most 20) of a and b agree, as a few word compares
// that may overlap, with no library call and no read past either's length.
inline bool same_head(const unsigned char* a, const unsigned char* b, unsigned length)
{
    if (length >= 8) {
        const uint64_t middle = length > 16 ? load64(a + 8) ^ load64(b + 8) : 0;
        return ((load64(a) ^ load64(b)) | middle | (load64(a + length - 8) ^ load64(b + length - 8))) == 0;
    }
    if (length >= 4) return ((load32(a) ^ load32(b)) | (load32(a + length - 4) ^ load32(b + length - 4))) == 0;
    return length == 0 || (a[0] == b[0] && a[length / 2] == b[length / 2] && a[length - 1] == b[length - 1]);
}

// Whether entry holds the key: hash and length agree, then the bytes, those of the head
// first and the rest (of a long key) in the key store.
inline bool holds(const vhash_entry_t* entry, const void* key, unsigned length, uint32_t hash)
{
    if (entry->hash != hash || entry->key_length != length) return false;
    constexpr unsigned head_size = vhash_entry_t::head_size;
    static_assert(head_size <= 24, "three words cover a head");
    if (length <= head_size) return same_head(entry->head, static_cast<const unsigned char*>(key), length);
    if (std::memcmp(entry->head, key, head_size) != 0) return false;
    const unsigned char* stored = static_cast<const unsigned char*>(chunk_space_t::get_data(entry->key));
    return std::memcmp(stored + head_size, static_cast<const unsigned char*>(key) + head_size, length - head_size) == 0;
}

}  // namespace

vdatalist_node_t* vhash_base_t::find_entry(const void* key, unsigned length) const
{
    if (!buckets_) return nullptr;
    const uint32_t hash = hash_key(key, length);
    const unsigned bucket = bucket_of(hash, size_class_);
    for (vdatalist_node_t* node = buckets_[bucket]; node; node = node->next) {
        const vhash_entry_t* entry = entry_of(node);
        if (entry->bucket != bucket) break;
        if (holds(entry, key, length, hash)) return node;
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
        entry->bucket = bucket_of(entry->hash, size_class);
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

vdatalist_node_t* vhash_base_t::find_or_insert_entry(const void* key, unsigned length, bool* is_new)
{
    *is_new = false;
    if (!buckets_ && !grow()) return nullptr;
    const uint32_t hash = hash_key(key, length);
    unsigned bucket = bucket_of(hash, size_class_);
    unsigned run = 0;
    for (vdatalist_node_t* node = buckets_[bucket]; node; node = node->next, ++run) {
        const vhash_entry_t* entry = entry_of(node);
        if (entry->bucket != bucket) break;
        if (holds(entry, key, length, hash)) return node;
    }
    // A failed growth leaves the buckets as they were; the key goes into the longer run.
    const bool is_crowded = size_class_ < dense_size_class || entries_.get_count() >= bucket_counts[size_class_];
    if (run >= bucket_run_limit && is_crowded && grow()) bucket = bucket_of(hash, size_class_);
    vdatalist_node_t* node = insert_hashed(key, length, hash, bucket);
    *is_new = node != nullptr;
    return node;
}

vdatalist_node_t* vhash_base_t::insert_hashed(const void* key, unsigned length, uint32_t hash, unsigned bucket)
{
    // A long key goes into the key store, which starts with room for a few keys and doubles
    // ahead of need, so that a growing table copies each key a few times at most; when that
    // cannot be had, insert tries its own smaller step.
    chunk_space_t::handle_t key_handle = nullptr;
    if (length > vhash_entry_t::head_size) {
        constexpr size_t first_key_store = 64;
        const size_t stored = (size_t(length) + 3) & ~size_t(3);
        if (keys_.get_free_bytes() < stored) {
            const size_t wanted = (keys_.get_buffer_size() - keys_.get_free_bytes() + stored) * 2;
            keys_.reserve(wanted < first_key_store ? first_key_store : wanted);
        }
        key_handle = keys_.insert(key, length);
        if (!key_handle) return nullptr;
    }
    vdatalist_node_t* node = entries_.insert(buckets_[bucket]);
    if (!node) {
        if (key_handle) keys_.remove(key_handle);
        return nullptr;
    }
    buckets_[bucket] = node;
    vhash_entry_t* entry = entry_of(node);
    entry->key = key_handle;
    entry->key_length = length;
    entry->bucket = bucket;
    entry->value_node = nullptr;
    entry->hash = hash;
    const unsigned in_head = length < vhash_entry_t::head_size ? length : vhash_entry_t::head_size;
    std::memset(entry->head, 0, vhash_entry_t::head_size);
    if (in_head) std::memcpy(entry->head, key, in_head);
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
    if (entry->key) keys_.remove(entry->key);
    entries_.remove_pos(node);
}

void vhash_base_t::clear()
{
    if (buckets_) std::memset(static_cast<void*>(buckets_), 0, sizeof(vdatalist_node_t*) * bucket_counts[size_class_]);
    for (vdatalist_node_t* node = entries_.get_head(); node; node = node->next) {
        vhash_entry_t* entry = entry_of(node);
        if (entry->value_node) remove_value(entry->value_node);
    }
    entries_.remove_all();
    keys_.remove_all();
}

bool vhash_base_t::entry2key(const vdatalist_node_t* node, void* buffer, unsigned* length)
{
    if (!node || !length) return false;
    const vhash_entry_t* entry = entry_of(node);
    if (*length < entry->key_length) return false;
    if (entry->key_length) std::memcpy(buffer, entry->get_key(), entry->key_length);
    *length = entry->key_length;
    return true;
}

}  // namespace zelvo
