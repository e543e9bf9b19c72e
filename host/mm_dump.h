// The memory manager's dumps.
//
// Three listings written to the log as messages, one line each: the items (bucket by
// bucket, each top-level item followed by its children when they are listed), the LRU
// list (newest first) and the used blocks of every pool that belong to an item. Every line
// shows the item's name (a name too long for its column shows "..." and its end), its
// unit's class, its size, where its data lies (a child: the offset within its parent's
// data), its counts and a column of ten flag letters:
//
//   c child   m memory-valid   h hardware copy valid   d destroyed with its last reference
//   M in the memory LRU   D barred from the memory LRU   s shared   r referenced   f fixed
//   l locked
#pragma once

#include <cstddef>

namespace zelvo {

class c_item_t;
class mm_manager_t;

enum mm_dump_mode_t {
    MM_DUMP_BLOCKS = 0,
    MM_DUMP_ITEMS = 1,
    MM_DUMP_LRU = 2,
};

// The characters of an address as "%p" prints it at most: the width of the address column.
constexpr int MM_DUMP_ADDRESS_WIDTH = int(2 + 2 * sizeof(void*));

// Writes the dump of the mode (an mm_dump_mode_t) of manager, with the children of the
// listed items when with_children; another mode logs "[mem] Unknown log_dump mode %d".
void mm_dump(const mm_manager_t& manager, int mode, bool with_children);

// A size as the dumps show it: bytes up to 10239, then whole KiB ("10K") up to 0x9FFFFF,
// then whole MiB ("10M"). out holds at least 24 characters.
void mm_format_size(size_t bytes, char* out, size_t out_size);

// The ten-letter flag column of item into out (at least 11 characters).
void mm_format_flags(const c_item_t& item, char* out);

}  // namespace zelvo
