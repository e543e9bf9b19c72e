/*
 * Draws a base, a specular and a reflection texture with a paint colour, in one pass or two. The
 * environment belongs to parts 0 and 2, and the paint uniform to parts 0 and 1. pre_parametrize
 * runs the common steps first and then adjusts the sun's specular colour and the paint in
 * fx_values.
 */
#include "game/render/effects/fx_values.h"
#include "game/render/effects/world/world_effects.h"
#include "game/render/effects/world/world_pass_make.h"
#include "rendbase/r_param.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {

ZX_UNIT_DEFINE(vek4_triple_textured_env_u);
ZX_UNIT_DEFINE(vek4_triple_textured_env_pass_u);

effect_pass_u* vek4_triple_textured_env_u::create_pass(const string& pass_name)
{
    world_pass_setup_t setup;
    if (pass_name == string("default")) {
        setup.part = 0;
    } else if (pass_name == string("arb1_1") || pass_name == string("nv1x_1")) {
        setup.part = 1;
        setup.no_specular = true;
    } else if (pass_name == string("arb1_2") || pass_name == string("nv1x_2")) {
        setup.part = 2;
        setup.fog_to_black = true;
    } else {
        return nullptr;
    }
    return world_make_pass<vek4_triple_textured_env_pass_u>(*this, setup);
}

bool vek4_triple_textured_env_pass_u::init(r_context_t* context)
{
    choose_queue();
    bind_attribute(context, "v.position", FX_FIBRE_POSITION);
    bind_attribute(context, "v.normal", FX_FIBRE_NORMAL);
    bind_attribute(context, "v.color", FX_FIBRE_COLOR);
    bind_attribute(context, "v.tex_coord_0", FX_FIBRE_TEX_COORD_0);
    bind_transform(context);
    bind_sun(context);
    bind_truck(context);
    bind_fog(context);
    if (part != 1) bind_environment(context, 2);
    if (part != 2) {
        effect_param_data_t paint;
        paint.type = R_PARAM_FLOAT4;
        // The uniform is bound once to the address of a module value, so each draw's colour
        // reaches it by being written there in pre_parametrize.
        paint.offset = reinterpret_cast<uintptr_t>(&fx_values.paint_color);
        fragment_uniform(context, string("paint_color"), paint);
    }
    if (world_is_path(GFX_PATH_GL1X)) {
        texture_sampler(context, string("texture_base"));
        return true;
    }
    if (part != 2) texture_sampler(context, string("texture_base"));
    if (part != 1) {
        texture_sampler(context, string("texture_spec"));
        texture_sampler(context, string("texture_reflection"));
    }
    return true;
}

void vek4_triple_textured_env_pass_u::pre_parametrize(const r_proto_t& proto)
{
    const fx_draw_t draw(*this, proto);
    compute_common(draw);
    if (part != 1) compute_environment(draw, 2);
    // Has to follow compute_common, which sets the sun's values anew for the draw; otherwise the
    // doubling would pile up. The w is kept because it is the exponent: (0.4, 0.4, 0.4, 16)
    // becomes (0.8, 0.8, 0.8, 16).
    fx_values.sun_specular = mul(fx_values.sun_specular, vec4_t(2.0f, 2.0f, 2.0f, 1.0f));
    const vek4pp_paint_u* paint = draw.packets.paint();
    const bool is_painted = has_flag(VEK4_PAINT_FROM_PACKET) && paint && paint->use_color;
    // White is written when the flag, the packet or use_color is missing, so a former draw's paint
    // does not linger in the shared value.
    fx_values.paint_color = is_painted ? paint->color : vec4_t(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace zelvo
