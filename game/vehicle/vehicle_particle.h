// The particle emitter of a vehicle: smoke, dust or sparks on a locator of its model.
//
// A locator named like a unit of the class "vehicle_particle" gets a clone of it; the
// vehicle hands its particle flag word over the hook-up map (vehicle.h), and the emitter
// spawns while that word shares a bit with its active_flag. Its generators write their
// vertices in eye space, so they draw with the module's eye-space packet array.
#pragma once

#include <cstdint>

#include "game/render/particles/particle_set.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Class "vehicle_particle". Cloned and owned by the model object it hangs on.
class vehicle_particle_u : public particle_set_u {
    ZX_UNIT(vehicle_particle_u, particle_set_u);

    // Binds pp_array_eye_space; the map's value of this class, when present, becomes the
    // watched flag word (its address; null unbinds).
    void set_states(const hookup_map_t* states) override;
    // The set's update, then emit = (word & active_flag) != 0 while a word is bound (the
    // new value acts at the next update).
    void update() override;

    const uint32_t* get_flag_word() const { return flag_word_; }

    uint32_t active_flag = 0;  // the particle bits that make this emitter spawn

private:
    const uint32_t* flag_word_ = nullptr;  // the vehicle's, not owned
};

}  // namespace zelvo

#pragma GCC visibility pop
