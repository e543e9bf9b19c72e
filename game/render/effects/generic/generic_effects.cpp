/*
 * Holds the single instance of the per-draw values that the passes' uniforms point at, and hands
 * the classes of both families to a unit bank, UI first.
 */
#include "game/render/effects/generic/generic_effects.h"

#include "game/render/packets/packet_classes.h"
#include "zxcore/units/unit_bank.h"

namespace zelvo {

generic_values_t generic_values;

void generic_effects_register(unit_bank_t& bank)
{
    const unit_descriptor_t* const classes[] = {
        &ui_u::unit_descriptor,  &ui_pass_u::unit_descriptor,  &ui_packet_u::unit_descriptor,
        &dry_u::unit_descriptor, &dry_pass_u::unit_descriptor, &drypp_texprojection_u::unit_descriptor,
    };
    for (const unit_descriptor_t* d : classes) bank.register_class(*d);
}

}  // namespace zelvo
