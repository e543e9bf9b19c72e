/*
 * Draws the water in a single pass whose look depends on the path: one base texture on the older
 * paths, a normal map and a reflection on the others. init ties four vertex uniforms to fields of
 * fx_values, and pre_parametrize refills those fields before each draw from the camera packet and
 * the material.
 */
#include "game/render/effects/fx_values.h"
#include "game/render/effects/world/world_effects.h"
#include "game/render/effects/world/world_pass_make.h"
#include "rendbase/r_param.h"
#include "zxcore/math/matrix_ops.h"
#include "zxshared/render/material.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {

ZX_UNIT_DEFINE(vek4_water_u);
ZX_UNIT_DEFINE(vek4_water_pass_u);

namespace {

// The water's vertex uniforms, three floats each, and the module values behind them.
struct water_uniform_t {
    const char* name;
    const vec3_t* value;
};
// The table holds addresses, not values, so it stays right while the fields change from draw to
// draw.
const water_uniform_t WATER_UNIFORMS[] = {
    {"water.ws_eye_position", &fx_values.water_eye_position},
    {"water.water_fog_distances", &fx_values.water_fog_distances},
    {"water.water_color", &fx_values.water_color},
    {"water.horizon_color", &fx_values.horizon_color},
};

}  // namespace

effect_pass_u* vek4_water_u::create_pass(const string& pass_name)
{
    return world_make_default_pass<vek4_water_pass_u>(*this, pass_name);
}

bool vek4_water_pass_u::init(r_context_t* context)
{
    choose_queue();
    bind_attribute(context, "v.position", FX_FIBRE_POSITION);
    bind_attribute(context, "v.normal", FX_FIBRE_NORMAL);
    bind_attribute(context, "v.color", FX_FIBRE_COLOR);
    bind_transform(context);
    bind_sun(context);
    bind_truck(context);
    bind_fog(context);
    bind_texgen(context, 0);
    for (const water_uniform_t& uniform : WATER_UNIFORMS) {
        effect_param_data_t data;
        data.type = R_PARAM_FLOAT3;
        data.offset = reinterpret_cast<uintptr_t>(uniform.value);
        vertex_uniform(context, string(uniform.name), data);
    }
    // These paths sample the base texture alone and return before the normal and reflection
    // samplers.
    if (world_is_path(GFX_PATH_GL1X) || world_is_path(GFX_PATH_ARB) || world_is_path(GFX_PATH_NV1X)) {
        texture_sampler(context, string("texture_base"));
        return true;
    }
    texture_sampler(context, string("texture_normal"));
    texture_sampler(context, string("texture_reflection"));
    if (world_is_path(GFX_PATH_R2XX)) texture_sampler(context, string("normcube"));
    return true;
}

void vek4_water_pass_u::pre_parametrize(const r_proto_t& proto)
{
    const fx_draw_t draw(*this, proto);
    compute_common(draw);
    compute_texgen(draw, 0);
    vec3_t eye(0.0f, 0.0f, 0.0f);
    // The origin of camera space taken through the inverse matrix is the eye's place in the world.
    // Without a camera packet the eye stays at zero instead of keeping the last draw's.
    if (const pp_camera_u* camera = draw.packets.camera()) mult_zero_matrix(&eye, camera->matrix_inv);
    const vec4_t* aux = draw.material.aux;
    fx_values.water_eye_position = eye;
    // Only two distances exist; the zero fills the third float of the uniform, so an aux[1]
    // starting 50, 400 gives (50, 400, 0).
    fx_values.water_fog_distances = vec3_t(aux[1].x, aux[1].y, 0.0f);
    fx_values.water_color = aux[2].xyz();
    fx_values.horizon_color = aux[3].xyz();
}

}  // namespace zelvo
