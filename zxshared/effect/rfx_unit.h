// Effect description resources (".rfx").
//
// An effect description file is a resource of the memory manager: the ".rfx" loader binds
// such files to rfx_u units, which read the file into the item's data when the item is
// loaded and parse it into their rfx_t (rfx.h). The effect registry (effect_registry.h)
// loads descriptions and the effects (effect.h) read them. The parsed description stays
// with the unit when the item's data is unloaded; loading again parses the file anew.
#pragma once

#include "zxshared/effect/rfx.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

// Class name "rfx", no attributes. Created by the memory manager for a ".rfx" item and
// destroyed through the garbage list after the manager dropped it. While bound to an item
// it locks the shared library (zxshared_dl_lock).
class rfx_u : public resource_unit_u {
    ZX_UNIT(rfx_u, resource_unit_u);

    // Locks the library, then binds.
    void bind_item(c_item_t* bound) override;
    // Unbinds, then unlocks the library.
    void unbind_item(c_item_t* bound) override;
    // Reads the whole file named by the item into its data and parses it into an emptied
    // description. False when the file cannot be read (the plain load reports why) or the
    // parse fails (the reader reports why); a failed parse frees the data again, so that the
    // item does not pass for loaded.
    bool load_memory() override;

    rfx_t description;  // the parsed file; not copied by clone
};

// The ".rfx" loader and its class, registered with the host's memory manager by the
// library's system process: at its start, then, while it waits for its locks, what nobody
// references of the class is freed (hardware copies, data, then items, of every hardware
// type), and once it has died the loader is unregistered.
void rfx_register_loader();
void rfx_free_unreferenced();
void rfx_unregister_loader();

}  // namespace zelvo
