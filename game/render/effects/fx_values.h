// The world effects' per-draw values and the flat factor.
//
// Every pass of the game's own ("vek4") effect family writes these values before it draws a
// proto, and the uniforms its programs read point at them (effect_param_data_t without a
// packet slot), so they hold for the draw in progress only: one proto is drawn at a time,
// and the graphics driver copies a uniform's value when it is handed over. The values are
// module-wide state of the game module.
//
// The flat factor is the share of a flat effect's diffuse light that is added to its ambient
// light (bit 0x1 of the effect flags). The console variable "fx_flat_factor" (default "0.4",
// stored in the variable file) sets it: every text is accepted and read as strtod reads it.
#pragma once

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

namespace zelvo {
class cvar_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

constexpr unsigned FX_TEXGEN_SETS = 3;  // texture coordinate sets 0, 1 and 2
constexpr float FX_FLAT_FACTOR_DEFAULT = 0.4f;

struct fx_values_t {
    mat4_t mv_matrix;   // model, then camera
    mat4_t mvp_matrix;  // model, camera, then projection
    vec4_t sun_ambient, sun_diffuse, sun_specular;  // sun_specular.w: the shininess
    vec4_t truck_ambient, truck_diffuse, truck_specular;
    vec4_t black_fog_color;  // (0, 0, 0, density): only the density is written
    vec4_t texgen_gen_x[FX_TEXGEN_SETS];
    vec4_t texgen_gen_y[FX_TEXGEN_SETS];
    mat4_t env_matrix[FX_TEXGEN_SETS];      // sets 1 and 2: the eye-to-world rotation
    vec4_t environment_color[FX_TEXGEN_SETS];  // sets 1 and 2
    vec4_t paint_color;                       // the triple-textured environment effect's
    vec3_t water_eye_position;                // the water's uniforms of the same names
    vec3_t water_fog_distances;
    vec3_t water_color;
    vec3_t horizon_color;
};

extern fx_values_t fx_values;
extern float fx_flat_factor;  // starts at FX_FLAT_FACTOR_DEFAULT
extern cvar_t fx_flat_factor_variable;  // "fx_flat_factor"

// Registers "fx_flat_factor" with the host (as a master, not a shadow) and reads the flat
// factor from it.
void fx_flat_factor_register();
// Unregisters it (nothing when it is not registered).
void fx_flat_factor_unregister();

}  // namespace zelvo

#pragma GCC visibility pop
