// The per-triangle tangent frame for normal mapping.
//
// The tangent is the direction in which the texture's u coordinate grows across the
// triangle, made perpendicular to the vertex normal; its fourth component is the
// handedness of the frame (normal, tangent, bitangent): +1, or -1 where the texture is
// mirrored.
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {

// out = (T, w) for the triangle p0 p1 p2 with texture coordinates uv0 uv1 uv2 and the
// unit normal: T the unit tangent perpendicular to normal, w = -1 when the bitangent
// points against normal × T, else +1. (1, 0, 0, 1) when the texture coordinates span no
// area or the tangent has no part perpendicular to the normal.
void compute_tangent(vec4_t* out, const vec3_t& normal, const vec3_t& p0, const vec3_t& p1, const vec3_t& p2,
                     const vec2_t& uv0, const vec2_t& uv1, const vec2_t& uv2);

}  // namespace zelvo
