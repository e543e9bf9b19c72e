/*
 * Draws geometry without textures in a single pass: init binds position, normal, colour and the
 * common inputs, and pre_parametrize runs just the four common steps.
 */
#include "game/render/effects/world/world_effects.h"
#include "game/render/effects/world/world_pass_make.h"

namespace zelvo {

ZX_UNIT_DEFINE(vek4_untextured_u);
ZX_UNIT_DEFINE(vek4_untextured_pass_u);

effect_pass_u* vek4_untextured_u::create_pass(const string& pass_name)
{
    return world_make_default_pass<vek4_untextured_pass_u>(*this, pass_name);
}

bool vek4_untextured_pass_u::init(r_context_t* context)
{
    choose_queue();
    bind_attribute(context, "v.position", FX_FIBRE_POSITION);
    // With VEK4_FLAT no normal is bound; the colour attribute is bound either way.
    bind_attribute(context, "v.normal", FX_FIBRE_NORMAL, has_flag(VEK4_FLAT));
    bind_attribute(context, "v.color", FX_FIBRE_COLOR);
    bind_transform(context);
    bind_sun(context);
    bind_truck(context);
    bind_fog(context);
    return true;
}

void vek4_untextured_pass_u::pre_parametrize(const r_proto_t& proto)
{
    const fx_draw_t draw(*this, proto);
    compute_common(draw);
}

}  // namespace zelvo
