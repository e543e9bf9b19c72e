// The memory manager's pools and their blocks.
//
// A pool is one large span of memory cut into a chain of blocks. Each block begins with a
// header of four pointer-sized fields (previous block, next block, data size with the used
// bit, owner) and its data follows the header. Data sizes are multiples of MM_BLOCK_ALIGN
// and at least MM_MIN_BLOCK, so that every object placed in a block is suitably aligned and
// a free block can hold the three links of the free-block index, which begin at the
// owner field.
//
// The free blocks of all pools are kept in one index: a list ordered by size, largest
// first, in which blocks of equal size hang as a chain off the first of their size. A
// table of size classes points at the first block of each class, so that a search or an
// insertion walks only the blocks of one class. Sizes below 256 bytes have a class each,
// whose blocks are taken and returned with no walk at all.
//
// Allocation is best fit. A block whose rest could hold a header and a minimum block is
// split: an owned block (item data) takes the front part, an anonymous one the back part,
// which keeps anonymous blocks at the high end of free space and the movable item data at
// the low end. Freeing merges with free neighbours. Compaction moves the data of movable
// owned blocks down into free space, asking a listener which owners may move and telling
// it about every move.
//
// With AddressSanitizer, free space beyond the index links is poisoned, so overruns of a
// block's data are caught as with the C runtime's heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

class c_item_t;

constexpr size_t MM_BLOCK_ALIGN = 16;  // data sizes and addresses are multiples of this
constexpr size_t MM_MIN_BLOCK = 16;    // the smallest data size
constexpr unsigned MM_MAX_POOLS = 16;

// The header in front of every block.
struct mm_block_t {
    static constexpr size_t USED_BIT = 1;

    mm_block_t* prev;  // null for the first block of a pool
    mm_block_t* next;  // null for the last
    size_t size_used;  // data size in bytes; USED_BIT set while in use
    c_item_t* owner;   // a used block's item (null: anonymous); a free block's links start here

    size_t size() const { return size_used & ~USED_BIT; }
    bool is_used() const { return (size_used & USED_BIT) != 0; }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(this) + sizeof(mm_block_t); }
    unsigned char* end() { return data() + size(); }
    static mm_block_t* of_data(void* data)
    {
        return reinterpret_cast<mm_block_t*>(static_cast<unsigned char*>(data) - sizeof(mm_block_t));
    }
};

static_assert(sizeof(mm_block_t) % MM_BLOCK_ALIGN == 0, "block data must stay aligned");

// The data size of a block that serves size bytes: rounded up to MM_BLOCK_ALIGN, at least
// MM_MIN_BLOCK; 0 when size is too large to be served at all.
inline size_t mm_block_size(size_t size)
{
    if (size > SIZE_MAX - MM_BLOCK_ALIGN - sizeof(mm_block_t)) return 0;
    const size_t rounded = (size + MM_BLOCK_ALIGN - 1) & ~(MM_BLOCK_ALIGN - 1);
    return rounded < MM_MIN_BLOCK ? MM_MIN_BLOCK : rounded;
}

// One registered pool.
struct mm_pool_t {
    void* memory = nullptr;          // as given to add_pool
    unsigned char* start = nullptr;  // the first header (memory aligned up)
    size_t size = 0;                 // bytes from start, a multiple of MM_BLOCK_ALIGN
    mm_block_t* first() const { return reinterpret_cast<mm_block_t*>(start); }
    bool contains(const void* address) const
    {
        return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(start) < size;
    }
};

// Told by compaction which owned blocks may move, and about every move.
class mm_move_listener_t {
public:
    virtual ~mm_move_listener_t() = default;
    virtual bool is_movable(c_item_t* owner) = 0;
    // Around copying the data from old_data to new_data; after_move also gets the block's
    // new data address to record.
    virtual void before_move(c_item_t* owner, void* old_data, void* new_data) = 0;
    virtual void after_move(c_item_t* owner, void* old_data, void* new_data) = 0;
};

// The pools and the free-block index. Owned by the memory manager; knows nothing of items
// beyond the owner pointer of a block.
class mm_heap_t {
public:
    mm_heap_t();
    // Forgets the pools (their memory stays the caller's).
    ~mm_heap_t();

    // Makes memory (size bytes, the caller's until remove_pool) one pool of a single free
    // block; the start is aligned up and the size rounded down to MM_BLOCK_ALIGN. False
    // when the list is full or the span cannot hold a minimum block.
    bool add_pool(void* memory, size_t size);
    // Takes the pool of memory out, used blocks and all; false when it is not registered.
    bool remove_pool(void* memory);
    unsigned get_pool_count() const { return pool_count_; }
    const mm_pool_t& get_pool(unsigned index) const { return pools_[index]; }
    // The pool holding the address, or null.
    const mm_pool_t* find_pool(const void* address) const;

    // A used block of mm_block_size(size) data bytes for owner (null: anonymous), or null
    // when no free block is large enough. No eviction happens here.
    void* allocate(size_t size, c_item_t* owner);
    // Returns the block whose data is data, merging it with its free neighbours.
    void free(void* data);
    // Whether data is the data address of a used block of a pool.
    bool is_used_block(const void* data) const;
    // Frees data as free does when it is the data address of a used block of a pool (as
    // is_used_block tells), reading each header once for both; false, with nothing
    // changed, for any other address.
    bool free_used(void* data);

    bool is_index_empty() const { return index_head_ == nullptr; }
    // The data size of the largest free block; 0 when there is none.
    size_t get_largest_free() const { return index_head_ ? index_head_->size() : 0; }

    // Moves movable owned data towards the start of each pool until a free block of at
    // least wanted bytes exists; true when one does. SIZE_MAX compacts everything.
    bool compact(size_t wanted, mm_move_listener_t& listener);

    // Walks every pool's chain; logs "[mem] memory pool corrupted!" for a chain whose links
    // disagree (and stops there), otherwise compares the data sizes plus the headers with
    // the pool size and logs "[mem] integrity check passed!" or the failure. True when every
    // pool passed.
    bool check() const;

    mm_heap_t(const mm_heap_t&) = delete;
    mm_heap_t& operator=(const mm_heap_t&) = delete;

private:
    static constexpr unsigned CLASS_COUNT = 8 + 58 * 8;
    static constexpr unsigned ONE_SIZE_CLASSES = 16;  // the classes below hold a single size each
    static constexpr unsigned CLASS_WORDS = (CLASS_COUNT + 63) / 64;

    struct links_t;
    static links_t& links(mm_block_t* block);
    static unsigned size_class(size_t size);
    const mm_pool_t* pool_of(const void* address) const;
    mm_block_t* used_block_of(const void* data) const;

    void index_insert(mm_block_t* block);
    mm_block_t* index_take_exact(unsigned size_class_index);
    void hang_off(mm_block_t* head, mm_block_t* block);
    void insert_one_size(mm_block_t* block, unsigned size_class_index);
    void* allocate_small(size_t wanted, unsigned size_class_index, c_item_t* owner);
    void* allocate_fitting(size_t wanted, c_item_t* owner);
    mm_block_t* split_small(mm_block_t* block, size_t wanted, c_item_t* owner);
    void release(mm_block_t* block);
    void index_remove(mm_block_t* block);
    mm_block_t* index_best_fit(size_t size) const;
    mm_block_t* class_head_below(unsigned size_class_index) const;
    void set_class_head(unsigned size_class_index, mm_block_t* block);
    mm_block_t* or_sink(mm_block_t* block);

    mm_block_t* make_free(mm_block_t* block);
    mm_block_t* split_off(mm_block_t* block, size_t front_size);
    mm_block_t* slide_down(mm_block_t* block, mm_move_listener_t& listener);
    mm_block_t* move_into(mm_block_t* block, mm_block_t* target, mm_move_listener_t& listener, mm_block_t** rest);
    void move_data(mm_block_t* from, mm_block_t* to, mm_move_listener_t& listener);
    bool check_pool(const mm_pool_t& pool) const;

    mm_pool_t pools_[MM_MAX_POOLS];
    unsigned pool_count_ = 0;
    mm_block_t* index_head_ = nullptr;      // the largest free block
    mm_block_t* index_tail_ = nullptr;      // the smallest distinct size
    mm_block_t* class_heads_[CLASS_COUNT];  // the largest free block of each size class
    uint64_t class_bits_[CLASS_WORDS];      // which classes have blocks
    // Stands in for a missing block in link updates that need no branch; never read.
    alignas(mm_block_t) unsigned char sink_[sizeof(mm_block_t) + 3 * sizeof(void*)];
};

}  // namespace zelvo
