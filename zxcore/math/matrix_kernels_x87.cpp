// The x87 matrix kernels: GCC inline assembly on the x87 stack. Sums are accumulated in
// extended precision and rounded to float on every store. Every block leaves the x87
// stack empty. The identity with MMX stores writes eight 64-bit float pairs and clears
// the MMX state (emms) before returning.
//
// In AT&T syntax "fmul %st(i), %st" is st0 = st0 * st(i); the popping forms of the
// non-commutative operations are avoided because the assembler swaps their meaning.
#include <cstddef>
#include <cstdint>

#include "zxcore/math/matrix_kernel_variants.h"

namespace zelvo {

namespace {

#define X87_CLOBBERS "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"

// With four values v0..v3 in st0..st3, stores v0*p[o0] + v1*p[o1] + v2*p[o2] + v3*p[o3]
// to d[od] (byte offsets); the four values stay on the stack.
#define X87_SUM4(o0, o1, o2, o3, od)        \
    "flds " #o0 "(%[p])\n\t"                \
    "fmul %%st(1), %%st\n\t"                \
    "flds " #o1 "(%[p])\n\t"                \
    "fmul %%st(3), %%st\n\t"                \
    "faddp\n\t"                             \
    "flds " #o2 "(%[p])\n\t"                \
    "fmul %%st(4), %%st\n\t"                \
    "faddp\n\t"                             \
    "flds " #o3 "(%[p])\n\t"                \
    "fmul %%st(5), %%st\n\t"                \
    "faddp\n\t"                             \
    "fstps " #od "(%[d])\n\t"

#define X87_POP1 "fstp %%st(0)\n\t"
#define X87_POP3 X87_POP1 X87_POP1 X87_POP1
#define X87_POP4 X87_POP3 X87_POP1

// With x, y, z in st(k)..st(k+2) below k other values, pushes m[o0]*x + m[o1]*y + m[o2]*z.
// X87_DOT3_K0: nothing above x; X87_DOT3_K1: one value (the reciprocal) above x.
#define X87_DOT3_K0(o0, o1, o2)             \
    "flds " #o0 "(%[m])\n\t"                \
    "fmul %%st(1), %%st\n\t"                \
    "flds " #o1 "(%[m])\n\t"                \
    "fmul %%st(3), %%st\n\t"                \
    "faddp\n\t"                             \
    "flds " #o2 "(%[m])\n\t"                \
    "fmul %%st(4), %%st\n\t"                \
    "faddp\n\t"

#define X87_DOT3_K1(o0, o1, o2)             \
    "flds " #o0 "(%[m])\n\t"                \
    "fmul %%st(2), %%st\n\t"                \
    "flds " #o1 "(%[m])\n\t"                \
    "fmul %%st(4), %%st\n\t"                \
    "faddp\n\t"                             \
    "flds " #o2 "(%[m])\n\t"                \
    "fmul %%st(5), %%st\n\t"                \
    "faddp\n\t"

#define X87_LOAD_XYZ                        \
    "flds 8(%[s])\n\t"                      \
    "flds 4(%[s])\n\t"                      \
    "flds (%[s])\n\t"

#define X87_MOVE(from, to) "flds " #from "(%[s])\n\tfstps " #to "(%[d])\n\t"

template <class T>
T* element_at(T* base, unsigned i, unsigned stride)
{
    typedef std::conditional_t<std::is_const_v<T>, const char, char> byte_t;
    return reinterpret_cast<T*>(reinterpret_cast<byte_t*>(base) + static_cast<size_t>(i) * stride);
}

// Stores 1 to the diagonal and 0 elsewhere; expects 1 in st0 and 0 in st1 and pops both.
#define X87_STORE_IDENTITY                                                          \
    "fsts (%[d])\n\tfsts 20(%[d])\n\tfsts 40(%[d])\n\tfstps 60(%[d])\n\t"           \
    "fsts 4(%[d])\n\tfsts 8(%[d])\n\tfsts 12(%[d])\n\tfsts 16(%[d])\n\t"            \
    "fsts 24(%[d])\n\tfsts 28(%[d])\n\tfsts 32(%[d])\n\tfsts 36(%[d])\n\t"          \
    "fsts 44(%[d])\n\tfsts 48(%[d])\n\tfsts 52(%[d])\n\tfstps 56(%[d])\n\t"

}  // namespace

void x87_matrix_set_identity(mat4_t* m)
{
    asm volatile("fldz\n\t"
                 "fld1\n\t"
                 X87_STORE_IDENTITY
                 :
                 : [d] "r"(m->m)
                 : X87_CLOBBERS);
}

void x87_mmx_matrix_set_identity(mat4_t* m)
{
    // (1.0f, 0.0f), (0.0f, 0.0f) and (0.0f, 1.0f) as they lie in memory.
    static const uint64_t pairs[3] = {0x000000003f800000ull, 0, 0x3f80000000000000ull};
    asm volatile("movq (%[p]), %%mm0\n\t"
                 "movq 8(%[p]), %%mm1\n\t"
                 "movq 16(%[p]), %%mm2\n\t"
                 "movq %%mm0, (%[d])\n\t"
                 "movq %%mm1, 8(%[d])\n\t"
                 "movq %%mm2, 16(%[d])\n\t"
                 "movq %%mm1, 24(%[d])\n\t"
                 "movq %%mm1, 32(%[d])\n\t"
                 "movq %%mm0, 40(%[d])\n\t"
                 "movq %%mm1, 48(%[d])\n\t"
                 "movq %%mm2, 56(%[d])\n\t"
                 "emms\n\t"
                 :
                 : [d] "r"(m->m), [p] "r"(pairs)
                 : "memory", "mm0", "mm1", "mm2", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",
                   "st(7)");
}

void x87_matrix_set_translate(mat4_t* m, const vec3_t& t)
{
    // t is loaded before anything is stored, so it may lie inside m.
    asm volatile("flds 8(%[s])\n\t"
                 "flds 4(%[s])\n\t"
                 "flds (%[s])\n\t"
                 "fldz\n\t"
                 "fld1\n\t"
                 X87_STORE_IDENTITY
                 "fstps 12(%[d])\n\t"
                 "fstps 28(%[d])\n\t"
                 "fstps 44(%[d])\n\t"
                 :
                 : [d] "r"(m->m), [s] "r"(&t.x)
                 : X87_CLOBBERS);
}

void x87_matrix_set_scale(mat4_t* m, const vec3_t& s)
{
    asm volatile("flds 8(%[s])\n\t"
                 "flds 4(%[s])\n\t"
                 "flds (%[s])\n\t"
                 "fldz\n\t"
                 "fld1\n\t"
                 X87_STORE_IDENTITY
                 "fstps (%[d])\n\t"
                 "fstps 20(%[d])\n\t"
                 "fstps 40(%[d])\n\t"
                 :
                 : [d] "r"(m->m), [s] "r"(&s.x)
                 : X87_CLOBBERS);
}

#define X87_SWAP(a, b) "flds " #a "(%[d])\n\tflds " #b "(%[d])\n\tfstps " #a "(%[d])\n\tfstps " #b "(%[d])\n\t"

void x87_matrix_transpose(mat4_t* m)
{
    asm volatile(X87_SWAP(4, 16) X87_SWAP(8, 32) X87_SWAP(12, 48)
                 X87_SWAP(24, 36) X87_SWAP(28, 52) X87_SWAP(44, 56)
                 :
                 : [d] "r"(m->m)
                 : X87_CLOBBERS);
}

void x87_matrix_transpose2(mat4_t* dst, const mat4_t& src)
{
    asm volatile(X87_MOVE(0, 0) X87_MOVE(16, 4) X87_MOVE(32, 8) X87_MOVE(48, 12)
                 X87_MOVE(4, 16) X87_MOVE(20, 20) X87_MOVE(36, 24) X87_MOVE(52, 28)
                 X87_MOVE(8, 32) X87_MOVE(24, 36) X87_MOVE(40, 40) X87_MOVE(56, 44)
                 X87_MOVE(12, 48) X87_MOVE(28, 52) X87_MOVE(44, 56) X87_MOVE(60, 60)
                 :
                 : [d] "r"(dst->m), [s] "r"(src.m)
                 : X87_CLOBBERS);
}

void x87_mult_matrix_matrix_lo(mat4_t* dst, const mat4_t& a, const mat4_t& b)
{
    // Column j of a goes onto the stack before column j of dst is written.
    for (unsigned j = 0; j < 4; ++j) {
        asm volatile("flds 48(%[a])\n\t"
                     "flds 32(%[a])\n\t"
                     "flds 16(%[a])\n\t"
                     "flds (%[a])\n\t"
                     X87_SUM4(0, 4, 8, 12, 0)
                     X87_SUM4(16, 20, 24, 28, 16)
                     X87_SUM4(32, 36, 40, 44, 32)
                     X87_SUM4(48, 52, 56, 60, 48)
                     X87_POP4
                     :
                     : [a] "r"(&a.m[j]), [p] "r"(b.m), [d] "r"(&dst->m[j])
                     : X87_CLOBBERS);
    }
}

void x87_mult_matrix_matrix_ro(mat4_t* dst, const mat4_t& a, const mat4_t& b)
{
    // Row i of b goes onto the stack before row i of dst is written.
    for (unsigned i = 0; i < 4; ++i) {
        asm volatile("flds 12(%[b])\n\t"
                     "flds 8(%[b])\n\t"
                     "flds 4(%[b])\n\t"
                     "flds (%[b])\n\t"
                     X87_SUM4(0, 16, 32, 48, 0)
                     X87_SUM4(4, 20, 36, 52, 4)
                     X87_SUM4(8, 24, 40, 56, 8)
                     X87_SUM4(12, 28, 44, 60, 12)
                     X87_POP4
                     :
                     : [b] "r"(&b.m[4 * i]), [p] "r"(a.m), [d] "r"(&dst->m[4 * i])
                     : X87_CLOBBERS);
    }
}

void x87_mult_point_matrix(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                           unsigned dst_stride, unsigned src_stride)
{
    for (unsigned i = 0; i < count; ++i) {
        // r = 1/w' when w' is not 0, else 1 (the undivided result); then x', y', z' * r.
        asm volatile(X87_LOAD_XYZ
                     X87_DOT3_K0(48, 52, 56)
                     "fadds 60(%[m])\n\t"
                     "fldz\n\t"
                     "fucomip %%st(1), %%st\n\t"
                     "fld1\n\t"
                     "je 1f\n\t"
                     "fdiv %%st(1), %%st\n\t"
                     "1:\n\t"
                     "fstp %%st(1)\n\t"
                     X87_DOT3_K1(0, 4, 8)
                     "fadds 12(%[m])\n\t"
                     "fmul %%st(1), %%st\n\t"
                     "fstps (%[d])\n\t"
                     X87_DOT3_K1(16, 20, 24)
                     "fadds 28(%[m])\n\t"
                     "fmul %%st(1), %%st\n\t"
                     "fstps 4(%[d])\n\t"
                     X87_DOT3_K1(32, 36, 40)
                     "fadds 44(%[m])\n\t"
                     "fmul %%st(1), %%st\n\t"
                     "fstps 8(%[d])\n\t"
                     X87_POP4
                     :
                     : [s] "r"(element_at(src, i, src_stride)), [m] "r"(m.m),
                       [d] "r"(element_at(dst, i, dst_stride))
                     : X87_CLOBBERS, "cc");
    }
}

void x87_mult_point_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                unsigned dst_stride, unsigned src_stride)
{
    for (unsigned i = 0; i < count; ++i) {
        asm volatile(X87_LOAD_XYZ
                     X87_DOT3_K0(0, 4, 8)
                     "fadds 12(%[m])\n\t"
                     "fstps (%[d])\n\t"
                     X87_DOT3_K0(16, 20, 24)
                     "fadds 28(%[m])\n\t"
                     "fstps 4(%[d])\n\t"
                     X87_DOT3_K0(32, 36, 40)
                     "fadds 44(%[m])\n\t"
                     "fstps 8(%[d])\n\t"
                     X87_POP3
                     :
                     : [s] "r"(element_at(src, i, src_stride)), [m] "r"(m.m),
                       [d] "r"(element_at(dst, i, dst_stride))
                     : X87_CLOBBERS);
    }
}

void x87_mult_normal_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                 unsigned dst_stride, unsigned src_stride)
{
    for (unsigned i = 0; i < count; ++i) {
        asm volatile(X87_LOAD_XYZ
                     X87_DOT3_K0(0, 4, 8)
                     "fstps (%[d])\n\t"
                     X87_DOT3_K0(16, 20, 24)
                     "fstps 4(%[d])\n\t"
                     X87_DOT3_K0(32, 36, 40)
                     "fstps 8(%[d])\n\t"
                     X87_POP3
                     :
                     : [s] "r"(element_at(src, i, src_stride)), [m] "r"(m.m),
                       [d] "r"(element_at(dst, i, dst_stride))
                     : X87_CLOBBERS);
    }
}

}  // namespace zelvo
