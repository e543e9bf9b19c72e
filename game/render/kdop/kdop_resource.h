// Hull trees loaded from ".btr" files as resources of the memory manager.
//
// A hull file (kdop_file.h) asked for by path through the memory manager is served by the
// game-support layer's loader as a kdop_u: its item's data is the tree's node block, root
// first. Children are offsets inside the block, so the manager moves the block as it is.
// The game itself asks for no hull file; any code may, by path.
#pragma once

#include "game/render/kdop/kdop.h"
#include "game/render/support/gamesup_resource.h"
#include "zxshared/resource/resource_loader.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Class name "kdop", no attributes. Created by the memory manager for a ".btr" item; while
// bound it holds a game-support lock (gamesup_resource_u).
class kdop_u : public gamesup_resource_u {
    ZX_UNIT(kdop_u, gamesup_resource_u);

    // Reads the item's file from the mounted tree and writes its node block as the item's
    // data. False, with the item left unloaded, when the file cannot be opened or read or
    // its block cannot be had (nothing logged: the manager warns of the failed load), and
    // for a malformed file ("[kdop] Hull file '%s' is malformed.").
    bool load_memory() override;
};

// The root of a loaded hull's block (the block's first node); null without data.
inline const kdop_t* kdop_get_root(const kdop_u* hull)
{
    return hull && hull->item ? static_cast<const kdop_t*>(hull->item->data) : nullptr;
}

// The game-support layer's loader: extension ".btr", class kdop_u.
resource_loader_t* kdop_get_loader();

// Frees the data of every hull resource that nobody references and removes those resources.
void kdop_free_unreferenced();

}  // namespace zelvo

#pragma GCC visibility pop
