// The game-support layer: turned on by the module's start-up, off by its guard's last phase.
//
// While on it holds one lock on the memory manager's process, serves ".btr" hull files
// through its loader (kdop_resource.h) and has registered the console variable
// "p_profile_draws" (for the console and the variable file; nothing reads it) and the
// particle classes "particle_gen" and "particle_set" in the default unit system's bank. Every bound
// game-support resource (gamesup_resource.h) holds a lock taken through the callbacks given
// here, the module guard's lock and unlock, so the module stays while one lives.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class cvar_t;

typedef void (*gamesup_lock_fn)();

// Records the pair; either may be null (nothing is called then).
void gamesup_set_lock_callbacks(gamesup_lock_fn lock, gamesup_lock_fn unlock);
// Call the recorded callbacks.
void gamesup_lock();
void gamesup_unlock();

// Takes the memory manager's process lock, registers the hull loader, then the variable
// "p_profile_draws" (default "0"), then particle_gen_u and particle_set_u in the default
// unit system's bank (the answer is the last one's). False at the first registration that
// fails (the host logs why) and without a default unit system; what was done stays for
// gamesup_shutdown to undo. A second call while on
// changes nothing and answers false.
bool gamesup_init();
// Unregisters the hull loader when gamesup_init registered it, then releases the memory
// manager's process lock. Nothing when the layer is off.
void gamesup_shutdown();

// "p_profile_draws".
extern cvar_t p_profile_draws;

}  // namespace zelvo

#pragma GCC visibility pop
