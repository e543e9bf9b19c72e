// The particle set a model places on one of its locators.
//
// A model's locator named like a unit of class "model_particle" (from the hook-up units of
// "/unit/hookup") gets a clone of it. Its generators write their vertices in eye space, so
// it draws with the module's eye-space packet array whatever its owner's states say.
#pragma once

#include "game/render/particles/particle_set.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Class "model_particle", registered by the module's class rows; no attributes of its own.
class model_particle_u : public particle_set_u {
    ZX_UNIT(model_particle_u, particle_set_u);

    // Ignores the map and binds pp_array_eye_space.
    void set_states(const hookup_map_t* states) override;
};

}  // namespace zelvo

#pragma GCC visibility pop
