// The module's current controller.
//
// One pointer for the whole module, through which world items, segments, vehicles and the
// user interface reach the active controller's world. The world controller's constructor
// sets it and its destructor clears it, so it stays set after the game process has let
// go of a controller until the unit system's garbage collection has destroyed it: a
// controller switch waits for that before it makes the next controller.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class controller_u;

// The current controller, or null.
controller_u* current_controller();
// Sets it (null clears it).
void set_current_controller(controller_u* controller);

}  // namespace zelvo

#pragma GCC visibility pop
