// The matrix slots, their trampolines and the installer that fills them.
#include "zxcore/math/matrix_kernels.h"

#include "zxcore/math/matrix_kernel_variants.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {

namespace {

// A trampoline fills every slot for the detected processor, then passes the call on
// through the slot it stands in for. Should the dispatch have left the slot at its
// trampoline, the portable kernels are installed so that the call cannot come back here.
#define ZX_MATRIX_TRAMPOLINE(slot, result, params, args)              \
    result slot##_trampoline params                                   \
    {                                                                 \
        init_cpu_trampoline(CPU_MODE_DETECT, false);                  \
        if (slot == slot##_trampoline) matrix_kernels_install(CPU_FORCE_DEFAULT); \
        return slot args;                                             \
    }

// The parameter list shared by the seven array kernels; only the element types of destination and
// source differ between them.
#define ZX_POINT_PARAMS(dst_t, src_t) \
    (dst_t * dst, const src_t* src, const mat4_t& m, unsigned count, unsigned dst_stride, unsigned src_stride)
// These names are expanded inside the trampoline body, so they must match the parameter names
// above, in the same order.
#define ZX_POINT_ARGS (dst, src, m, count, dst_stride, src_stride)

// Each line defines one function named after its slot, and its parameters must fit the slot's
// pointer type, because the slot is initialised with it further down. The first call to
// matrix_set_scale, for instance, lands in matrix_set_scale_trampoline, which fills all slots and
// then calls through matrix_set_scale again, now a kernel. Later calls reach the kernel directly.
// The parameter and argument lists are wrapped in parentheses so that their commas do not split
// the macro's arguments.
ZX_MATRIX_TRAMPOLINE(matrix_set_identity, void, (mat4_t * m), (m))
ZX_MATRIX_TRAMPOLINE(matrix_set_translate, void, (mat4_t * m, const vec3_t& v), (m, v))
ZX_MATRIX_TRAMPOLINE(matrix_set_translate_inv, void, (mat4_t * m, const vec3_t& v), (m, v))
ZX_MATRIX_TRAMPOLINE(matrix_set_scale, void, (mat4_t * m, const vec3_t& v), (m, v))
ZX_MATRIX_TRAMPOLINE(matrix_set_const_scale, void, (mat4_t * m, float s), (m, s))
ZX_MATRIX_TRAMPOLINE(matrix_set_rotate, void, (mat4_t * m, const vec3_t& v), (m, v))
ZX_MATRIX_TRAMPOLINE(matrix_set_rotate_inv, void, (mat4_t * m, const vec3_t& v), (m, v))
ZX_MATRIX_TRAMPOLINE(matrix_set_quat, void, (mat4_t * m, const quat_t& q), (m, q))
ZX_MATRIX_TRAMPOLINE(matrix_set_mirror, void, (mat4_t * m, const vec4_t& plane), (m, plane))
ZX_MATRIX_TRAMPOLINE(_mult_point_matrix, void, ZX_POINT_PARAMS(vec3_t, vec3_t), ZX_POINT_ARGS)
ZX_MATRIX_TRAMPOLINE(_mult_point_matrix_fast, void, ZX_POINT_PARAMS(vec3_t, vec3_t), ZX_POINT_ARGS)
ZX_MATRIX_TRAMPOLINE(_mult_point_matrix_z, void, ZX_POINT_PARAMS(float, vec3_t), ZX_POINT_ARGS)
ZX_MATRIX_TRAMPOLINE(_mult_normal_matrix, void, ZX_POINT_PARAMS(vec3_t, vec3_t), ZX_POINT_ARGS)
ZX_MATRIX_TRAMPOLINE(_mult_normal_matrix_fast, void, ZX_POINT_PARAMS(vec3_t, vec3_t), ZX_POINT_ARGS)
ZX_MATRIX_TRAMPOLINE(_mult_vector_matrix, void, ZX_POINT_PARAMS(vec4_t, vec4_t), ZX_POINT_ARGS)
ZX_MATRIX_TRAMPOLINE(_mult_vector_matrix_fast, void, ZX_POINT_PARAMS(vec4_t, vec4_t), ZX_POINT_ARGS)
ZX_MATRIX_TRAMPOLINE(mult_matrix_matrix_ro, void, (mat4_t * d, const mat4_t& a, const mat4_t& b), (d, a, b))
ZX_MATRIX_TRAMPOLINE(mult_matrix_matrix_lo, void, (mat4_t * d, const mat4_t& a, const mat4_t& b), (d, a, b))
ZX_MATRIX_TRAMPOLINE(mult_matrix_matrix_no, void, (mat4_t * d, const mat4_t& a, const mat4_t& b), (d, a, b))
ZX_MATRIX_TRAMPOLINE(matrix_transpose, void, (mat4_t * m), (m))
ZX_MATRIX_TRAMPOLINE(matrix_transpose2, void, (mat4_t * d, const mat4_t& s), (d, s))
ZX_MATRIX_TRAMPOLINE(matrix_get_inverse, bool, (mat4_t * d, const mat4_t& s), (d, s))

#undef ZX_MATRIX_TRAMPOLINE
#undef ZX_POINT_PARAMS
#undef ZX_POINT_ARGS

void install_portable()
{
    // Every one of the 22 slots has to be assigned here. The trampolines fall back on this
    // function, so a slot left out could keep pointing at its trampoline, which would then call
    // itself without end.
    matrix_set_identity = portable_matrix_set_identity;
    matrix_set_translate = portable_matrix_set_translate;
    matrix_set_translate_inv = portable_matrix_set_translate_inv;
    matrix_set_scale = portable_matrix_set_scale;
    matrix_set_const_scale = portable_matrix_set_const_scale;
    matrix_set_rotate = portable_matrix_set_rotate;
    matrix_set_rotate_inv = portable_matrix_set_rotate_inv;
    matrix_set_quat = portable_matrix_set_quat;
    matrix_set_mirror = portable_matrix_set_mirror;
    _mult_point_matrix = portable_mult_point_matrix;
    _mult_point_matrix_fast = portable_mult_point_matrix_fast;
    _mult_point_matrix_z = portable_mult_point_matrix_z;
    _mult_normal_matrix = portable_mult_normal_matrix;
    _mult_normal_matrix_fast = portable_mult_normal_matrix_fast;
    _mult_vector_matrix = portable_mult_vector_matrix;
    // Both vector slots share one portable kernel; there is no separate fast body.
    _mult_vector_matrix_fast = portable_mult_vector_matrix;
    // Element 4i+j of the product needs row i of b and column j of a. A row walk can therefore
    // overwrite b row by row, and a column walk can overwrite a column by column; swapping the two
    // would read elements that were already replaced.
    mult_matrix_matrix_ro = portable_mult_matrix_matrix_ro;
    mult_matrix_matrix_lo = portable_mult_matrix_matrix_lo;
    mult_matrix_matrix_no = portable_mult_matrix_matrix_ro;
    matrix_transpose = portable_matrix_transpose;
    matrix_transpose2 = portable_matrix_transpose2;
    matrix_get_inverse = portable_matrix_get_inverse;
}

void install_x87()
{
    // Replaces 11 of the 22 slots. The rest, such as the rotations, the mirror and the inverse,
    // keep what they held, so the portable set has to be in place first.
    matrix_set_identity = x87_matrix_set_identity;
    matrix_set_scale = x87_matrix_set_scale;
    matrix_set_translate = x87_matrix_set_translate;
    matrix_transpose = x87_matrix_transpose;
    matrix_transpose2 = x87_matrix_transpose2;
    mult_matrix_matrix_lo = x87_mult_matrix_matrix_lo;
    mult_matrix_matrix_ro = x87_mult_matrix_matrix_ro;
    mult_matrix_matrix_no = x87_mult_matrix_matrix_ro;
    _mult_point_matrix = x87_mult_point_matrix;
    _mult_point_matrix_fast = x87_mult_point_matrix_fast;
    _mult_normal_matrix_fast = x87_mult_normal_matrix_fast;
}

void install_sse()
{
    // One body can serve all three product slots: once the whole of a is loaded, row i of the
    // result needs nothing from memory but row i of b.
    mult_matrix_matrix_lo = sse_mult_matrix_matrix;
    mult_matrix_matrix_ro = sse_mult_matrix_matrix;
    mult_matrix_matrix_no = sse_mult_matrix_matrix;
    _mult_point_matrix = sse_mult_point_matrix;
    _mult_point_matrix_fast = sse_mult_point_matrix_fast;
    _mult_normal_matrix_fast = sse_mult_normal_matrix_fast;
    // The inverse has no x87 variant, so without this line it stays portable.
    matrix_get_inverse = sse_matrix_get_inverse;
}

}  // namespace

// Each slot starts at its own trampoline, so the first call works whether or not start-up has run.
// The initial values are function addresses, set before any dynamic initialisation, so
// constructors of static objects can already call through the slots.
matrix_set_fn matrix_set_identity = matrix_set_identity_trampoline;
matrix_set_vec3_fn matrix_set_translate = matrix_set_translate_trampoline;
matrix_set_vec3_fn matrix_set_translate_inv = matrix_set_translate_inv_trampoline;
matrix_set_vec3_fn matrix_set_scale = matrix_set_scale_trampoline;
matrix_set_float_fn matrix_set_const_scale = matrix_set_const_scale_trampoline;
matrix_set_vec3_fn matrix_set_rotate = matrix_set_rotate_trampoline;
matrix_set_vec3_fn matrix_set_rotate_inv = matrix_set_rotate_inv_trampoline;
matrix_set_quat_fn matrix_set_quat = matrix_set_quat_trampoline;
matrix_set_plane_fn matrix_set_mirror = matrix_set_mirror_trampoline;
mult_point_matrix_fn _mult_point_matrix = _mult_point_matrix_trampoline;
mult_point_matrix_fn _mult_point_matrix_fast = _mult_point_matrix_fast_trampoline;
mult_point_matrix_z_fn _mult_point_matrix_z = _mult_point_matrix_z_trampoline;
mult_point_matrix_fn _mult_normal_matrix = _mult_normal_matrix_trampoline;
mult_point_matrix_fn _mult_normal_matrix_fast = _mult_normal_matrix_fast_trampoline;
mult_vector_matrix_fn _mult_vector_matrix = _mult_vector_matrix_trampoline;
mult_vector_matrix_fn _mult_vector_matrix_fast = _mult_vector_matrix_fast_trampoline;
mult_matrix_matrix_fn mult_matrix_matrix_ro = mult_matrix_matrix_ro_trampoline;
mult_matrix_matrix_fn mult_matrix_matrix_lo = mult_matrix_matrix_lo_trampoline;
mult_matrix_matrix_fn mult_matrix_matrix_no = mult_matrix_matrix_no_trampoline;
matrix_set_fn matrix_transpose = matrix_transpose_trampoline;
matrix_transpose2_fn matrix_transpose2 = matrix_transpose2_trampoline;
matrix_get_inverse_fn matrix_get_inverse = matrix_get_inverse_trampoline;

void matrix_kernels_install(uint32_t features)
{
    // The complete portable set goes in first and the variants are laid over it; the other order
    // would wipe them out. It also clears what an earlier call with more features installed.
    install_portable();
    // This bit wins over all other feature bits, which is what the trampolines' fallback relies
    // on.
    if (features & CPU_FORCE_DEFAULT) return;
    if (features & CPU_FPU) install_x87();
    // Has to follow install_x87, which writes the same slot. The identity is the only slot with an
    // MMX body.
    if ((features & CPU_FPU) && (features & CPU_MMX)) matrix_set_identity = x87_mmx_matrix_set_identity;
    // Comes last so that SSE replaces x87 where both exist. With FPU and SSE set, 7 slots end up
    // with SSE bodies, 5 stay x87 (identity, translate, scale and the two transposes) and 10 stay
    // portable. SSE without the FPU bit changes nothing.
    if ((features & CPU_FPU) && (features & CPU_SSE)) install_sse();
}

void matrix_kernels_install_detected(uint32_t features)
{
#if defined(__x86_64__)
    // On x86-64 the detected features never bring in x87 or MMX bodies: the result is either all
    // portable or 7 SSE slots over 15 portable ones. A direct call to matrix_kernels_install has
    // no such limit.
    install_portable();
    if (features & CPU_FORCE_DEFAULT) return;
    if ((features & CPU_FPU) && (features & CPU_SSE)) install_sse();
#else
    // Other targets go through the full sequence of portable, x87, MMX and SSE.
    matrix_kernels_install(features);
#endif
}

}  // namespace zelvo
