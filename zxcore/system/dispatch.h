// Processor dispatch.
//
// The speed-sensitive kernels of the library (memory copy, matrix kernels, colour streams,
// division, reciprocal, square root) and the processor identification are called through
// exported, writable function-pointer slots. Each slot starts at a trampoline of its own
// that runs init_cpu_trampoline(CPU_MODE_DETECT, false) and then passes the call on, so a
// slot used before zxcore_init (by a static initialiser, say) detects the processor, fills
// every slot and runs the chosen function. init_cpu_trampoline may run again at any time;
// it reassigns every slot from scratch. The matrix slots are declared with the matrix
// kernels (zxcore/math/matrix_kernels.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// Processor feature word: bits produced by identify_cpu.
enum cpu_feature_t : uint32_t {
    CPU_CPUID = 0x1,         // the CPUID instruction exists
    CPU_FPU = 0x2,           // "fpu"
    CPU_MMX = 0x4,           // "mmx"
    CPU_CMOV = 0x8,          // "cmov"
    CPU_3DNOW = 0x10,        // "3dnow"
    CPU_3DNOWEXT = 0x20,     // "3dnowext"
    CPU_SSE = 0x40,          // "sse"
    CPU_SSE2 = 0x80,         // "sse2"
    CPU_CXMMX = 0x100,       // "cxmmx"; only named, never detected
    CPU_MMXEXT = 0x200,      // "mmxext"
    CPU_FORCE_DEFAULT = 0x80000000u,  // given by a caller to force the portable code
};

// Processor modes of zxcore_init and init_cpu_trampoline: CPU_MODE_DETECT uses the feature
// word of identify_cpu; any value with bit 31 set forces the portable code; any other
// value is itself taken as the feature word.
constexpr uint32_t CPU_MODE_DETECT = 0x40000002u;
constexpr uint32_t CPU_MODE_DEFAULT = 0x80000000u;

// (Re)assigns every dispatch slot for the processor mode. With verbose it logs what it
// installs.
void init_cpu_trampoline(uint32_t mode, bool verbose);

typedef uint32_t (*identify_cpu_fn)();
typedef unsigned (*get_cpu_speed_fn)();
typedef const char* (*get_cpu_text_fn)();
typedef void* (*mm_memcpy_fn)(void* destination, const void* source, size_t size);
typedef float (*div_fn)(float a, float b);
typedef float (*unary_fn)(float a);
typedef void (*rgb_stream_fn)(uint32_t* destination, const uint32_t* a, const uint32_t* b, unsigned count);
typedef void (*rgb_stream_const_fn)(uint32_t* destination, const uint32_t* a, uint32_t colour, unsigned count);
typedef void (*rgb_stream_scaled_fn)(uint32_t* destination, const uint32_t* a, const uint32_t* b, unsigned count, float factor);
typedef void (*word_fn)(uint32_t* destination, uint32_t value, size_t count);
typedef void (*word_copy_fn)(uint32_t* destination, const uint32_t* source, size_t count);

// Identification (zxcore/cpu/cpu_ident.h has the services behind them).
extern identify_cpu_fn identify_cpu;      // the feature word
extern get_cpu_speed_fn get_cpu_speed;    // MHz, measured once per dispatch
extern get_cpu_text_fn get_cpu_name;
extern get_cpu_text_fn get_cpu_vendor;

// Memory copy with the semantics of C memcpy (no overlap); returns the destination.
extern mm_memcpy_fn mm_memcpy;

// Arithmetic in single precision; the accurate and the rough slot of a pair get the same
// exact function.
extern div_fn div_acc;
extern div_fn div_rgh;
extern unary_fn recip_acc;
extern unary_fn recip_rgh;
extern unary_fn sqrt_acc;
extern unary_fn sqrt_rgh;

// Colour streams of packed 32-bit colours. Their installed bodies leave the destination
// untouched; nothing in the system calls them.
extern rgb_stream_fn rgb_stream_add;
extern rgb_stream_fn rgb_stream_add_noalpha;
extern rgb_stream_fn rgb_stream_scale;
extern rgb_stream_const_fn rgb_stream_scale_const;
extern rgb_stream_scaled_fn rgb_stream_scaled_add;
extern rgb_stream_scaled_fn rgb_stream_scaled_add_noalpha;

// The exact arithmetic every processor gets.
float default_div(float a, float b);
float default_recip(float a);
float default_sqrt(float a);

// The bodies the colour-stream slots get: they leave the destination untouched.
void default_rgb_stream_add(uint32_t* destination, const uint32_t* a, const uint32_t* b, unsigned count);
void default_rgb_stream_scale_const(uint32_t* destination, const uint32_t* a, uint32_t colour, unsigned count);
void default_rgb_stream_scaled_add(uint32_t* destination, const uint32_t* a, const uint32_t* b, unsigned count, float factor);

// Word fill and copy: counts of 32-bit words. init_cpu_trampoline leaves them alone.
extern word_fn memset32b;
extern word_copy_fn memcpy32b;
void default_memset32b(uint32_t* destination, uint32_t value, size_t count);
void default_memcpy32b(uint32_t* destination, const uint32_t* source, size_t count);

}  // namespace zelvo
