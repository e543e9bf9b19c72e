// The per-draw steps of the world effects' passes (vek4_effect.h).
#include <cmath>

#include "game/render/effects/fx_steps.h"
#include "game/render/effects/fx_values.h"
#include "game/render/effects/vek4_effect.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxshared/render/material.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {

namespace {

// Stands in for the matrix of a missing packet. It is built once, on the first call, and then
// shared, so callers must not change it.
const mat4_t& identity()
{
    static const mat4_t m = [] {
        mat4_t i;
        matrix_set_identity(&i);
        return i;
    }();
    return m;
}

// The light's colours times the material's, the shininess in the specular's w; the paint
// and the flat factor as the effect flags say.
void light_colors(const vek4_effect_pass_u& pass, const fx_draw_t& draw, const vec4_t& ambient,
                  const vec4_t& diffuse, const vec4_t& specular, vec4_t* out_ambient, vec4_t* out_diffuse,
                  vec4_t* out_specular)
{
    const material_t& material = draw.material;
    *out_ambient = mul(ambient, material.ambient);
    *out_diffuse = mul(diffuse, material.diffuse);
    *out_specular = mul(specular, material.specular);
    // Must follow the multiplication, which writes its own product into w.
    out_specular->w = material.shininess;
    // Paint tints ambient and diffuse but not specular, so highlights keep the colour of light and
    // material.
    const vek4pp_paint_u* paint = draw.packets.paint();
    if (pass.has_flag(VEK4_PAINTABLE) && paint && paint->use_color) {
        *out_ambient = mul(*out_ambient, paint->color);
        *out_diffuse = mul(*out_diffuse, paint->color);
    }
    // Runs after the paint, so the share moved into ambient is already tinted, and reads diffuse
    // before clearing it. With a factor of 0.4, ambient 0.2 and diffuse 0.5 give 0.2 + 0.4 * 0.5 =
    // 0.4. Clearing specular also clears the shininess in its w.
    if (pass.has_flag(VEK4_FLAT)) {
        *out_ambient += fx_flat_factor * *out_diffuse;
        *out_diffuse = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        *out_specular = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

// The camera's world position: the origin through its eye-to-world matrix.
vec3_t camera_position(const fx_draw_t& draw)
{
    vec3_t position(0.0f, 0.0f, 0.0f);
    // Without a camera packet the position stays at the world origin.
    if (const pp_camera_u* camera = draw.packets.camera()) mult_zero_matrix(&position, camera->matrix_inv);
    return position;
}

// The plane that maps a world coordinate to tiles of size around the camera's coordinate.
// A size of 0 or one not finite gives the plane of size 1 without offset.
float tile_scale(float size)
{
    return size != 0.0f && std::isfinite(size) ? 1.0f / size : 1.0f;
}

// Gives the whole tiles between the origin and the camera, negated, which keeps coordinates near
// the camera small without shifting a repeating texture. For coordinate 25 and size 10, fmod
// leaves 5 and the offset is -20 / 10 = -2, so 25 maps to 2.5 - 2 = 0.5. fmod keeps the sign: -25
// gives offset 2 and maps to -0.5.
float tile_offset(float coordinate, float size)
{
    // A coordinate that is not finite drops only the offset; tile_scale still uses the size.
    if (size == 0.0f || !std::isfinite(size) || !std::isfinite(coordinate)) return 0.0f;
    return -(coordinate - std::fmod(coordinate, size)) / size;
}

}  // namespace

void fx_texgen_planes(const vec3_t& camera, const vec4_t& tiles, vec4_t* gen_x, vec4_t* gen_y)
{
    *gen_x = vec4_t(tile_scale(tiles.x), 0.0f, 0.0f, tile_offset(camera.x, tiles.x));
    *gen_y = vec4_t(0.0f, 0.0f, tile_scale(tiles.y), tile_offset(camera.z, tiles.y));
}

// The model-view product is written first because the second product is built from it. A missing
// packet counts as an identity matrix. When programmable_vertex is false, mvp_matrix keeps its old
// contents, as bind_transform has not bound it.
void vek4_effect_pass_u::compute_transform(const fx_draw_t& draw)
{
    const pp_camera_u* camera = draw.packets.camera();
    const vek4pp_model_u* model = draw.packets.model();
    mult_matrix_matrix(&fx_values.mv_matrix, model ? model->matrix : identity(), camera ? camera->matrix : identity());
    if (programmable_vertex)
        mult_matrix_matrix(&fx_values.mvp_matrix, fx_values.mv_matrix, camera ? camera->projection : identity());
}

// Without a scene light the colours are computed from zero, so nothing of an earlier draw stays in
// fx_values.
void vek4_effect_pass_u::compute_sun(const fx_draw_t& draw)
{
    const vec4_t zero(0.0f, 0.0f, 0.0f, 0.0f);
    const vek4pp_scene_light_u* light = draw.packets.scene_light();
    light_colors(*this, draw, light ? light->ambient : zero, light ? light->diffuse : zero,
                 light ? light->specular : zero, &fx_values.sun_ambient, &fx_values.sun_diffuse,
                 &fx_values.sun_specular);
}

// Paint and the flat effect apply to the truck's light just as to the sun's.
void vek4_effect_pass_u::compute_truck(const fx_draw_t& draw)
{
    const vec4_t zero(0.0f, 0.0f, 0.0f, 0.0f);
    const vek4pp_truck_light_u* light = draw.packets.truck_light();
    light_colors(*this, draw, light ? light->ambient : zero, light ? light->diffuse : zero,
                 light ? light->specular : zero, &fx_values.truck_ambient, &fx_values.truck_diffuse,
                 &fx_values.truck_specular);
}

void vek4_effect_pass_u::compute_fog(const fx_draw_t& draw)
{
    const pp_fog_u* fog = draw.packets.fog();
    const uint32_t black = effect_flags() & VEK4_FOG_BLACK_MASK;
    // The masked bits are compared as a whole, so the full mask and the half value stay distinct.
    // A density of 0.8 becomes 0.1 with the full mask, 0.4 with the half value and 0.8 otherwise.
    const float factor = black == VEK4_FOG_BLACK_MASK ? 0.125f : black == VEK4_FOG_BLACK_HALF ? 0.5f : 1.0f;
    fx_values.black_fog_color = vec4_t(0.0f, 0.0f, 0.0f, (fog ? fog->fog_data.w : 0.0f) * factor);
}

void vek4_effect_pass_u::compute_texgen(const fx_draw_t& draw, unsigned set)
{
    if (set >= FX_TEXGEN_SETS || !has_flag(vek4_texgen_flag(set))) return;
    // The material's aux vector of the same index supplies the tile sizes, x for world x and y for
    // world z.
    fx_texgen_planes(camera_position(draw), draw.material.aux[set], &fx_values.texgen_gen_x[set],
                     &fx_values.texgen_gen_y[set]);
}

void vek4_effect_pass_u::compute_environment(const fx_draw_t& draw, unsigned set)
{
    if (set < 1 || set >= FX_TEXGEN_SETS) return;
    const pp_camera_u* camera = draw.packets.camera();
    mat4_t& m = fx_values.env_matrix[set];
    m = camera ? camera->matrix_inv : identity();
    // Clears the translation in the copy, not in the camera packet. Only the rotation remains, so
    // moving the camera without turning it leaves the matrix unchanged.
    m.m[3] = m.m[7] = m.m[11] = 0.0f;
    const vek4pp_scene_light_u* light = draw.packets.scene_light();
    const vec4_t environment = light ? light->environment : vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
    fx_values.environment_color[set] = mul(environment, draw.material.specular);
}

// The transform, light and fog steps need no set number. compute_texgen and compute_environment
// do, and are not run from here.
void vek4_effect_pass_u::compute_common(const fx_draw_t& draw)
{
    compute_transform(draw);
    compute_sun(draw);
    compute_truck(draw);
    compute_fog(draw);
}

}  // namespace zelvo
