/*
 * Keeps variable-sized records in one buffer and lets them move without changing their handles. A
 * handle is the address of a descriptor, and a move rewrites only the descriptor's data pointer.
 * Every descriptor sits in blocks_, kept in address order, and in either the free or the used
 * list. When no free block is large enough, relocate packs the live records into a new buffer and
 * parks the previous one, which the public operations release once they have finished copying.
 */
#include "zxcore/collections/chunk_space.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// Block sizes are multiples of 4, so the lowest bit is spare to mark a free block: 16 free bytes
// are stored as 17.
constexpr size_t free_bit = 1;
constexpr unsigned descriptors_per_chunk = 64;
// Larger records are refused: their rounded size and the relocation size with its headroom
// would not fit the size arithmetic.
constexpr size_t max_record_size = SIZE_MAX / 4;

// The descriptor pool shared by all chunk spaces. It lives to the end of the process and is
// never destroyed, so that spaces destroyed during exit still have it.
bmem_manager_t& descriptor_pool()
{
    alignas(bmem_manager_t) static unsigned char storage[sizeof(bmem_manager_t)];
    static bmem_manager_t* pool = ::new (static_cast<void*>(storage)) bmem_manager_t();
    return *pool;
}

size_t round_up4(size_t n)
{
    // 5 becomes 8 and 8 stays 8. The sum would wrap near SIZE_MAX, so callers check large sizes
    // against max_record_size first.
    return (n + 3) & ~size_t(3);
}

bool is_free(const chunk_block_t* block)
{
    return (block->size & free_bit) != 0;
}

}  // namespace

chunk_space_t::chunk_space_t(size_t initial_size)
{
    blocks_.init_mm(sizeof(chunk_block_t), descriptors_per_chunk, &descriptor_pool());
    if (initial_size) {
        // A failure here leaves the space without a buffer, and the first insert then tries again
        // through allocate.
        relocate(initial_size);
        free_old_buffer();
    }
}

chunk_space_t::~chunk_space_t()
{
    free_old_buffer();
    zx_free_vector(buffer_);
    buffer_ = nullptr;
    size_ = free_bytes_ = 0;
    free_list_ = used_list_ = nullptr;
    blocks_.remove_all();
}

void chunk_space_t::unlink(chunk_block_t** list, chunk_block_t* block)
{
    if (block->prev) block->prev->next = block->next;
    else *list = block->next;
    if (block->next) block->next->prev = block->prev;
    block->prev = block->next = nullptr;
}

void chunk_space_t::push(chunk_block_t** list, chunk_block_t* block)
{
    // Both links are overwritten, so the block must already be out of any other list.
    block->prev = nullptr;
    block->next = *list;
    if (*list) (*list)->prev = block;
    *list = block;
}

void chunk_space_t::free_old_buffer()
{
    zx_free_vector(old_buffer_);
    old_buffer_ = nullptr;
}

unsigned chunk_space_t::count_free_blocks() const
{
    unsigned n = 0;
    for (const chunk_block_t* block = free_list_; block; block = block->next) ++n;
    return n;
}

// Takes a block that is in neither list and has no free bit yet. Merging with both neighbours
// keeps free blocks from ever being adjacent, so one look each way is enough. Releasing 12 bytes
// between free blocks of 8 and 16 leaves one block of 36, while free_bytes_ grows by 12 only.
void chunk_space_t::release_as_free(chunk_block_t* block)
{
    push(&free_list_, block);
    free_bytes_ += block->size;
    block->size |= free_bit;
    vdatalist_node_t* previous = node_of(block)->prev;
    if (previous && is_free(block_of(previous))) {
        chunk_block_t* survivor = block_of(previous);
        unlink(&free_list_, block);
        // The raw size would bring in a second free bit, and the two would carry into the size and
        // clear the mark.
        survivor->size += get_size(block);
        blocks_.remove_pos(node_of(block));
        block = survivor;
    }
    vdatalist_node_t* next = node_of(block)->next;
    if (next && is_free(block_of(next))) {
        chunk_block_t* follower = block_of(next);
        unlink(&free_list_, follower);
        block->size += get_size(follower);
        blocks_.remove_pos(next);
    }
}

chunk_block_t* chunk_space_t::allocate(size_t n)
{
    chunk_block_t* block = nullptr;
    // Enough free bytes in total do not mean one block is large enough; the first that fits is
    // taken.
    if (free_bytes_ >= n) {
        for (chunk_block_t* candidate = free_list_; candidate; candidate = candidate->next) {
            if (get_size(candidate) >= n) {
                block = candidate;
                break;
            }
        }
    }
    if (!block) {
        // The new size is the live bytes plus the request, with a quarter added. For 100 live
        // bytes and a request of 20 this gives 150, rounded up to 152; the record then leaves 32
        // bytes free.
        const float wanted = static_cast<float>(size_ - free_bytes_ + n) * 1.25f;
        if (!relocate(static_cast<size_t>(std::lround(wanted)))) return nullptr;
        block = free_list_;
        if (!block || get_size(block) < n) return nullptr;
    }
    if (get_size(block) > n) {
        if (chunk_block_t* record = carve_front(block, n)) return record;
    }
    unlink(&free_list_, block);
    // The bit has to go before the subtraction, or free_bytes_ would lose one byte too many.
    block->size &= ~free_bit;
    free_bytes_ -= block->size;
    push(&used_list_, block);
    return block;
}

// The record takes the front n bytes of a larger free block under a new descriptor; the
// rest keeps the block's descriptor and goes to the front of the free list, as a freed
// block would. Null (nothing changed) without a descriptor: the record then takes the
// whole block.
chunk_block_t* chunk_space_t::carve_front(chunk_block_t* block, size_t n)
{
    // The record lies in front of the remaining bytes and must come before them in blocks_ too,
    // because release_as_free merges neighbours just by adding sizes.
    vdatalist_node_t* node = blocks_.insert(node_of(block));
    if (!node) return nullptr;
    chunk_block_t* record = block_of(node);
    record->size = n;
    record->data = block->data;
    block->data += n;
    // n is a multiple of 4, so the free bit survives: 41 less 12 is 29, a free block of 28.
    block->size -= n;
    free_bytes_ -= n;
    if (free_list_ != block) {
        unlink(&free_list_, block);
        push(&free_list_, block);
    }
    push(&used_list_, record);
    return record;
}

// Everything that can fail, the buffer and the descriptor for the remaining room, is obtained
// before any record moves, so a false result leaves the records in place. Size 0 is allowed when
// nothing is live and drops the buffer.
bool chunk_space_t::relocate(size_t new_size, bool is_quiet)
{
    new_size = round_up4(new_size);
    const size_t used = size_ - free_bytes_;
    if (new_size < used) return false;
    char* buffer = nullptr;
    if (new_size) {
        buffer = static_cast<char*>(zx_alloc_vector(new_size));
        if (!buffer) {
            if (!is_quiet) error("[chunk_space] cannot allocate enough memory (%zu)", new_size);
            return false;
        }
    }
    // The room after the live records needs a descriptor: reuse a free one, else get one.
    chunk_block_t* room = nullptr;
    if (new_size > used) {
        vdatalist_node_t* node = free_list_ ? node_of(free_list_) : blocks_.append();
        if (!node) {
            zx_free_vector(buffer);
            return false;
        }
        if (free_list_) unlink(&free_list_, free_list_);
        // Out of the chain, this descriptor escapes the loop below, which removes the other free
        // ones.
        blocks_.tremove_pos(node);
        room = block_of(node);
    }
    for (vdatalist_node_t* node = blocks_.get_head(); node;) {
        // Read first, since removal gives up the node.
        vdatalist_node_t* next = node->next;
        if (is_free(block_of(node))) blocks_.remove_pos(node);
        node = next;
    }
    free_list_ = nullptr;
    char* place = buffer;
    // Records are packed in used-list order, newest first, and each node moves to the end of the
    // chain as its bytes are copied. That makes the chain match the new addresses. Data pointers
    // read earlier now refer to the old buffer.
    for (chunk_block_t* block = used_list_; block; block = block->next) {
        std::memcpy(place, block->data, block->size);
        block->data = place;
        place += block->size;
        vdatalist_node_t* node = node_of(block);
        blocks_.tremove_pos(node);
        blocks_.tappend(node);
    }
    free_bytes_ = 0;
    if (room) {
        room->size = (new_size - used) | free_bit;
        room->data = place;
        room->prev = room->next = nullptr;
        blocks_.tappend(node_of(room));
        free_list_ = room;
        free_bytes_ = new_size - used;
    }
    // Only one old buffer can be parked, so an earlier one is freed first.
    if (buffer_) {
        free_old_buffer();
        old_buffer_ = buffer_;
    }
    buffer_ = buffer;
    size_ = new_size;
    return true;
}

chunk_space_t::handle_t chunk_space_t::insert(const void* data, size_t size)
{
    if (size > max_record_size) {
        error("[chunk_space] cannot allocate enough memory (%zu)", size);
        return nullptr;
    }
    // An empty record still takes 4 bytes, all zero, and data is not read. A record of 5 bytes
    // takes 8, with the last 3 zeroed.
    const size_t n = size ? round_up4(size) : 4;
    chunk_block_t* block = allocate(n);
    if (block) {
        if (size) std::memcpy(block->data, data, size);
        std::memset(block->data + size, 0, n - size);
    }
    // Waits until after the copy, because data may point into a record of this same space that
    // allocate has just moved.
    free_old_buffer();
    return block;
}

chunk_space_t::handle_t chunk_space_t::dup(handle_t source)
{
    if (!source) return nullptr;
    // Read before allocating: a relocation keeps the old buffer until the copy is done.
    const char* from = source->data;
    // This is the rounded size, so the copy includes the zero padding.
    const size_t n = get_size(source);
    chunk_block_t* block = allocate(n);
    if (block) std::memcpy(block->data, from, n);
    free_old_buffer();
    return block;
}

// Refuses null and a descriptor marked free. After a successful call the handle must not be used
// again, since merging may give up its descriptor.
bool chunk_space_t::remove(handle_t handle)
{
    if (!handle || is_free(handle)) return false;
    unlink(&used_list_, handle);
    release_as_free(handle);
    return true;
}

bool chunk_space_t::reserve(size_t size)
{
    // The size is that of the whole buffer, not of the room left: a full space of 64 bytes answers
    // true to 64 without growing.
    if (size <= size_) return true;
    if (size > max_record_size) return false;
    const bool done = relocate(size, true);
    free_old_buffer();
    return done;
}

// Invalidates every handle but keeps the buffer, which becomes a single free block.
void chunk_space_t::remove_all()
{
    free_old_buffer();
    blocks_.remove_all();
    free_list_ = used_list_ = nullptr;
    free_bytes_ = 0;
    if (!size_) return;
    vdatalist_node_t* node = blocks_.append();
    if (!node) {
        // Without a descriptor for the free buffer the space starts again without one.
        zx_free_vector(buffer_);
        buffer_ = nullptr;
        size_ = 0;
        return;
    }
    chunk_block_t* room = block_of(node);
    room->size = size_ | free_bit;
    room->data = buffer_;
    push(&free_list_, room);
    free_bytes_ = size_;
}

bool chunk_space_t::compact()
{
    // The new buffer has exactly the live size and no free block, so the next insert has to
    // relocate. Both buffers exist during the copy.
    const bool done = relocate(size_ - free_bytes_);
    free_old_buffer();
    return done;
}

}  // namespace zelvo
