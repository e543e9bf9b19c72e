/*
 * Binds one fixed packet array to a particle set, ignoring the states passed.
 */
#include "game/render/particles/model_particle.h"

#include "game/render/packets/global_packets.h"

namespace zelvo {

ZX_UNIT_DEFINE(model_particle_u);

void model_particle_u::set_states(const hookup_map_t*)
{
    set_packets(pp_array_eye_space);
}

}  // namespace zelvo
