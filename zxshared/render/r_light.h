// Light descriptions.
//
// `r_light_t` describes one light to the graphics context (the host's gfx_light hands it
// to the context's light operation). This library builds nothing from it; the game fills
// its lights and may carry more after these fields (its attenuation terms).
#pragma once

#include <cstdint>
#include <type_traits>

#include "zxcore/math/vec.h"

namespace zelvo {

// A light: 21 four-byte words, all zero after construction. Value type.
struct r_light_t {
    vec4_t ambient;   // colour
    vec4_t diffuse;   // colour
    vec4_t specular;  // colour
    vec4_t position;  // homogeneous: w 0 for a directional light
    vec3_t spot_direction;
    float spot_exponent = 0;
    float spot_cutoff = 0;  // degrees
};

static_assert(sizeof(r_light_t) == 21 * sizeof(uint32_t) && std::is_standard_layout_v<r_light_t>);

}  // namespace zelvo
