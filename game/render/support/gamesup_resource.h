// The base of the game-support layer's resources (the hull files of kdop_resource.h).
#pragma once

#include "zxshared/resource/resource_unit.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Class name "gamesup_resource", no attributes. While bound to its memory-manager item it
// holds one game-support lock (gamesup_lock, gamesup.h). Created and destroyed by the
// memory manager.
class gamesup_resource_u : public resource_unit_u {
    ZX_UNIT(gamesup_resource_u, resource_unit_u);

    // The base binding, then the lock.
    void bind_item(c_item_t* bound) override;
    // The unlock, then the base unbinding.
    void unbind_item(c_item_t* bound) override;
};

}  // namespace zelvo

#pragma GCC visibility pop
