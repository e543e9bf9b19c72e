// One entry of a directory listing.
//
// Listings come as a new `list_t<fs_direntry_t>` (its own node pool of
// FS_LISTING_NODES_PER_BLOCK nodes per block) that the caller deletes.
#pragma once

#include <cstdint>

#include "zxcore/files/fs_types.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

// Nodes per pool block of the listings of the file system.
inline constexpr unsigned FS_LISTING_NODES_PER_BLOCK = 1024;

struct fs_direntry_t {
    string_dyn_t name;  // the bare entry name or a full path, as the caller of the listing chose
    fs_kind_t kind = FS_KIND_FILE;
};

}  // namespace zelvo
