/*
 * Hands the game's packet classes to the default unit system's bank.
 */
#include "game/render/packets/vek4_effects.h"

#include "game/render/packets/packet_classes.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

bool vek4_effects_register()
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("[r_effect] There is no unit system to register the game's packet classes with.");
        // Still true: the logged error is the only sign of the failure.
        return true;
    }
    vek4_packet_classes_register(system->get_bank());
    return true;
}

}  // namespace zelvo
