// Bitmap resources.
//
// A bitmap is a resource of the host's memory manager named by its ".tga" file: the item's
// data is one block holding an hbmp_t header followed by its pixels (one level, rows from
// the top, in the file's byte order: BGR or BGRA), and the header's pixel pointer points
// into that same block. The driver makes the rest (mip levels, conversions) when it
// uploads the texture. The files are outside input: the header's sizes are checked
// against the file before the item is sized, and a file that is short or lies about its
// size is refused with an error naming it.
#pragma once

#include "zxshared/resource/resource_unit.h"

namespace zelvo {

class resource_loader_t;
struct hbmp_t;

// Class name "bitmap", no attributes of its own. Created by the memory manager for an
// item named by a ".tga" file.
class bitmap_u : public resource_unit_u {
    ZX_UNIT(bitmap_u, resource_unit_u);

public:
    // Reads and decodes the item's file into its data; false (logged, nothing kept) for a
    // file that cannot be read or decoded.
    bool load_memory() override;
    // The data moved: the header's pixel pointer follows it.
    void post_move(void* old_address, void* new_address) override;
};

// The bitmap in an item's data, or null when the item holds none (not resident).
const hbmp_t* bitmap_of(const c_item_t* item);

// The loader of ".tga" files (class bitmap_u), registered by the graphics front end.
resource_loader_t& bitmap_loader();

}  // namespace zelvo
