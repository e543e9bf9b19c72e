/*
 * Registers the family's needs in sequence, with the packet classes going to the default unit
 * system's bank and the effect classes to the engine's. A missing system or bank, or a refused
 * class, ends the sequence with false.
 */
#include "game/render/effects/vek4_effects.h"

#include "game/engine_api.h"
#include "game/render/effects/fx_values.h"
#include "game/render/effects/world/world_effects.h"
#include "game/render/packets/packet_classes.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/effect/effect_registry.h"

namespace zelvo {

bool vek4_effects_register()
{
    fx_flat_factor_register();
    r_effect_register_directory(string("/effect/vek4"));
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("[r_effect] There is no unit system to register the game's packet classes with.");
        return false;
    }
    // Nothing is rolled back on failure: the variable and the directory above stay registered.
    if (!vek4_packet_classes_register(system->get_bank())) return false;
    unit_bank_t* bank = engine_api_table.get_engine_ubank();
    if (!bank) {
        error("[r_effect] There is no engine class bank for the game's effect classes.");
        return false;
    }
    return vek4_world_effects_register(*bank);
}

}  // namespace zelvo
