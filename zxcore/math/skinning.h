// Skinning kernels: each vertex transformed by a weighted blend of bone matrices.
//
// For vertex i the blend matrix is the sum of weights[i*per_vertex + j] *
// matrices[indices[i*per_vertex + j]] for j = 0 .. per_vertex-1, stopping at the first
// weight of 0 (so a vertex whose first weight is 0 blends to the zero matrix and gives a
// zero result). Arrays are packed (12 bytes per vec3_t, 16 per vec4_t); dst may be src.
// Every index must be below the number of matrices; no normal is renormalised.
#pragma once

#include <cstdint>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// Positions, through the blend with _mult_point_matrix_fast.
void mult_weighted_parray(vec3_t* dst, const vec3_t* src, const float* weights, const uint8_t* indices,
                          const mat4_t* matrices, unsigned per_vertex, unsigned count);
// Normals, through the blend with _mult_normal_matrix_fast.
void mult_weighted_narray(vec3_t* dst, const vec3_t* src, const float* weights, const uint8_t* indices,
                          const mat4_t* matrices, unsigned per_vertex, unsigned count);
// Tangents: x, y, z as normals, w (the handedness sign) copied from src.
void mult_weighted_tarray(vec4_t* dst, const vec4_t* src, const float* weights, const uint8_t* indices,
                          const mat4_t* matrices, unsigned per_vertex, unsigned count);

}  // namespace zelvo
