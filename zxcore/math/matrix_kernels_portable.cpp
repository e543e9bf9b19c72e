// The portable matrix kernels: plain C++ in single precision, the defaults of every slot.
#include "zxcore/math/matrix_kernel_variants.h"

namespace zelvo {

namespace {

// The offset is counted in bytes through a char pointer that keeps the constness of T, so the
// stride need not be a multiple of sizeof(T). With a stride of 32, element 3 lies 96 bytes after
// base; a stride of 0 gives the same element for every i.
template <class T>
T* element_at(T* base, unsigned i, unsigned stride)
{
    typedef std::conditional_t<std::is_const_v<T>, const char, char> byte_t;
    // The index is widened before the multiplication, so on a 64-bit target the product does not
    // wrap at 32 bits.
    return reinterpret_cast<T*>(reinterpret_cast<byte_t*>(base) + static_cast<size_t>(i) * stride);
}

// The rotation quaternion of an angle triple, each factor skipped when its angle is 0.
quat_t rotation_of_angles(const vec3_t& angles)
{
    quat_t q;
    quat_t factor;
    // Quaternion products do not commute, so the order Y, X, Z is part of the result. One factor
    // object can serve all three steps because each product is taken before the next set.
    if (angles.y != 0.0f) q *= factor.set(vec3_t(0, 1, 0), angles.y);
    if (angles.x != 0.0f) q *= factor.set(vec3_t(1, 0, 0), angles.x);
    if (angles.z != 0.0f) q *= factor.set(vec3_t(0, 0, 1), angles.z);
    return q;
}

}  // namespace

void portable_matrix_set_identity(mat4_t* m)
{
    // Row k, column k lies at index 4k + k = 5k, so the multiples of 5 (0, 5, 10, 15) are the
    // diagonal.
    for (unsigned i = 0; i < 16; ++i) m->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void portable_matrix_set_translate(mat4_t* m, const vec3_t& t)
{
    // Copied first because t may refer to floats inside m, which the identity overwrites.
    const vec3_t v = t;
    portable_matrix_set_identity(m);
    m->m[3] = v.x;
    m->m[7] = v.y;
    m->m[11] = v.z;
}

void portable_matrix_set_translate_inv(mat4_t* m, const vec3_t& t)
{
    // The negated vector is a temporary, complete before m is written.
    portable_matrix_set_translate(m, -t);
}

void portable_matrix_set_scale(mat4_t* m, const vec3_t& s)
{
    const vec3_t v = s;
    portable_matrix_set_identity(m);
    m->m[0] = v.x;
    m->m[5] = v.y;
    m->m[10] = v.z;
}

void portable_matrix_set_const_scale(mat4_t* m, float s)
{
    portable_matrix_set_scale(m, vec3_t(s, s, s));
}

void portable_matrix_set_rotate(mat4_t* m, const vec3_t& angles)
{
    rotation_of_angles(angles).get_matrix(m);
}

// Shares rotation_of_angles with portable_matrix_set_rotate, so a change to the angle order there
// reaches both and they stay inverse to each other.
void portable_matrix_set_rotate_inv(mat4_t* m, const vec3_t& angles)
{
    rotation_of_angles(angles).get_imatrix(m);
}

void portable_matrix_set_quat(mat4_t* m, const quat_t& q)
{
    q.get_matrix(m);
}

// Each point p goes to p - 2(n.p + d)n. For the plane (0, 0, 1, -5), e[10] = -1 and e[11] = 10, so
// z = 7 becomes 3, as far below 5 as it was above. A normal of another length would also scale.
void portable_matrix_set_mirror(mat4_t* m, const vec4_t& plane)
{
    // The plane is read completely before the first store, so it may lie inside m.
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    float* e = m->m;
    e[0] = 1.0f - 2.0f * a * a;
    e[1] = -2.0f * a * b;
    e[2] = -2.0f * a * c;
    e[3] = -2.0f * d * a;
    e[4] = -2.0f * a * b;
    e[5] = 1.0f - 2.0f * b * b;
    e[6] = -2.0f * b * c;
    e[7] = -2.0f * d * b;
    e[8] = -2.0f * a * c;
    e[9] = -2.0f * b * c;
    e[10] = 1.0f - 2.0f * c * c;
    e[11] = -2.0f * d * c;
    e[12] = e[13] = e[14] = 0.0f;
    e[15] = 1.0f;
}

void portable_mult_point_matrix(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                unsigned dst_stride, unsigned src_stride)
{
    // The matrix is read again for every element, so dst must not overlap m.
    const float* e = m.m;
    for (unsigned i = 0; i < count; ++i) {
        const vec3_t p = *element_at(src, i, src_stride);
        vec3_t r(e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3],
                 e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
                 e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]);
        // Taken from the saved p, as r already holds transformed coordinates.
        const float w = e[12] * p.x + e[13] * p.y + e[14] * p.z + e[15];
        // The comparison is exact: a tiny w still divides and gives very large coordinates. For w
        // = 2 all three are multiplied by 0.5.
        if (w != 0.0f) r *= 1.0f / w;
        *element_at(dst, i, dst_stride) = r;
    }
}

// Ignores the bottom row, so it agrees with portable_mult_point_matrix for finite points only when
// that row is (0, 0, 0, 1), where w is 1.
void portable_mult_point_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                     unsigned dst_stride, unsigned src_stride)
{
    const float* e = m.m;
    for (unsigned i = 0; i < count; ++i) {
        const vec3_t p = *element_at(src, i, src_stride);
        *element_at(dst, i, dst_stride) = vec3_t(e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3],
                                                 e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
                                                 e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]);
    }
}

// dst_stride counts bytes between floats: 4 packs the results tightly, while a vertex size puts
// each one into a field of its vertex.
void portable_mult_point_matrix_z(float* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                  unsigned dst_stride, unsigned src_stride)
{
    const float* e = m.m;
    for (unsigned i = 0; i < count; ++i) {
        const vec3_t p = *element_at(src, i, src_stride);
        *element_at(dst, i, dst_stride) = e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11];
    }
}

void portable_mult_normal_matrix(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                 unsigned dst_stride, unsigned src_stride)
{
    const float* e = m.m;
    for (unsigned i = 0; i < count; ++i) {
        const vec3_t n = *element_at(src, i, src_stride);
        // The translation elements e[3], e[7] and e[11] are left out, since moving an object does
        // not turn its directions. Lengths are not restored: a uniform scale by 2 doubles them.
        vec3_t r(e[0] * n.x + e[1] * n.y + e[2] * n.z,
                 e[4] * n.x + e[5] * n.y + e[6] * n.z,
                 e[8] * n.x + e[9] * n.y + e[10] * n.z);
        // With an affine matrix the bottom row starts with three zeros, so w is 0, the division is
        // skipped and the result is that of the fast variant.
        const float w = e[12] * n.x + e[13] * n.y + e[14] * n.z;
        if (w != 0.0f) r *= 1.0f / w;
        *element_at(dst, i, dst_stride) = r;
    }
}

void portable_mult_normal_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                      unsigned dst_stride, unsigned src_stride)
{
    const float* e = m.m;
    for (unsigned i = 0; i < count; ++i) {
        const vec3_t n = *element_at(src, i, src_stride);
        *element_at(dst, i, dst_stride) = vec3_t(e[0] * n.x + e[1] * n.y + e[2] * n.z,
                                                 e[4] * n.x + e[5] * n.y + e[6] * n.z,
                                                 e[8] * n.x + e[9] * n.y + e[10] * n.z);
    }
}

// No division follows, so the caller gets w' as computed. An input w of 1 applies the translation
// in full, and 0 drops it.
void portable_mult_vector_matrix(vec4_t* dst, const vec4_t* src, const mat4_t& m, unsigned count,
                                 unsigned dst_stride, unsigned src_stride)
{
    const float* e = m.m;
    for (unsigned i = 0; i < count; ++i) {
        const vec4_t v = *element_at(src, i, src_stride);
        *element_at(dst, i, dst_stride) = vec4_t(e[0] * v.x + e[1] * v.y + e[2] * v.z + e[3] * v.w,
                                                 e[4] * v.x + e[5] * v.y + e[6] * v.z + e[7] * v.w,
                                                 e[8] * v.x + e[9] * v.y + e[10] * v.z + e[11] * v.w,
                                                 e[12] * v.x + e[13] * v.y + e[14] * v.z + e[15] * v.w);
    }
}

void portable_mult_matrix_matrix_lo(mat4_t* dst, const mat4_t& a, const mat4_t& b)
{
    for (unsigned j = 0; j < 4; ++j) {
        // Column j of dst needs only column j of a, so saving that column lets dst be a. If dst
        // were b, the first store into a row would spoil it for the later columns.
        const float a0 = a.m[j], a1 = a.m[4 + j], a2 = a.m[8 + j], a3 = a.m[12 + j];
        for (unsigned i = 0; i < 4; ++i) {
            const float* row = &b.m[4 * i];
            dst->m[4 * i + j] = row[0] * a0 + row[1] * a1 + row[2] * a2 + row[3] * a3;
        }
    }
}

// Forms the matrix product b times a. With a translating x by 5 and b scaling by 2, dst->m[0] = 2
// and dst->m[3] = 2 * 5 = 10, so x = 1 becomes 12, which is (1 + 5) * 2.
void portable_mult_matrix_matrix_ro(mat4_t* dst, const mat4_t& a, const mat4_t& b)
{
    for (unsigned i = 0; i < 4; ++i) {
        // Row i of dst needs only row i of b, so this copy lets dst be b. Every row needs all of
        // a, which therefore must stay intact.
        const float b0 = b.m[4 * i], b1 = b.m[4 * i + 1], b2 = b.m[4 * i + 2], b3 = b.m[4 * i + 3];
        for (unsigned j = 0; j < 4; ++j)
            dst->m[4 * i + j] = b0 * a.m[j] + b1 * a.m[4 + j] + b2 * a.m[8 + j] + b3 * a.m[12 + j];
    }
}

void portable_matrix_transpose(mat4_t* m)
{
    // Starting j at i + 1 visits each of the six pairs above the diagonal once; a full loop would
    // swap every pair back.
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = i + 1; j < 4; ++j) {
            const float t = m->m[4 * i + j];
            m->m[4 * i + j] = m->m[4 * j + i];
            m->m[4 * j + i] = t;
        }
}

// There is no temporary: with dst equal to src, m[1] would be overwritten by m[4] before m[4]
// reads it.
void portable_matrix_transpose2(mat4_t* dst, const mat4_t& src)
{
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j) dst->m[4 * i + j] = src.m[4 * j + i];
}

// The adjugate from the 2x2 sub-determinants of rows 0-1 (s) and rows 2-3 (c), then the
// determinant as row 0 of src against column 0 of the adjugate.
bool portable_matrix_get_inverse(mat4_t* dst, const mat4_t& src)
{
    const float* a = src.m;
    // sjk is a[j] * a[4 + k] - a[k] * a[4 + j]; the c values below do the same with offsets 8 and
    // 12. Each is shared by several cofactors.
    const float s01 = a[0] * a[5] - a[1] * a[4];
    const float s02 = a[0] * a[6] - a[2] * a[4];
    const float s03 = a[0] * a[7] - a[3] * a[4];
    const float s12 = a[1] * a[6] - a[2] * a[5];
    const float s13 = a[1] * a[7] - a[3] * a[5];
    const float s23 = a[2] * a[7] - a[3] * a[6];
    const float c01 = a[8] * a[13] - a[9] * a[12];
    const float c02 = a[8] * a[14] - a[10] * a[12];
    const float c03 = a[8] * a[15] - a[11] * a[12];
    const float c12 = a[9] * a[14] - a[10] * a[13];
    const float c13 = a[9] * a[15] - a[11] * a[13];
    const float c23 = a[10] * a[15] - a[11] * a[14];

    // Building the adjugate in a local keeps src intact until its last read, which is what allows
    // dst to be src.
    mat4_t adj;
    float* r = adj.m;
    // Columns 0 and 1 of the adjugate use the c values, columns 2 and 3 the s values, with signs
    // alternating like a chessboard. Keep the order of the terms: the SSE inverse repeats it to
    // give the same matrix.
    r[0] = a[5] * c23 - a[6] * c13 + a[7] * c12;
    r[1] = -a[1] * c23 + a[2] * c13 - a[3] * c12;
    r[2] = a[13] * s23 - a[14] * s13 + a[15] * s12;
    r[3] = -a[9] * s23 + a[10] * s13 - a[11] * s12;
    r[4] = -a[4] * c23 + a[6] * c03 - a[7] * c02;
    r[5] = a[0] * c23 - a[2] * c03 + a[3] * c02;
    r[6] = -a[12] * s23 + a[14] * s03 - a[15] * s02;
    r[7] = a[8] * s23 - a[10] * s03 + a[11] * s02;
    r[8] = a[4] * c13 - a[5] * c03 + a[7] * c01;
    r[9] = -a[0] * c13 + a[1] * c03 - a[3] * c01;
    r[10] = a[12] * s13 - a[13] * s03 + a[15] * s01;
    r[11] = -a[8] * s13 + a[9] * s03 - a[11] * s01;
    r[12] = -a[4] * c12 + a[5] * c02 - a[6] * c01;
    r[13] = a[0] * c12 - a[1] * c02 + a[2] * c01;
    r[14] = -a[12] * s12 + a[13] * s02 - a[14] * s01;
    r[15] = a[8] * s12 - a[9] * s02 + a[10] * s01;

    const float det = a[0] * r[0] + a[1] * r[4] + a[2] * r[8] + a[3] * r[12];
    // There is no tolerance, so a nearly singular matrix still counts as invertible and yields
    // very large elements.
    if (det == 0.0f) {
        *dst = adj;
        return false;
    }
    // For a uniform scale by 2, r[0] is 4, r[15] is 8 and det is 8, giving 0.5 and 1.
    const float inv = 1.0f / det;
    for (unsigned i = 0; i < 16; ++i) dst->m[i] = r[i] * inv;
    return true;
}

}  // namespace zelvo
