/*
 * Keeps markup items packed one after another in a single block from the host's allocator.
 * Inserting writes at the end and fails when the block is full, while copying and appending grow
 * the block through reserve. The reading methods step the cursor by the size stored in each item,
 * forwards from its name length and backwards from its last byte. The moving and measuring methods
 * use that same cursor walk and then put the cursor back. Growth may move the block, so item
 * pointers and positions taken before a copy or append must not be used afterwards.
 */
#include "zxshared/pml/pml_buffer.h"

#include <cstring>

#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

// Counts the capacities of the blocks, not the bytes in use; the constructor and reserve raise it,
// the destructor lowers it.
long total_bytes = 0;

// The caller must have checked that the whole size fits, since the clearing covers the name bytes
// and the size byte too.
void init_item(pml_item_t* item, uint8_t name_length)
{
    std::memset(item, 0, pml_item_t::FIXED_SIZE + name_length);
    item->tex[1] = 1.0f;
    item->tex[3] = 1.0f;
    item->color = 0xFFFFFFFFu;
    item->name_length = name_length;
    // Written last, at offset 59 without a name or 123 with one; unget reads this byte to find
    // where the item starts.
    reinterpret_cast<uint8_t*>(item)[item->size() - 1] = static_cast<uint8_t>(item->size());
}

}  // namespace

pml_buffer_t::pml_buffer_t(int size)
{
    // Without a block all pointers stay null and the capacity stays 0, so insert returns null and
    // the destructor subtracts nothing.
    if (size > 0 && host_api::mem_sys_alloc) {
        memory_ = static_cast<char*>(host_api::mem_sys_alloc(static_cast<size_t>(size)));
        if (memory_) {
            capacity_ = size;
            total_bytes += size;
        } else {
            error("[pml] no memory for a buffer of %d bytes", size);
        }
    }
    cursor_ = end_ = memory_;
}

pml_buffer_t::~pml_buffer_t()
{
    if (memory_ && host_api::mem_sys_free) host_api::mem_sys_free(memory_);
    total_bytes -= capacity_;
}

long pml_buffer_t::get_total_bytes()
{
    return total_bytes;
}

pml_item_t* pml_buffer_t::insert(unsigned char name_length)
{
    if (name_length != 0 && name_length != PML_ITEM_NAME_SIZE) {
        error("[pml] an item name length of %u is refused", static_cast<unsigned>(name_length));
        return nullptr;
    }
    const int size = static_cast<int>(pml_item_t::FIXED_SIZE) + name_length;
    // The block never grows here: 1000 bytes take 16 items without a name (960 bytes), and the
    // 17th is refused.
    if (!memory_ || capacity_ - get_used() < size) return nullptr;
    auto* item = reinterpret_cast<pml_item_t*>(end_);
    init_item(item, name_length);
    end_ += size;
    // After an insert, get returns null and unget returns the new item.
    cursor_ = end_;
    ++item_count_;
    return item;
}

pml_item_t* pml_buffer_t::insert(const char* name)
{
    if (!name) return insert(static_cast<unsigned char>(0));
    pml_item_t* item = insert(PML_ITEM_NAME_SIZE);
    if (item) {
        std::strncpy(item->name_buffer(), name, PML_ITEM_NAME_SIZE - 1);
        item->name_buffer()[PML_ITEM_NAME_SIZE - 1] = '\0';
    }
    return item;
}

pml_item_t* pml_buffer_t::get()
{
    // The item's size is taken as it stands, so the cursor must be on an item boundary.
    if (!cursor_ || cursor_ >= end_) return nullptr;
    auto* item = reinterpret_cast<pml_item_t*>(cursor_);
    cursor_ += item->size();
    return item;
}

pml_item_t* pml_buffer_t::unget()
{
    if (!cursor_ || cursor_ <= memory_) return nullptr;
    // With items of 60 and 124 bytes the end is at 184; the byte at 183 holds 124, which takes the
    // cursor back to 60.
    cursor_ -= static_cast<uint8_t>(cursor_[-1]);
    return reinterpret_cast<pml_item_t*>(cursor_);
}

void pml_buffer_t::set_position(int mode, char* position)
{
    switch (mode) {
    case 0:
        cursor_ = memory_;
        break;
    case 1:
        cursor_ = end_;
        break;
    case 2:
        cursor_ = position ? position : memory_;
        break;
    default:
        break;
    }
}

void pml_buffer_t::reset()
{
    cursor_ = end_ = memory_;
    item_count_ = 0;
    is_saved_ = false;
}

void pml_buffer_t::push_state()
{
    is_saved_ = true;
    saved_cursor_ = cursor_;
    saved_end_ = end_;
    saved_item_count_ = item_count_;
}

void pml_buffer_t::pop_state()
{
    // Only the positions and the count go back; items added since the push are dropped by moving
    // the end, and a second pop does nothing.
    if (!is_saved_) return;
    is_saved_ = false;
    cursor_ = saved_cursor_;
    end_ = saved_end_;
    item_count_ = saved_item_count_;
}

// Grows the block to size bytes, moving the cursor, the end and the saved positions with
// it.
bool pml_buffer_t::reserve(int size)
{
    // The block is never shrunk.
    if (size <= capacity_) return true;
    if (!host_api::mem_sys_realloc) return false;
    auto* grown = static_cast<char*>(host_api::mem_sys_realloc(memory_, static_cast<size_t>(size)));
    if (!grown) {
        error("[pml] no memory for a buffer of %d bytes", size);
        return false;
    }
    const ptrdiff_t cursor = cursor_ - memory_;
    const ptrdiff_t end = end_ - memory_;
    const ptrdiff_t saved_cursor = saved_cursor_ - memory_;
    const ptrdiff_t saved_end = saved_end_ - memory_;
    memory_ = grown;
    cursor_ = memory_ + cursor;
    end_ = memory_ + end;
    // The saved positions mean something only between a push and its pop, so only then do they
    // follow the block.
    if (is_saved_) {
        saved_cursor_ = memory_ + saved_cursor;
        saved_end_ = memory_ + saved_end;
    }
    // Only the difference is added, as the old capacity is already counted: growing from 1000 to
    // 1500 adds 500.
    total_bytes += size - capacity_;
    capacity_ = size;
    return true;
}

bool pml_buffer_t::copy_from(const pml_buffer_t* other)
{
    // Copying a buffer onto itself only rewinds it; a null source rewinds it too but reports
    // failure.
    if (!other || other == this) {
        set_position(0);
        return other != nullptr;
    }
    const int used = other->get_used();
    if (!reserve(used)) return false;
    if (used) std::memcpy(memory_, other->memory_, static_cast<size_t>(used));
    end_ = memory_ + used;
    cursor_ = memory_;
    item_count_ = other->item_count_;
    // A saved end or cursor would refer to the items just replaced.
    is_saved_ = false;
    return true;
}

bool pml_buffer_t::append_from(const pml_buffer_t* other)
{
    if (!other) return false;
    // Both sizes are measured before anything changes, so appending a buffer to itself doubles it
    // exactly: 120 used bytes become 240.
    const int used = get_used();
    const int added = other->get_used();
    const int added_items = other->item_count_;
    if (!reserve(used + added)) return false;
    // After the growth other's memory is this buffer's own when both are the same.
    if (added) std::memmove(memory_ + used, other->memory_, static_cast<size_t>(added));
    end_ = memory_ + used + added;
    item_count_ += added_items;
    return true;
}

void pml_buffer_t::offset(float dx, float dy)
{
    // The walk through get leaves the cursor at the end, so its place is kept here and restored
    // below.
    char* const start = cursor_;
    while (pml_item_t* item = get()) {
        item->rect[0] += dx;
        item->rect[1] += dx;
        item->rect[2] += dy;
        item->rect[3] += dy;
        item->cell[0] += dx;
        item->cell[1] += dx;
        item->cell[2] += dy;
        item->cell[3] += dy;
    }
    cursor_ = start ? start : memory_;
}

void pml_buffer_t::get_bounds(ui_rect_t* out)
{
    if (!out) return;
    *out = ui_rect_t{};
    char* const start = cursor_;
    bool is_first = true;
    while (const pml_item_t* item = get()) {
        const float left = item->rect[0], right = item->rect[1], top = item->rect[2], bottom = item->rect[3];
        if (is_first) {
            *out = ui_rect_t{left, right, top, bottom};
            // The first item counts whatever its size, so the result starts from a real position;
            // flags are not looked at, so culled items count too.
            is_first = false;
        } else if (right - left >= 0.1f && top - bottom >= 0.1f) {
            if (left < out->left) out->left = left;
            if (right > out->right) out->right = right;
            if (top > out->top) out->top = top;
            if (bottom < out->bottom) out->bottom = bottom;
        }
    }
    cursor_ = start ? start : memory_;
}

}  // namespace zelvo
