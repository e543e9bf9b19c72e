// The binding steps of the world effects' passes (vek4_effect.h).
#include <cstddef>

#include "game/render/effects/fx_values.h"
#include "game/render/effects/vek4_effect.h"
#include "game/render/shaderlib/shaderlib.h"
#include "rendbase/r_param.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {

namespace {

// The packets' members lie where their attribute rows say; the passes read them by offset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr uintptr_t CAMERA_PROJECTION = offsetof(pp_camera_u, projection);
// Passed with PP_SLOT_FOG by bind_fog. The uniform takes four floats from here, so the density in
// fog_data.w travels with the colour.
constexpr uintptr_t FOG_DATA = offsetof(pp_fog_u, fog_data);
constexpr uintptr_t SUN_DIRECTION = offsetof(vek4pp_scene_light_u, es_direction);
constexpr uintptr_t TRUCK_POSITION = offsetof(vek4pp_truck_light_u, position);
constexpr uintptr_t TRUCK_DIRECTION = offsetof(vek4pp_truck_light_u, spot_direction);
constexpr uintptr_t TRUCK_EXPONENT = offsetof(vek4pp_truck_light_u, spot_exponent);
constexpr uintptr_t TRUCK_ATTENUATION = offsetof(vek4pp_truck_light_u, attenuation);
#pragma GCC diagnostic pop

// Describes a uniform whose value lies inside a packet: offset counts bytes from the start of the
// packet in that slot, so it means nothing without the slot.
effect_param_data_t in_packet(unsigned type, unsigned slot, uintptr_t offset)
{
    effect_param_data_t data;
    data.type = type;
    data.slot = int32_t(slot);
    data.offset = offset;
    return data;
}

// Here offset holds an absolute address instead of a distance into a packet, and slot keeps its
// default. The address is stored, not the value, so the pointed-to object must outlive the
// binding. Callers pass members of the global fx_values, which the compute steps rewrite for each
// draw.
effect_param_data_t module_value(unsigned type, const void* value)
{
    effect_param_data_t data;
    data.type = type;
    data.offset = reinterpret_cast<uintptr_t>(value);
    return data;
}

bool is_fixed_vertex_path()
{
    return shd_uses_fixed_vertex_processing(r_effect_get_path());
}

const char* const TEXGEN_X[FX_TEXGEN_SETS] = {"texgen_0.gen_x", "texgen_1.gen_x", "texgen_2.gen_x"};
const char* const TEXGEN_Y[FX_TEXGEN_SETS] = {"texgen_0.gen_y", "texgen_1.gen_y", "texgen_2.gen_y"};
// Indexed by set number. Entry 0 only keeps the numbering straight, as bind_environment returns
// before looking up set 0.
const char* const ENV_MATRIX[FX_TEXGEN_SETS] = {"", "texgen_1.env_matrix", "texgen_2.env_matrix"};

}  // namespace

// VEK4_QUEUE_2 is tested first, so it wins when both queue flags are set; with neither flag the
// effect goes to queue 0.
void vek4_effect_pass_u::choose_queue()
{
    const unsigned queue = has_flag(VEK4_QUEUE_2) ? 2 : has_flag(VEK4_QUEUE_1) ? 1 : 0;
    shaderlib_set_effect_queue(effect, queue);
}

void vek4_effect_pass_u::bind_attribute(r_context_t* context, const char* name, unsigned fibre, bool skip)
{
    if (skip) return;
    vertex_attribute(context, string(name), fibre);
}

// The fixed vertex path takes projection and model-view as two matrices, the projection straight
// from the camera packet. Other paths take the finished product from fx_values, plus the same
// model-view matrix.
void vek4_effect_pass_u::bind_transform(r_context_t* context)
{
    const bool is_fixed = is_fixed_vertex_path();
    if (is_fixed) {
        vertex_uniform(context, string("transform.p_matrix"),
                       in_packet(R_PARAM_FLOAT4X4, PP_SLOT_CAMERA, CAMERA_PROJECTION));
    } else {
        vertex_uniform(context, string("transform.mvp_matrix"),
                       module_value(R_PARAM_FLOAT4X4, &fx_values.mvp_matrix));
    }
    vertex_uniform(context, string("transform.mv_matrix"), module_value(R_PARAM_FLOAT4X4, &fx_values.mv_matrix));
    // compute_transform fills mvp_matrix only when this is set, so binding must come before the
    // first compute. If the two disagreed, the program would read a matrix left from another draw.
    programmable_vertex = !is_fixed;
}

// On the fixed vertex path no sun uniforms are bound. Only the state flags are recorded, and
// color_material and light_model_color are on for every fixed path except GFX_PATH_GL1X.
void vek4_effect_pass_u::bind_sun(r_context_t* context)
{
    fixed_vertex = is_fixed_vertex_path();
    if (fixed_vertex) {
        const bool is_multitexture = r_effect_get_path() != GFX_PATH_GL1X;
        color_material = is_multitexture;
        light_model_color = is_multitexture;
        return;
    }
    // The direction is read unchanged from the packet. The three colours come from fx_values
    // because compute_sun first combines them with the material, paint and flat factor; binding
    // the packet's colours would lose that.
    vertex_uniform(context, string("sun.es_direction"), in_packet(R_PARAM_FLOAT3, PP_SLOT_SCENE_LIGHT, SUN_DIRECTION));
    vertex_uniform(context, string("sun.ambient"), module_value(R_PARAM_FLOAT4, &fx_values.sun_ambient));
    vertex_uniform(context, string("sun.diffuse"), module_value(R_PARAM_FLOAT4, &fx_values.sun_diffuse));
    vertex_uniform(context, string("sun.specular"), module_value(R_PARAM_FLOAT4, &fx_values.sun_specular));
}

// Split like the sun: position, direction, exponent and attenuation come straight from the packet,
// the colours from what compute_truck wrote. The fixed vertex path records its flag and binds
// nothing.
void vek4_effect_pass_u::bind_truck(r_context_t* context)
{
    fixed_vertex = is_fixed_vertex_path();
    if (fixed_vertex) return;
    vertex_uniform(context, string("truck.es_position"), in_packet(R_PARAM_FLOAT3, PP_SLOT_TRUCK_LIGHT, TRUCK_POSITION));
    vertex_uniform(context, string("truck.es_direction"),
                   in_packet(R_PARAM_FLOAT3, PP_SLOT_TRUCK_LIGHT, TRUCK_DIRECTION));
    vertex_uniform(context, string("truck.spot_exponent"),
                   in_packet(R_PARAM_FLOAT, PP_SLOT_TRUCK_LIGHT, TRUCK_EXPONENT));
    vertex_uniform(context, string("truck.attenuation"),
                   in_packet(R_PARAM_FLOAT3, PP_SLOT_TRUCK_LIGHT, TRUCK_ATTENUATION));
    vertex_uniform(context, string("truck.ambient"), module_value(R_PARAM_FLOAT4, &fx_values.truck_ambient));
    vertex_uniform(context, string("truck.diffuse"), module_value(R_PARAM_FLOAT4, &fx_values.truck_diffuse));
    vertex_uniform(context, string("truck.specular"), module_value(R_PARAM_FLOAT4, &fx_values.truck_specular));
}

void vek4_effect_pass_u::bind_fog(r_context_t* context)
{
    fixed_fog = shd_uses_fixed_fog_processing(r_effect_get_path());
    if (fixed_fog) return;
    // Black fog needs a density scaled per draw, so it reads the colour compute_fog writes;
    // ordinary fog reads the packet's own data.
    const effect_param_data_t color = has_flag(VEK4_FOG_BLACK_MASK)
                                          ? module_value(R_PARAM_FLOAT4, &fx_values.black_fog_color)
                                          : in_packet(R_PARAM_FLOAT4, PP_SLOT_FOG, FOG_DATA);
    fragment_uniform(context, string("fog_color"), color);
}

void vek4_effect_pass_u::bind_texgen(r_context_t* context, unsigned set)
{
    // The range test stands first because set indexes the name and plane arrays below.
    // compute_texgen has the same guard, so planes are bound for just those sets that get
    // computed.
    if (set >= FX_TEXGEN_SETS || !has_flag(vek4_texgen_flag(set))) return;
    vertex_uniform(context, string(TEXGEN_X[set]), module_value(R_PARAM_FLOAT4, &fx_values.texgen_gen_x[set]));
    vertex_uniform(context, string(TEXGEN_Y[set]), module_value(R_PARAM_FLOAT4, &fx_values.texgen_gen_y[set]));
}

// Accepts sets 1 and 2 only, the same range as compute_environment, which fills both values bound
// here.
void vek4_effect_pass_u::bind_environment(r_context_t* context, unsigned set)
{
    if (set < 1 || set >= FX_TEXGEN_SETS) return;
    vertex_uniform(context, string(ENV_MATRIX[set]), module_value(R_PARAM_FLOAT4X4, &fx_values.env_matrix[set]));
    fragment_uniform(context, string("environment"), module_value(R_PARAM_FLOAT4, &fx_values.environment_color[set]));
    // env_texgen is assigned only on a fixed vertex path; elsewhere it keeps the value it had.
    if (is_fixed_vertex_path()) env_texgen = r_effect_get_path() != GFX_PATH_GL1X;
}

}  // namespace zelvo
