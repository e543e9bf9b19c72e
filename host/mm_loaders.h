// The memory manager's resource loaders and plain resources.
//
// A resource asked for by name without a class gets the class of the first registered
// loader (resource_loader.h) that detects it, asked from the last registered to the first.
// The host's fall-back loader, registered when the "mm" process is created and unregistered
// when it is destroyed, detects every name and makes it a plain resource (plain_u): the
// file's bytes as the item's data. Modules register their loaders for their file kinds after
// it, so theirs are asked first. The list holds MM_LOADER_MAX loaders in registration order.
#pragma once

#include "zxcore/strings/string.h"
#include "zxshared/resource/resource_loader.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

constexpr unsigned MM_LOADER_MAX = 64;

// A plain resource: the whole file named by its item, loaded as it is. Holds a lock on the
// "mm" process while bound. Class name "plain", no attributes of its own.
class plain_u : public resource_unit_u {
    ZX_UNIT(plain_u, resource_unit_u);

    void bind_item(c_item_t* bound) override;
    void unbind_item(c_item_t* bound) override;
    // Reads the file into the item's data (ufs_plain_load); true on success.
    bool load_memory() override;
};

extern "C" {

// Appends the loader and sets its registered flag; true. A loader that is registered
// already, or a full list, is refused with an error; false.
bool mm_register_loader(resource_loader_t* loader);
// Removes the loader (the others keep their order) and clears its flag; true. A loader
// whose flag is clear, or one that is not in the list, is refused with an error; false.
bool mm_unregister_loader(resource_loader_t* loader);

}  // extern "C"

// The class of a resource asked for by name without one (see above), or null with an error.
const unit_descriptor_t* mm_loaders_choose_class(const string& name);
// The number of registered loaders.
unsigned mm_loaders_count();
// The host's fall-back loader.
resource_loader_t& mm_fallback_loader();

}  // namespace zelvo
