// Buffers of laid-out markup items.
//
// A pml_buffer_t holds items (pml_item.h) back to back in one block of the host's system
// heap, with a read cursor that walks them both ways and a state that can be saved and
// restored around a trial layout. The layout fills the module's shared buffer; owners copy
// or append its items into buffers of their own (pml_buffer_get) and later draw them. The
// module counts the bytes of every buffer's block (pml_buffer_t::get_total_bytes).
#pragma once

#include "zxshared/pml/pml_item.h"
#include "zxshared/ui/ui_rect.h"

namespace zelvo {

// Owned by whoever made it (the module owns the shared buffer). Not copyable; copy_from
// and append_from copy items.
class pml_buffer_t {
public:
    // size bytes of memory (none for 0), counted in the statistic; the buffer is empty.
    explicit pml_buffer_t(int size = 0);
    // Frees the memory and takes it out of the statistic.
    ~pml_buffer_t();

    // Appends an item without a name (name_length 0) or with room for one (64); another
    // length would break the items' 4-byte alignment and is refused with an error. The
    // empty item: kind 0, texture range 0 to 1
    // on both axes, rectangle and cell zero, colour white, no flags. The cursor moves to the
    // end and the item count rises. Null when the item does not fit.
    pml_item_t* insert(unsigned char name_length);
    // With a name: an item with name length 64 and the first 63 characters of name; with
    // null: an item without a name.
    pml_item_t* insert(const char* name);

    // The item at the cursor, the cursor moved past it; null at the end.
    pml_item_t* get();
    // The item before the cursor, the cursor moved back onto it; null at the start.
    pml_item_t* unget();
    // Mode 0: the cursor to the start; 1: to the end; 2: to position (the start when null),
    // which must be an item boundary of this buffer. Other modes change nothing.
    void set_position(int mode, char* position = nullptr);
    char* get_position() const { return cursor_; }

    // Empties the buffer (items, cursor, saved state).
    void reset();
    // Saves the cursor, the end and the item count; pop_state restores them once.
    void push_state();
    void pop_state();

    // Replaces the items with other's (its used bytes and item count), growing the memory
    // to other's used size when needed; the cursor goes to the start. False when the memory
    // cannot grow (the buffer is unchanged).
    bool copy_from(const pml_buffer_t* other);
    // Appends other's items, growing the memory to the sum of both used sizes when needed;
    // the cursor and the saved state keep their places. False when the memory cannot grow
    // (the buffer is unchanged). other may be this buffer.
    bool append_from(const pml_buffer_t* other);

    // Moves the rectangle and the cell of every item from the cursor to the end by dx, dy;
    // the cursor stays (goes to the start when there was none).
    void offset(float dx, float dy);
    // The bounding rectangle of the items from the cursor to the end: the first item's
    // rectangle, extended by each further item at least 0.1 wide and high; all zero without
    // items. The cursor stays.
    void get_bounds(ui_rect_t* out);

    int get_capacity() const { return capacity_; }
    int get_used() const { return static_cast<int>(end_ - memory_); }
    int get_item_count() const { return item_count_; }
    char* get_memory() const { return memory_; }
    char* get_end() const { return end_; }

    // Bytes of memory that all buffers hold.
    static long get_total_bytes();

    pml_buffer_t(const pml_buffer_t&) = delete;
    pml_buffer_t& operator=(const pml_buffer_t&) = delete;

private:
    bool reserve(int size);

    int capacity_ = 0;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    char* memory_ = nullptr;
    int item_count_ = 0;
    bool is_saved_ = false;
    char* saved_cursor_ = nullptr;
    char* saved_end_ = nullptr;
    int saved_item_count_ = 0;
};

}  // namespace zelvo
