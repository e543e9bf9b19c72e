/*
 * Deforms vertex arrays by blending a few matrices per vertex and sending the vertex through the
 * blend. The three entry points share one template loop and differ in the element type and in the
 * kernel slot they pass: the fast point kernel for positions, the fast normal kernel for normals
 * and tangents.
 */
#include "zxcore/math/skinning.h"

#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"

namespace zelvo {

namespace {

mat4_t blend_matrix(const float* weights, const uint8_t* indices, const mat4_t* matrices, unsigned per_vertex)
{
    // The sum starts from zero in all 16 elements and is not divided by the total weight. Weights
    // of 0.5 and 0.25 on two identity matrices therefore shrink a position to 0.75 of itself.
    mat4_t blend{};
    for (unsigned j = 0; j < per_vertex && weights[j] != 0.0f; ++j)
        matrix_scaled_add(&blend, matrices[indices[j]], weights[j]);
    return blend;
}

template <class V>
void transform_each(V* dst, const V* src, const float* weights, const uint8_t* indices, const mat4_t* matrices,
                    unsigned per_vertex, unsigned count, mult_point_matrix_fn kernel)
{
    for (unsigned i = 0; i < count; ++i) {
        const size_t first = static_cast<size_t>(i) * per_vertex;
        const mat4_t m = blend_matrix(weights + first, indices + first, matrices, per_vertex);
        // The source element is copied before dst[i] is written, which is what permits dst = src;
        // the copy also carries the w of a vec4_t to the output.
        const V v = src[i];
        vec3_t r;
        const vec3_t xyz(v.x, v.y, v.z);
        kernel(&r, &xyz, m, 1, sizeof(vec3_t), sizeof(vec3_t));
        V out = v;
        out.x = r.x;
        out.y = r.y;
        out.z = r.z;
        dst[i] = out;
    }
}

}  // namespace

void mult_weighted_parray(vec3_t* dst, const vec3_t* src, const float* weights, const uint8_t* indices,
                          const mat4_t* matrices, unsigned per_vertex, unsigned count)
{
    transform_each(dst, src, weights, indices, matrices, per_vertex, count, _mult_point_matrix_fast);
}

void mult_weighted_narray(vec3_t* dst, const vec3_t* src, const float* weights, const uint8_t* indices,
                          const mat4_t* matrices, unsigned per_vertex, unsigned count)
{
    transform_each(dst, src, weights, indices, matrices, per_vertex, count, _mult_normal_matrix_fast);
}

void mult_weighted_tarray(vec4_t* dst, const vec4_t* src, const float* weights, const uint8_t* indices,
                          const mat4_t* matrices, unsigned per_vertex, unsigned count)
{
    transform_each(dst, src, weights, indices, matrices, per_vertex, count, _mult_normal_matrix_fast);
}

}  // namespace zelvo
