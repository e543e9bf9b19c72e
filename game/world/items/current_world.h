// The world of the module's current controller.
//
// World items and nodes reach the loaded world (its item and node arrays and its index
// operations) through the current controller when that controller holds a world.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;

// The current controller when it is a world controller (base_ctrl_u or derived), else
// null.
base_ctrl_u* current_world();

}  // namespace zelvo

#pragma GCC visibility pop
