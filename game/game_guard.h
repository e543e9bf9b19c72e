// The game module's guard process.
//
// The module's entry creates one guard in dl_register. The guard installs the game's
// translator for the shared library's localisation and sets up the markup text (localised)
// while it runs, and on shutdown shuts the markup text down and releases the language pack and the memory manager's lock that the module took at
// registration. Everything of the module that must not outlive its services (every entity
// of the module's classes, and the loaders, model classes and shader library of the
// game's renderer) holds the guard with game_guard_lock while it exists, so the guard does
// not die, and the module is not reported ready to unload, while such objects live.
#pragma once

#include "zxshared/process/dlguard_proc.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The texture object of the water's normal map that the guard makes.
constexpr const char* WATER_NOISE_TEXTURE_NAME = "/procedural/water_noise.tobj";

// The module's guard: "__dl_guard", priority 1000, holding the module's handle, which it
// reports to the host once it has died. Created by the module's dl_register, deleted by
// the scheduler after its death.
class game_guard_proc_t : public dlguard_proc_t {
public:
    // Sets the module-wide guard pointer, requests the localisation's work buffers,
    // installs the language pack's translator, starts the shader library and registers the
    // game's effect classes, creates the water's normal map (WATER_NOISE_TEXTURE_NAME) and
    // lists it with the shader library, sets up the markup text (pml_init) and turns its localisation
    // on.
    explicit game_guard_proc_t(void* module);
    // Clears the module-wide guard pointer.
    ~game_guard_proc_t() override;

    // In state 0 advances the shader library's dynamic textures with the guard's running
    // time; in state 1 turns the markup text's localisation off and shuts it down
    // (pml_shutdown), takes the water's normal map off the shader library's list and deletes
    // it, gives the localisation's buffers back, releases the language pack and frees the
    // shader library's queues; in
    // state 3 gives the memory manager's lock back (process_mm_unlock); then the base,
    // which reports the module in state 3.
    void system() override;
};

// The running guard, or null before dl_register and after its death.
game_guard_proc_t* game_guard();

// Raise and lower the guard's lock count (and its parents'); nothing while there is no
// guard.
void game_guard_lock();
void game_guard_unlock();

}  // namespace zelvo

#pragma GCC visibility pop
