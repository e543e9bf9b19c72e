// Asking the memory manager for a loaded resource.
//
// The shortcut that most callers use: the named item loaded now, or null when it cannot be
// had (the host's _mm_obtain_resource with request type 3). The caller receives no
// reference of its own; one that keeps the item adds one.
#pragma once

#include <cstdint>

#include "zxcore/strings/string.h"
#include "zxcore/units/unit_descriptor.h"

namespace zelvo {

class c_item_t;

// The item of the resource name, of the class descriptor (null: as the loaders choose),
// loaded; null when it cannot be loaded, or with an error when the host has no memory
// manager to ask. flags are the request flags (C_ITEM_NO_LRU, C_ITEM_DESTROY_UNREFERENCED,
// C_ITEM_UNSHARED), passed on unchanged.
c_item_t* obtain_loaded_resource(const string& name, const unit_descriptor_t* descriptor, unsigned flags);

}  // namespace zelvo
