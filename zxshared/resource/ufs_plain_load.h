// Loading a resource's data as the whole file named by its item.
//
// The plain load of resource classes whose data is the file's bytes as they are (plain
// resources) or that parse the bytes after loading them.
#pragma once

#include "zxshared/resource/c_item.h"

namespace zelvo {

// Makes the item's data the bytes of the file of the item's name in the mounted tree: an
// item with a parent becomes resident as a part of its parent's data (resource_load_child);
// any other gets a block of the file's size from its manager, filled from the file and then
// waiting in the LRU. The data address, or null on failure, reported as an error with the
// file's name ("[ld] failed to open %s: %s", "[ld] failed to read %s", or a block that could
// not be had); a failed load leaves no data allocated.
void* ufs_plain_load(c_item_t* item);

}  // namespace zelvo
