// Prefab descriptor resources.
//
// A prefab descriptor file describes a prefabricated piece of the road network (a junction
// and the like) that the world places. `prefab_desc_u` holds one such file in memory under
// the host's memory manager as plain bytes: the first 32-bit little-endian word is the
// version, and only version 14 is read. What the file holds beyond it is read by the
// prefab items. The world's resource server obtains descriptors by path.
#pragma once

#include <cstdint>

#include "zxshared/resource/resource_unit.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The version of the descriptors the game reads.
inline constexpr uint32_t PREFAB_DESC_VERSION = 14;

// Class "prefab_desc", no attributes, not registered (obtained by its descriptor). Created
// by the memory manager for the item that prefab_desc_obtain asks for and bound to it for
// its whole life; while bound it holds one lock on the module's guard process, so the
// module stays loaded while any descriptor is bound.
class prefab_desc_u : public resource_unit_u {
    ZX_UNIT(prefab_desc_u, resource_unit_u);

    // The base binding, then the guard's lock.
    void bind_item(c_item_t* bound) override;
    // The guard's unlock, then the base unbinding.
    void unbind_item(c_item_t* bound) override;
    // Reads the whole file (a file that cannot be read fails with the file system's
    // message). A file shorter than its version word gives "[model] Prefab descriptor '%s'
    // is too short", another version than 14 "[model] Prefab descriptor '%s' has incorrect
    // file version %u - expected version %u"; both unload what was read and answer false.
    bool load_memory() override;
};

// The loaded descriptor of the path (the memory manager's request 3), or null. No reference
// is added for the caller.
prefab_desc_u* prefab_desc_obtain(const string& path);

}  // namespace zelvo

#pragma GCC visibility pop
