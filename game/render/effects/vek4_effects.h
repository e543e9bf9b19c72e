// Registration of the game's own ("vek4") effects.
//
// The module guard registers, while it is constructed, what the game's effects need: the
// console variable "fx_flat_factor" (fx_values.h), the effect folder "/effect/vek4", the
// five "vek4pp_" packet classes in the default unit system's bank and the eight world
// effect and pass classes (world/world_effects.h) in the engine's bank. The guard's
// shutdown unregisters the variable (fx_flat_factor_unregister).
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Registers all of it in that order. False at the first registration that fails, after its
// error; what comes after it is not registered.
bool vek4_effects_register();

}  // namespace zelvo

#pragma GCC visibility pop
