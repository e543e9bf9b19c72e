// Blend materials: one material that draws two others across a seam.
//
// Where two surfaces meet along a road the geometry draws them with a material made at
// build time from the two: the transition piece where a road meets a road of another road
// material (the first material's texture blended into the second's through a mask), the
// shoulders where the road meets the terrain and the terrain stamps' partial cells (the
// second material's texture weighted over the first's by the vertex colour). Each call
// makes a new anonymous material, gives it its blend effect, takes the textures and the
// texture-coordinate generation parameters (aux[0] for layer 0, aux[1] for layer 1) from
// the two and averages their colours and shininess.
#pragma once

#include "zxshared/resource/resource_tie.h"

// The module's own names stay inside it (see game_entry.h).
namespace zelvo {
class c_item_t;
class material_u;
}  // namespace zelvo

#pragma GCC visibility push(hidden)

namespace zelvo {

// The blend effects, found by name in the effect registry.
inline constexpr const char* BLEND_TRANSITION_EFFECT = "vek.dif_gloss.mask.dif_gloss.fx";
inline constexpr const char* BLEND_TERRAIN_BOTH_EFFECT = "vek.dif.weight.dif.tg0.tg1.fx";
inline constexpr const char* BLEND_TERRAIN_EFFECT = "vek.dif.weight.dif.tg1.fx";

// A new material with the transition effect: texture 0 the second material's texture 0
// (the first's when the second has none), texture 1 the mask, texture 2 the first's
// texture 0; each colour the mean of the two, the shininess halfway. A null source counts
// as a material of defaults without textures. An effect that cannot be had is reported
// ("Can not create the effect '%s'") and the material is still returned; null (an empty
// tie) only when no material can be made.
resource_tie_t<material_u> create_road_transition_material(material_u* first, material_u* second, c_item_t* mask);
// A new material with the terrain blend effect (generated coordinates for both layers, or
// for layer 1 only): texture 0 and layer 0's parameters the first's, texture 1 and layer
// 1's parameters the second's texture 0 and layer 0 parameters (the first's when the
// second has no texture); the colours averaged but the specular colour (0, 0, 0, 0), the
// shininess halfway. Failures as above.
resource_tie_t<material_u> create_terrain_blend_material(material_u* first, material_u* second, bool both_generated);

}  // namespace zelvo

#pragma GCC visibility pop
