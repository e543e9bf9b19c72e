// Per-draw steps that every effect family of the game takes alike.
//
// The world effects (vek4_effect.h) and the generic effects (generic/generic_effects.h)
// derive from different bases but compute their texture-generation planes, set the
// material's constant colour as the blend colour and set the fixed-function fog the same
// way; these functions are those steps.
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {
class r_context_t;
class r_proto_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The two planes that map world x and z to tiles of tiles.x and tiles.y around the
// camera's position: (1/x, 0, 0, offset) and (0, 0, 1/y, offset). A tile size of 0 or one
// not finite gives the plane of size 1 without offset.
void fx_texgen_planes(const vec3_t& camera, const vec4_t& tiles, vec4_t* gen_x, vec4_t* gen_y);

// Asks the context for capability 3 (constant blend colours; taken as true when it does not
// answer) and, when it has it, makes the proto's material's constant colour (its first
// colour) the blend colour. Nothing for a proto without a readable material.
void fx_blend_material_color(r_context_t* context, const r_proto_t& proto);

// The fixed-function fog of mode 2 with the source's w as density and its colour (alpha 0).
void fx_fixed_fog(r_context_t* context, const vec4_t& source);

}  // namespace zelvo

#pragma GCC visibility pop
