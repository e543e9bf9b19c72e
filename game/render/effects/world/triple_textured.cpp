/*
 * Draws three textures in one pass, or the base in part 1 and the mask and over textures in part
 * 2. create_pass stores the part, and init uses it to choose attributes and samplers.
 * pre_parametrize ignores it and runs the same steps for each part.
 */
#include "game/render/effects/world/world_effects.h"
#include "game/render/effects/world/world_pass_make.h"

namespace zelvo {

ZX_UNIT_DEFINE(vek4_triple_textured_u);
ZX_UNIT_DEFINE(vek4_triple_textured_pass_u);

effect_pass_u* vek4_triple_textured_u::create_pass(const string& pass_name)
{
    world_pass_setup_t setup;
    if (pass_name == string("default")) {
        setup.part = 0;
    } else if (pass_name == string("arb1_1") || pass_name == string("nv1x_1")) {
        setup.part = 1;
    } else if (pass_name == string("arb1_2") || pass_name == string("nv1x_2")) {
        setup.part = 2;
    } else {
        return nullptr;
    }
    return world_make_pass<vek4_triple_textured_pass_u>(*this, setup);
}

bool vek4_triple_textured_pass_u::init(r_context_t* context)
{
    const bool is_single_texture = world_is_path(GFX_PATH_GL1X);
    choose_queue();
    bind_attribute(context, "v.position", FX_FIBRE_POSITION);
    bind_attribute(context, "v.normal", FX_FIBRE_NORMAL, has_flag(VEK4_FLAT));
    bind_attribute(context, "v.color", FX_FIBRE_COLOR);
    // Part 2 does not sample the base, so it needs no set 0. A generated set needs no attribute
    // either: with flags 0x40 set 1 is skipped, while set 2 still goes to fibre 10.
    bind_attribute(context, "v.tex_coord_0", FX_FIBRE_TEX_COORD_0, part == 2 || has_flag(VEK4_TEXGEN_0));
    if (part != 1) {
        bind_attribute(context, "v.tex_coord_1", FX_FIBRE_TEX_COORD_0 + 1,
                       has_flag(VEK4_TEXGEN_1) || is_single_texture);
        bind_attribute(context, "v.tex_coord_2", FX_FIBRE_TEX_COORD_0 + 2,
                       has_flag(VEK4_TEXGEN_2) || is_single_texture);
    }
    bind_transform(context);
    bind_sun(context);
    bind_truck(context);
    bind_fog(context);
    bind_texgen(context, 0);
    bind_texgen(context, 1);
    bind_texgen(context, 2);
    // The GL1X path returns before the part is looked at, so it samples the base alone even for
    // part 2.
    if (is_single_texture) {
        texture_sampler(context, string("texture_base"));
        return true;
    }
    if (part != 2) texture_sampler(context, string("texture_base"));
    if (part != 1) {
        texture_sampler(context, string("texture_mask"));
        texture_sampler(context, string("texture_over"));
    }
    return true;
}

void vek4_triple_textured_pass_u::pre_parametrize(const r_proto_t& proto)
{
    const fx_draw_t draw(*this, proto);
    compute_common(draw);
    compute_texgen(draw, 0);
    compute_texgen(draw, 1);
    compute_texgen(draw, 2);
}

}  // namespace zelvo
