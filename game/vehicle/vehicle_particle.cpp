/*
 * Switches a particle emitter on and off by polling a flag word that it borrows through the
 * hook-up map.
 */
#include "game/vehicle/vehicle_particle.h"

#include "game/render/packets/global_packets.h"
#include "game/world/items/hookup_map.h"

namespace zelvo {

ZX_UNIT_DEFINE(vehicle_particle_u, ZX_UNIT_ATTR(active_flag, UINT32));

void vehicle_particle_u::set_states(const hookup_map_t* states)
{
    set_packets(pp_array_eye_space);
    if (!states) return;
    // A map without this class leaves the earlier binding in place.
    if (const hookup_map_t::value_t* value = states->find(&unit_descriptor))
        flag_word_ = static_cast<const uint32_t*>(*value);
}

void vehicle_particle_u::update()
{
    particle_set_u::update();
    if (flag_word_) emit = (*flag_word_ & active_flag) != 0;
}

}  // namespace zelvo
