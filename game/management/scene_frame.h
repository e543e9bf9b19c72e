// The start of a world scene on the screen, as the menu's background and the editor draw
// it: cleared to black at the process's time, seen from the view (camera packets and the
// context), lit by the environment's sun, heard from the view, and with the truck's head
// lights dark, since nothing in those scenes carries them.
#pragma once

#include "zxcore/math/placement.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class environment_u;
class r_context_t;

// The steps above for the view at time (seconds); without an environment there is no sun.
void begin_scene_frame(r_context_t* context, float time, const placement_t& view, environment_u* environment);

}  // namespace zelvo

#pragma GCC visibility pop
