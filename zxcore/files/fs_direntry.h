// One entry of a directory listing.
//
// Listings come as a new `list_t<fs_direntry_t>` (its own node pool of
// FS_LISTING_NODES_PER_BLOCK nodes per block) that the caller deletes.
#pragma once

#include <cstdint>

#include "zxcore/strings/mstring.h"

namespace zelvo {

// Nodes per pool block of the listings of the file system.
inline constexpr unsigned FS_LISTING_NODES_PER_BLOCK = 1024;

struct fs_direntry_t {
    string_dyn_t name;  // the bare entry name or a full path, as the caller of the listing chose
    uint32_t kind = 0;  // 0 file, 1 directory
};

}  // namespace zelvo
