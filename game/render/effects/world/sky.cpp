/*
 * Draws the sky from a base and an over texture in a single pass. init binds the inputs once, and
 * pre_parametrize only runs the common steps, since the blend colour comes straight from the
 * draw's paint packet.
 */
#include <cstddef>

#include "game/render/effects/world/world_effects.h"
#include "game/render/effects/world/world_pass_make.h"
#include "rendbase/r_param.h"

namespace zelvo {

ZX_UNIT_DEFINE(vek4_sky_u);
ZX_UNIT_DEFINE(vek4_sky_pass_u);

effect_pass_u* vek4_sky_u::create_pass(const string& pass_name)
{
    return world_make_default_pass<vek4_sky_pass_u>(*this, pass_name);
}

bool vek4_sky_pass_u::init(r_context_t* context)
{
    const bool is_single_texture = world_is_path(GFX_PATH_GL1X);
    choose_queue();
    bind_attribute(context, "v.position", FX_FIBRE_POSITION);
    bind_attribute(context, "v.normal", FX_FIBRE_NORMAL);
    bind_attribute(context, "v.color", FX_FIBRE_COLOR);
    bind_attribute(context, "v.tex_coord_0", FX_FIBRE_TEX_COORD_0);
    // Set 1 is left out on the GL1X path together with texture_over, sampled below only on other
    // paths.
    bind_attribute(context, "v.tex_coord_1", FX_FIBRE_TEX_COORD_0 + 1, is_single_texture);
    bind_transform(context);
    bind_sun(context);
    bind_truck(context);
    bind_fog(context);
    effect_param_data_t blend;
    blend.type = R_PARAM_FLOAT4;
    blend.slot = int32_t(PP_SLOT_PAINT);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // The offset counts from the start of the packet in the paint slot, so each draw's own colour
    // is read and nothing has to be copied to fx_values.
    blend.offset = offsetof(vek4pp_paint_u, color);
#pragma GCC diagnostic pop
    fragment_uniform(context, string("blend"), blend);
    texture_sampler(context, string("texture_base"));
    if (!is_single_texture) texture_sampler(context, string("texture_over"));
    return true;
}

void vek4_sky_pass_u::pre_parametrize(const r_proto_t& proto)
{
    const fx_draw_t draw(*this, proto);
    compute_common(draw);
}

}  // namespace zelvo
