#include "host/mm_blocks.h"

#include <sanitizer/asan_interface.h>

#include <cstring>

#include "zxcore/log/message.h"

namespace zelvo {

// The index links of a free block, in the space from its owner field on (read and written
// only as links while the block is free).
struct __attribute__((may_alias)) mm_heap_t::links_t {
    mm_block_t* larger;   // the previous (larger) size, or the previous block of a chain
    mm_block_t* smaller;  // the next smaller size; null in a chain
    mm_block_t* same;     // the next block of the same size
};

namespace {

constexpr size_t HEADER = sizeof(mm_block_t);
constexpr size_t LINKS_IN_DATA = 3 * sizeof(void*) - sizeof(c_item_t*);  // link bytes past the header
constexpr size_t SPLIT_REST = HEADER + MM_MIN_BLOCK;                     // what a split-off block needs

static_assert(LINKS_IN_DATA <= MM_MIN_BLOCK, "a free block must hold the index links");

// Free space beyond the links is poisoned; headers and links never are.
void poison_free_data(mm_block_t* block)
{
    if (block->size() > LINKS_IN_DATA)
        ASAN_POISON_MEMORY_REGION(block->data() + LINKS_IN_DATA, block->size() - LINKS_IN_DATA);
}

void unpoison(void* address, size_t size)
{
    ASAN_UNPOISON_MEMORY_REGION(address, size);
}

// A header written into space that may be poisoned free data.
mm_block_t* place_header(unsigned char* at)
{
    unpoison(at, HEADER + LINKS_IN_DATA);
    return reinterpret_cast<mm_block_t*>(at);
}

bool is_free(const mm_block_t* block)
{
    return block && !block->is_used();
}

// a when is_a, else b, always as a conditional move: for choices that follow the data,
// where the compiler's conditional jump would be mispredicted about every other time.
template <class T>
T select(bool is_a, T a, T b)
{
    static_assert(sizeof(T) == sizeof(uintptr_t));
#if defined(__x86_64__)
    asm("test %1, %1\n\tcmovne %2, %0" : "+r"(b) : "r"(is_a), "r"(a) : "cc");
    return b;
#else
    return is_a ? a : b;
#endif
}

}  // namespace

// The index helpers are inline: the library is built position-independent, and only
// inline functions are then merged into their callers.

mm_heap_t::mm_heap_t()
{
    std::memset(class_heads_, 0, sizeof class_heads_);
    std::memset(class_bits_, 0, sizeof class_bits_);
    std::memset(sink_, 0, sizeof sink_);
}

mm_heap_t::~mm_heap_t()
{
    while (pool_count_) remove_pool(pools_[pool_count_ - 1].memory);
}

inline mm_heap_t::links_t& mm_heap_t::links(mm_block_t* block)
{
    return *reinterpret_cast<links_t*>(&block->owner);
}

// Eight classes a power of two; sizes below 256 bytes have a class each. From 8 units on,
// the class is 8 for every power of two above 8 plus the top four bits of the units; below
// 8 units the same formula with no shift gives the units themselves, so no branch is needed.
inline unsigned mm_heap_t::size_class(size_t size)
{
    const size_t units = size / MM_BLOCK_ALIGN;
    const unsigned top = 63u - unsigned(__builtin_clzll(units | 1));
    const unsigned shift = top > 3u ? top - 3u : 0u;
    return shift * 8u + unsigned(units >> shift);
}

inline void mm_heap_t::set_class_head(unsigned c, mm_block_t* block)
{
    class_heads_[c] = block;
    const uint64_t bit = uint64_t(1) << (c % 64);
    class_bits_[c / 64] = (class_bits_[c / 64] & ~bit) | (block ? bit : 0);
}

// The block whose links a conditional link update writes: the block, or the sink when
// there is none, so that the update needs no branch.
inline mm_block_t* mm_heap_t::or_sink(mm_block_t* block)
{
    return block ? block : reinterpret_cast<mm_block_t*>(sink_);
}

// The head of the largest non-empty class below c, or null.
inline mm_block_t* mm_heap_t::class_head_below(unsigned c) const
{
    int word = int(c / 64);
    uint64_t bits = class_bits_[word] & ((uint64_t(1) << (c % 64)) - 1);
    while (!bits) {
        if (--word < 0) return nullptr;
        bits = class_bits_[word];
    }
    return class_heads_[unsigned(word) * 64u + 63u - unsigned(__builtin_clzll(bits))];
}

// The block goes first into the chain of equal blocks hanging off head.
inline void mm_heap_t::hang_off(mm_block_t* head, mm_block_t* block)
{
    links_t& first = links(head);
    links_t& l = links(block);
    mm_block_t* const second = first.same;
    l.larger = head;
    l.smaller = nullptr;
    l.same = second;
    links(or_sink(second)).larger = block;
    first.same = block;
}

// index_insert for a class of one size, as one straight path for both cases (whether the
// class has blocks already follows the data, so a jump on it is often mispredicted): with
// blocks, the new one hangs off the head; without, it becomes the head between the nearest
// larger and smaller blocks.
inline void mm_heap_t::insert_one_size(mm_block_t* block, unsigned c)
{
    mm_block_t* const head = class_heads_[c];
    const bool has_head = head != nullptr;
    links_t& first = links(or_sink(head));
    mm_block_t* const any_second = first.same;  // read from the sink when there is no head
    mm_block_t* const second = select<mm_block_t*>(has_head, any_second, nullptr);
    mm_block_t* const below = class_head_below(c);
    mm_block_t* const above = below ? links(below).larger : index_tail_;
    links_t& l = links(block);
    l.larger = select(has_head, head, above);
    l.smaller = select<mm_block_t*>(has_head, nullptr, below);
    l.same = second;
    *select(has_head, &links(or_sink(second)).larger, below ? &links(below).larger : &index_tail_) = block;
    *select(has_head, &first.same, above ? &links(above).smaller : &index_head_) = block;
    class_heads_[c] = select(has_head, head, block);
    class_bits_[c / 64] |= uint64_t(1) << (c % 64);
}

// A class of one size has only blocks of that size: a new block hangs off its head.
inline void mm_heap_t::index_insert(mm_block_t* block)
{
    const size_t size = block->size();
    const unsigned c = size_class(size);
    links_t& l = links(block);
    mm_block_t* before = nullptr;  // the larger neighbour of the new place
    mm_block_t* after = nullptr;   // the smaller neighbour
    if (mm_block_t* head = class_heads_[c]) {
        if (c < ONE_SIZE_CLASSES) {
            hang_off(head, block);
            return;
        }
        before = links(head).larger;
        after = head;
        while (after && after->size() > size && size_class(after->size()) == c) {
            before = after;
            after = links(after).smaller;
        }
        if (after && after->size() == size) {
            links_t& first = links(after);
            l.larger = after;
            l.smaller = nullptr;
            l.same = first.same;
            links(or_sink(first.same)).larger = block;
            first.same = block;
            return;
        }
        if (after == head) set_class_head(c, block);
    } else {
        after = class_head_below(c);
        before = after ? links(after).larger : index_tail_;
        set_class_head(c, block);
    }
    l.larger = before;
    l.smaller = after;
    l.same = nullptr;
    if (before)
        links(before).smaller = block;
    else
        index_head_ = block;
    if (after)
        links(after).larger = block;
    else
        index_tail_ = block;
}

inline void mm_heap_t::index_remove(mm_block_t* block)
{
    links_t& l = links(block);
    if (block != index_head_ && links(l.larger).same == block) {  // a block of a chain
        links(l.larger).same = l.same;
        links(or_sink(l.same)).larger = l.larger;
        return;
    }
    // The chain's next block of the same size takes the place; else the neighbours meet.
    mm_block_t* taker = l.same;
    if (taker) {
        links(taker).larger = l.larger;
        links(taker).smaller = l.smaller;
    }
    mm_block_t* to_larger = taker ? taker : l.smaller;
    mm_block_t* to_smaller = taker ? taker : l.larger;
    if (l.larger)
        links(l.larger).smaller = to_larger;
    else
        index_head_ = to_larger;
    if (l.smaller)
        links(l.smaller).larger = to_smaller;
    else
        index_tail_ = to_smaller;
    const unsigned c = size_class(block->size());
    if (class_heads_[c] != block) return;
    if (!taker && l.smaller && size_class(l.smaller->size()) == c) taker = l.smaller;
    set_class_head(c, taker);
}

// Takes a block out of a class of one size that has one: the block hanging off the head
// when there is one, else the head, whose neighbours then meet (no smaller block can share
// its class).
inline mm_block_t* mm_heap_t::index_take_exact(unsigned c)
{
    // One straight path for both cases, as in insert_one_size: the writes that one case
    // does not need go to the sink.
    mm_block_t* const sink = reinterpret_cast<mm_block_t*>(sink_);
    mm_block_t* const head = class_heads_[c];
    links_t& h = links(head);
    mm_block_t* const second = h.same;
    const bool has_second = second != nullptr;
    mm_block_t* const any_third = links(or_sink(second)).same;  // read from the sink when there is no second
    mm_block_t* const third = select<mm_block_t*>(has_second, any_third, nullptr);
    mm_block_t* const larger = h.larger;
    mm_block_t* const smaller = h.smaller;
    h.same = third;
    links(select(has_second, or_sink(third), sink)).larger = head;
    *select(has_second, &links(sink).smaller, larger ? &links(larger).smaller : &index_head_) = smaller;
    *select(has_second, &links(sink).same, smaller ? &links(smaller).larger : &index_tail_) = larger;
    class_heads_[c] = select<mm_block_t*>(has_second, head, nullptr);
    class_bits_[c / 64] &= ~(uint64_t(!has_second) << (c % 64));
    return select(has_second, second, head);
}

// The smallest free block of at least size bytes; of equal sizes, one off the chain first.
inline mm_block_t* mm_heap_t::index_best_fit(size_t size) const
{
    const unsigned c = size_class(size);
    mm_block_t* fit = nullptr;
    if (mm_block_t* head = class_heads_[c]) {
        if (c < ONE_SIZE_CLASSES) {
            fit = head;
        } else if (head->size() >= size) {
            fit = head;
            for (mm_block_t* next = links(fit).smaller; next && next->size() >= size && size_class(next->size()) == c;
                 next = links(next).smaller)
                fit = next;
        } else {
            fit = links(head).larger;
        }
    } else {
        mm_block_t* below = class_head_below(c);
        fit = below ? links(below).larger : index_tail_;
    }
    if (!fit || fit->size() < size) return nullptr;
    mm_block_t* const same = links(fit).same;
    return same ? same : fit;
}

bool mm_heap_t::add_pool(void* memory, size_t size)
{
    if (!memory || pool_count_ == MM_MAX_POOLS) return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t start = (address + MM_BLOCK_ALIGN - 1) & ~uintptr_t(MM_BLOCK_ALIGN - 1);
    if (size < start - address) return false;
    const size_t usable = (size - (start - address)) & ~(MM_BLOCK_ALIGN - 1);
    if (usable < HEADER + MM_MIN_BLOCK) return false;
    mm_pool_t& pool = pools_[pool_count_++];
    pool.memory = memory;
    pool.start = reinterpret_cast<unsigned char*>(start);
    pool.size = usable;
    mm_block_t* block = place_header(pool.start);
    block->prev = nullptr;
    block->next = nullptr;
    block->size_used = usable - HEADER;
    poison_free_data(block);
    index_insert(block);
    return true;
}

bool mm_heap_t::remove_pool(void* memory)
{
    unsigned index = 0;
    while (index < pool_count_ && pools_[index].memory != memory) ++index;
    if (index == pool_count_) return false;
    mm_pool_t& pool = pools_[index];
    for (mm_block_t* block = pool.first(); block; block = block->next) {
        if (!block->is_used()) index_remove(block);
    }
    unpoison(pool.start, pool.size);
    for (unsigned i = index + 1; i < pool_count_; ++i) pools_[i - 1] = pools_[i];
    pools_[--pool_count_] = mm_pool_t{};
    return true;
}

inline const mm_pool_t* mm_heap_t::pool_of(const void* address) const
{
    for (unsigned i = 0; i < pool_count_; ++i) {
        if (pools_[i].contains(address)) return &pools_[i];
    }
    return nullptr;
}

const mm_pool_t* mm_heap_t::find_pool(const void* address) const
{
    return pool_of(address);
}

// Cuts block after front_size data bytes; the new free block behind it is returned, not
// yet in the index.
inline mm_block_t* mm_heap_t::split_off(mm_block_t* block, size_t front_size)
{
    mm_block_t* rest = place_header(block->data() + front_size);
    rest->prev = block;
    rest->next = block->next;
    rest->size_used = block->size() - front_size - HEADER;
    if (rest->next) rest->next->prev = rest;
    block->next = rest;
    block->size_used = front_size | (block->size_used & mm_block_t::USED_BIT);
    return rest;
}

// A size with a class of its own is mostly served whole by its class; everything else
// (best fit over the sizes, splitting) lies out of line so that this path stays short.
void* mm_heap_t::allocate(size_t size, c_item_t* owner)
{
    static_assert(ONE_SIZE_CLASSES <= 64, "the classes of one size lie in the first word of class_bits_");
    const size_t wanted = mm_block_size(size);
    const size_t units = wanted / MM_BLOCK_ALIGN;  // the class of a size below ONE_SIZE_CLASSES units
    // The smallest free size from wanted on, when that is a class of one size: its block is
    // the best fit.
    const uint64_t fitting = (class_bits_[0] & ((uint64_t(1) << ONE_SIZE_CLASSES) - 1)) >> (units % 64);
    // Both paths are calls at the end, so that neither pays for the registers of the other.
    if ((units - 1 < ONE_SIZE_CLASSES - 1) & (fitting != 0)) [[likely]]
        return allocate_small(wanted, unsigned(units) + unsigned(__builtin_ctzll(fitting)), owner);
    return allocate_fitting(wanted, owner);
}

// A block of wanted bytes from the class c of one size, which has blocks.
__attribute__((noinline)) void* mm_heap_t::allocate_small(size_t wanted, unsigned c, c_item_t* owner)
{
    mm_block_t* block = index_take_exact(c);
    if (size_t(c) * MM_BLOCK_ALIGN - wanted >= SPLIT_REST) block = split_small(block, wanted, owner);
    block->size_used |= mm_block_t::USED_BIT;
    block->owner = owner;
    unpoison(block->data(), block->size());
    return block->data();
}

// Cuts a block of a class of one size, out of the index, for a request of wanted bytes: the
// part that stays free goes back into the index; the part to use is returned.
__attribute__((noinline)) mm_block_t* mm_heap_t::split_small(mm_block_t* block, size_t wanted, c_item_t* owner)
{
    if (owner) {
        mm_block_t* const rest = split_off(block, wanted);
        poison_free_data(rest);
        insert_one_size(rest, unsigned(rest->size() / MM_BLOCK_ALIGN));
        return block;
    }
    mm_block_t* const used = split_off(block, block->size() - wanted - HEADER);
    poison_free_data(block);
    insert_one_size(block, unsigned(block->size() / MM_BLOCK_ALIGN));
    return used;
}

__attribute__((noinline)) void* mm_heap_t::allocate_fitting(size_t wanted, c_item_t* owner)
{
    if (!wanted) return nullptr;
    mm_block_t* block = index_best_fit(wanted);
    if (!block) return nullptr;
    index_remove(block);
    if (block->size() - wanted >= SPLIT_REST) {
        if (owner) {
            mm_block_t* rest = split_off(block, wanted);
            poison_free_data(rest);
            index_insert(rest);
        } else {
            mm_block_t* front = block;
            block = split_off(front, front->size() - wanted - HEADER);
            poison_free_data(front);
            index_insert(front);
        }
    }
    block->size_used |= mm_block_t::USED_BIT;
    block->owner = owner;
    unpoison(block->data(), block->size());
    return block->data();
}

// A block that has just been marked free joins its free neighbours and any gap beside it,
// is poisoned and goes into the index; the resulting block is returned.
__attribute__((noinline)) mm_block_t* mm_heap_t::make_free(mm_block_t* block)
{
    mm_block_t* prev = block->prev;
    mm_block_t* next = block->next;
    if (is_free(prev)) {
        index_remove(prev);
        prev->next = next;
        if (next) next->prev = prev;
        prev->size_used = size_t(block->end() - prev->data());
        block = prev;
    } else if (prev && prev->end() < reinterpret_cast<unsigned char*>(block)) {
        unsigned char* end = block->end();
        mm_block_t* moved = place_header(prev->end());
        moved->prev = prev;
        moved->next = next;
        moved->size_used = size_t(end - moved->data());
        prev->next = moved;
        if (next) next->prev = moved;
        block = moved;
    }
    if (is_free(next)) {
        index_remove(next);
        block->next = next->next;
        if (block->next) block->next->prev = block;
        block->size_used = size_t(next->end() - block->data());
    } else if (next && block->end() < reinterpret_cast<unsigned char*>(next)) {
        block->size_used = size_t(reinterpret_cast<unsigned char*>(next) - block->data());
    }
    poison_free_data(block);
    index_insert(block);
    return block;
}

// Mostly a freed block has used neighbours that touch it, and a size with a class of its
// own that has blocks already: it then only hangs off the class head. Anything else goes
// through make_free.
inline void mm_heap_t::release(mm_block_t* block)
{
    block->size_used &= ~mm_block_t::USED_BIT;
    const size_t units = block->size() / MM_BLOCK_ALIGN;
    if (units < ONE_SIZE_CLASSES) {
        mm_block_t* const prev = block->prev;
        mm_block_t* const next = block->next;
        const bool prev_stays = !prev || (prev->is_used() & (prev->end() == reinterpret_cast<unsigned char*>(block)));
        const bool next_stays = !next || (next->is_used() & (block->end() == reinterpret_cast<unsigned char*>(next)));
        if (prev_stays & next_stays) [[likely]] {
            poison_free_data(block);
            insert_one_size(block, unsigned(units));
            return;
        }
    }
    make_free(block);
}

void mm_heap_t::free(void* data)
{
    if (!data) return;
    release(mm_block_t::of_data(data));
}

// The used block whose data address data is, or null.
inline mm_block_t* mm_heap_t::used_block_of(const void* data) const
{
    const mm_pool_t* pool = pool_of(data);
    const uintptr_t address = reinterpret_cast<uintptr_t>(data);
    if (!pool || address % MM_BLOCK_ALIGN || address - reinterpret_cast<uintptr_t>(pool->start) < HEADER) return nullptr;
    mm_block_t* block = reinterpret_cast<mm_block_t*>(address - HEADER);
    if (!block->is_used()) return nullptr;
    mm_block_t* prev = block->prev;
    mm_block_t* next = block->next;
    if (prev && (!pool->contains(prev) || prev->next != block)) return nullptr;
    if (next && (!pool->contains(next) || next->prev != block)) return nullptr;
    return prev || reinterpret_cast<const unsigned char*>(block) == pool->start ? block : nullptr;
}

bool mm_heap_t::free_used(void* data)
{
    mm_block_t* block = used_block_of(data);
    if (!block) return false;
    release(block);
    return true;
}

bool mm_heap_t::is_used_block(const void* data) const
{
    return used_block_of(data) != nullptr;
}

void mm_heap_t::move_data(mm_block_t* from, mm_block_t* to, mm_move_listener_t& listener)
{
    c_item_t* owner = from->owner;
    void* old_data = from->data();
    void* new_data = to->data();
    const size_t size = from->size();
    listener.before_move(owner, old_data, new_data);
    unpoison(new_data, size);
    std::memmove(new_data, old_data, size);
    listener.after_move(owner, old_data, new_data);
}

// The block before block is free: the data slides down to its place; the free block left
// behind the moved data is returned (merged with what follows).
mm_block_t* mm_heap_t::slide_down(mm_block_t* block, mm_move_listener_t& listener)
{
    mm_block_t* space = block->prev;
    index_remove(space);
    const size_t space_size = space->size();
    const size_t data_size = block->size();
    c_item_t* owner = block->owner;
    mm_block_t* before = space->prev;
    mm_block_t* after = block->next;

    move_data(block, space, listener);
    mm_block_t* moved = space;
    moved->prev = before;
    moved->size_used = data_size | mm_block_t::USED_BIT;
    moved->owner = owner;
    mm_block_t* left = place_header(moved->end());
    left->prev = moved;
    left->next = after;
    left->size_used = space_size;
    moved->next = left;
    if (after) after->prev = left;
    return make_free(left);
}

// The data moves into the free block target, whose rest beyond it stays free (*rest) when
// it can hold a block; the old place becomes free and is returned (merged with what
// follows).
mm_block_t* mm_heap_t::move_into(mm_block_t* block, mm_block_t* target, mm_move_listener_t& listener, mm_block_t** rest)
{
    index_remove(target);
    if (target->size() - block->size() >= SPLIT_REST) {
        *rest = split_off(target, block->size());
        poison_free_data(*rest);
        index_insert(*rest);
    }
    unpoison(target->data(), target->size());
    move_data(block, target, listener);
    target->size_used |= mm_block_t::USED_BIT;
    target->owner = block->owner;
    block->size_used &= ~mm_block_t::USED_BIT;
    return make_free(block);
}

bool mm_heap_t::compact(size_t wanted, mm_move_listener_t& listener)
{
    constexpr unsigned REMEMBERED = 4;
    for (unsigned p = 0; p < pool_count_; ++p) {
        mm_block_t* seen[REMEMBERED] = {};
        unsigned next_seen = 0;
        auto forget = [&seen](mm_block_t* block) {
            for (mm_block_t*& entry : seen) {
                if (entry == block) entry = nullptr;
            }
        };
        mm_block_t* block = pools_[p].first();
        while (block) {
            if (!block->is_used()) {
                if (block->size() >= wanted) return true;
                seen[next_seen] = block;
                next_seen = (next_seen + 1) % REMEMBERED;
                block = block->next;
                continue;
            }
            if (!block->owner || !listener.is_movable(block->owner)) {
                block = block->next;
                continue;
            }
            if (is_free(block->prev)) {
                forget(block->prev);
                block = slide_down(block, listener);
                continue;
            }
            mm_block_t* target = nullptr;
            for (mm_block_t* entry : seen) {
                if (entry && entry->size() >= block->size() && (!target || entry->size() < target->size()))
                    target = entry;
            }
            if (!target) {
                block = block->next;
                continue;
            }
            forget(target);
            mm_block_t* rest = nullptr;
            block = move_into(block, target, listener, &rest);
            if (rest) {
                seen[next_seen] = rest;
                next_seen = (next_seen + 1) % REMEMBERED;
            }
        }
    }
    return get_largest_free() >= wanted;
}

bool mm_heap_t::check_pool(const mm_pool_t& pool) const
{
    size_t total = 0;
    const uintptr_t pool_end = reinterpret_cast<uintptr_t>(pool.start) + pool.size;
    const mm_block_t* prev = nullptr;
    for (const mm_block_t* block = pool.first(); block; block = block->next) {
        if (block->prev != prev) {
            error("[mem] memory pool corrupted!");
            return false;
        }
        const uintptr_t address = reinterpret_cast<uintptr_t>(block);
        const uintptr_t end = address + HEADER + block->size();
        const uintptr_t next = reinterpret_cast<uintptr_t>(block->next);
        if (block->next && (!pool.contains(block->next) || end < address || next < end)) {
            error("[mem] memory pool corrupted!");
            return false;
        }
        total += HEADER + block->size();
        prev = block;
        if (end > pool_end) break;
    }
    if (total != pool.size) {
        error("[mem] integrity check failed ... size %zu,  should be %zu", total, pool.size);
        return false;
    }
    message("[mem] integrity check passed!");
    return true;
}

bool mm_heap_t::check() const
{
    bool is_sound = true;
    for (unsigned i = 0; i < pool_count_; ++i) is_sound = check_pool(pools_[i]) && is_sound;
    return is_sound;
}

}  // namespace zelvo
