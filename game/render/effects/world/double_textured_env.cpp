/*
 * Draws a base texture with an environment reflection on coordinate set 1, in one pass or two.
 * create_pass turns the pass name into a part number, and init and pre_parametrize branch on it
 * alike: part 1 neither binds nor computes the environment.
 */
#include "game/render/effects/world/world_effects.h"
#include "game/render/effects/world/world_pass_make.h"

namespace zelvo {

ZX_UNIT_DEFINE(vek4_double_textured_env_u);
ZX_UNIT_DEFINE(vek4_double_textured_env_pass_u);

effect_pass_u* vek4_double_textured_env_u::create_pass(const string& pass_name)
{
    world_pass_setup_t setup;
    if (pass_name == string("default")) {
        setup.part = 0;
    } else if (pass_name == string("arb1_1")) {
        setup.part = 1;
        setup.no_specular = true;
    } else if (pass_name == string("arb1_2")) {
        setup.part = 2;
        // In the fixed pipeline this pass fogs to black whatever the fog packet says, and has
        // specular 0.3 where part 1 has 0.
        setup.fog_to_black = true;
        setup.dim_specular = true;
    } else {
        return nullptr;
    }
    return world_make_pass<vek4_double_textured_env_pass_u>(*this, setup);
}

bool vek4_double_textured_env_pass_u::init(r_context_t* context)
{
    choose_queue();
    bind_attribute(context, "v.position", FX_FIBRE_POSITION);
    bind_attribute(context, "v.normal", FX_FIBRE_NORMAL, has_flag(VEK4_FLAT));
    bind_attribute(context, "v.color", FX_FIBRE_COLOR);
    bind_attribute(context, "v.tex_coord_0", FX_FIBRE_TEX_COORD_0, has_flag(VEK4_TEXGEN_0));
    bind_transform(context);
    bind_sun(context);
    bind_truck(context);
    bind_fog(context);
    bind_texgen(context, 0);
    if (part != 1) bind_environment(context, 1);
    texture_sampler(context, string("texture_base"));
    // The reflection needs a path and part that can sample it: on the ARB path "default" samples
    // the base alone, while "arb1_2" samples both textures.
    const bool is_base_only = world_is_path(GFX_PATH_GL1X) || (world_is_path(GFX_PATH_ARB) && part == 0);
    if (!is_base_only && part != 1) texture_sampler(context, string("texture_reflection"));
    return true;
}

void vek4_double_textured_env_pass_u::pre_parametrize(const r_proto_t& proto)
{
    const fx_draw_t draw(*this, proto);
    compute_common(draw);
    compute_texgen(draw, 0);
    if (part != 1) compute_environment(draw, 1);
}

}  // namespace zelvo
