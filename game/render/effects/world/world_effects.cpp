/*
 * Registers the world effects by walking one table of class descriptors, each effect followed by
 * its pass. A new effect needs both its descriptors in this table to be registered here.
 */
#include "game/render/effects/world/world_effects.h"

#include "zxcore/units/unit_bank.h"

namespace zelvo {

bool vek4_world_effects_register(unit_bank_t& bank)
{
    const unit_descriptor_t* const classes[] = {
        &vek4_untextured_u::unit_descriptor,          &vek4_untextured_pass_u::unit_descriptor,
        &vek4_single_textured_u::unit_descriptor,     &vek4_single_textured_pass_u::unit_descriptor,
        &vek4_double_textured_u::unit_descriptor,     &vek4_double_textured_pass_u::unit_descriptor,
        &vek4_double_textured_env_u::unit_descriptor, &vek4_double_textured_env_pass_u::unit_descriptor,
        &vek4_triple_textured_u::unit_descriptor,     &vek4_triple_textured_pass_u::unit_descriptor,
        &vek4_triple_textured_env_u::unit_descriptor, &vek4_triple_textured_env_pass_u::unit_descriptor,
        &vek4_sky_u::unit_descriptor,                 &vek4_sky_pass_u::unit_descriptor,
        &vek4_water_u::unit_descriptor,               &vek4_water_pass_u::unit_descriptor,
    };
    for (const unit_descriptor_t* d : classes) {
        // Stops at the first refusal and leaves the classes before it in the bank: if the third is
        // refused, the untextured pair stays registered.
        if (!bank.register_class(*d)) return false;
    }
    return true;
}

}  // namespace zelvo
