// Registration of the game's own ("vek4") effects.
//
// The module guard registers, while it is constructed, what the game's effects need: the
// five "vek4pp_" packet classes in the default unit system's bank.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// True; an error when there is no default unit system or a class is refused.
bool vek4_effects_register();

}  // namespace zelvo

#pragma GCC visibility pop
