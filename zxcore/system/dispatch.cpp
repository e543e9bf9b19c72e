#include "zxcore/system/dispatch.h"

#include <cmath>
#include <cstring>

#include "zxcore/log/message.h"

// The one place where the bottom layer reaches up: the trampolines fill the slots with the
// kernels of the processor and matrix areas, which sit above it.
#include "zxcore/cpu/cpu_ident.h"
#include "zxcore/cpu/memcpy_variants.h"
#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

namespace {

// A trampoline fills every slot for the detected processor, then passes the call on
// through the slot it stands in for.
#define ZX_TRAMPOLINE(slot, result, params, args)           \
    result slot##_trampoline params                         \
    {                                                       \
        init_cpu_trampoline(CPU_MODE_DETECT, false);        \
        return slot args;                                   \
    }

ZX_TRAMPOLINE(get_cpu_speed, unsigned, (), ())
ZX_TRAMPOLINE(get_cpu_name, const char*, (), ())
ZX_TRAMPOLINE(get_cpu_vendor, const char*, (), ())
ZX_TRAMPOLINE(mm_memcpy, void*, (void* d, const void* s, size_t n), (d, s, n))
ZX_TRAMPOLINE(div_acc, float, (float a, float b), (a, b))
ZX_TRAMPOLINE(div_rgh, float, (float a, float b), (a, b))
ZX_TRAMPOLINE(recip_acc, float, (float a), (a))
ZX_TRAMPOLINE(recip_rgh, float, (float a), (a))
ZX_TRAMPOLINE(sqrt_acc, float, (float a), (a))
ZX_TRAMPOLINE(sqrt_rgh, float, (float a), (a))
ZX_TRAMPOLINE(rgb_stream_add, void, (uint32_t* d, const uint32_t* a, const uint32_t* b, unsigned n), (d, a, b, n))
ZX_TRAMPOLINE(rgb_stream_add_noalpha, void, (uint32_t* d, const uint32_t* a, const uint32_t* b, unsigned n), (d, a, b, n))
ZX_TRAMPOLINE(rgb_stream_scale, void, (uint32_t* d, const uint32_t* a, const uint32_t* b, unsigned n), (d, a, b, n))
ZX_TRAMPOLINE(rgb_stream_scale_const, void, (uint32_t* d, const uint32_t* a, uint32_t c, unsigned n), (d, a, c, n))
ZX_TRAMPOLINE(rgb_stream_scaled_add, void, (uint32_t* d, const uint32_t* a, const uint32_t* b, unsigned n, float f), (d, a, b, n, f))
ZX_TRAMPOLINE(rgb_stream_scaled_add_noalpha, void, (uint32_t* d, const uint32_t* a, const uint32_t* b, unsigned n, float f), (d, a, b, n, f))

#undef ZX_TRAMPOLINE

// The feature word of the last dispatch, so that a first call through identify_cpu's
// trampoline answers without running the identification a second time.
uint32_t dispatched_features = 0;

uint32_t identify_cpu_trampoline()
{
    init_cpu_trampoline(CPU_MODE_DETECT, false);
    return dispatched_features;
}

// Later rules override earlier ones: MMX, then 3DNow!, extended MMX and SSE.
mm_memcpy_fn select_memcpy(uint32_t features)
{
    if (features & CPU_SSE) return memcpy_sse;
    if ((features & CPU_MMX) && (features & CPU_MMXEXT)) return memcpy_mmxext;
    if ((features & CPU_MMX) && (features & CPU_3DNOW)) return memcpy_3dnow;
    if (features & CPU_MMX) return memcpy_mmx;
    return memcpy_default;
}

}  // namespace

float default_div(float a, float b) { return a / b; }
float default_recip(float a) { return 1.0f / a; }
float default_sqrt(float a) { return std::sqrt(a); }

void default_memset32b(uint32_t* destination, uint32_t value, size_t count)
{
    for (size_t i = 0; i < count; ++i) destination[i] = value;
}

void default_memcpy32b(uint32_t* destination, const uint32_t* source, size_t count)
{
    for (size_t i = 0; i < count; ++i) destination[i] = source[i];
}

// The colour-stream bodies leave the destination untouched: the streams have no users
// and no processor-specific bodies.
void default_rgb_stream_add(uint32_t*, const uint32_t*, const uint32_t*, unsigned) {}
void default_rgb_stream_scale_const(uint32_t*, const uint32_t*, uint32_t, unsigned) {}
void default_rgb_stream_scaled_add(uint32_t*, const uint32_t*, const uint32_t*, unsigned, float) {}

identify_cpu_fn identify_cpu = identify_cpu_trampoline;
get_cpu_speed_fn get_cpu_speed = get_cpu_speed_trampoline;
get_cpu_text_fn get_cpu_name = get_cpu_name_trampoline;
get_cpu_text_fn get_cpu_vendor = get_cpu_vendor_trampoline;
mm_memcpy_fn mm_memcpy = mm_memcpy_trampoline;
div_fn div_acc = div_acc_trampoline;
div_fn div_rgh = div_rgh_trampoline;
unary_fn recip_acc = recip_acc_trampoline;
unary_fn recip_rgh = recip_rgh_trampoline;
unary_fn sqrt_acc = sqrt_acc_trampoline;
unary_fn sqrt_rgh = sqrt_rgh_trampoline;
rgb_stream_fn rgb_stream_add = rgb_stream_add_trampoline;
rgb_stream_fn rgb_stream_add_noalpha = rgb_stream_add_noalpha_trampoline;
rgb_stream_fn rgb_stream_scale = rgb_stream_scale_trampoline;
rgb_stream_const_fn rgb_stream_scale_const = rgb_stream_scale_const_trampoline;
rgb_stream_scaled_fn rgb_stream_scaled_add = rgb_stream_scaled_add_trampoline;
rgb_stream_scaled_fn rgb_stream_scaled_add_noalpha = rgb_stream_scaled_add_noalpha_trampoline;

// The word slots are never reassigned by the dispatch, so they start at their plain bodies
// rather than at trampolines that would call themselves again.
word_fn memset32b = default_memset32b;
word_copy_fn memcpy32b = default_memcpy32b;

void init_cpu_trampoline(uint32_t mode, bool verbose)
{
    const bool forced_default = (mode & CPU_FORCE_DEFAULT) != 0;
    if (forced_default) {
        identify_cpu = cpu_default_identify;
        get_cpu_speed = cpu_default_speed;
        get_cpu_name = cpu_default_name;
        get_cpu_vendor = cpu_default_vendor;
    } else {
        identify_cpu = cpu_detect_identify;
        get_cpu_speed = cpu_detect_speed;
        get_cpu_name = cpu_detect_name;
        get_cpu_vendor = cpu_detect_vendor;
    }

    uint32_t features = mode;
    if (mode == CPU_MODE_DETECT) features = identify_cpu();
    dispatched_features = forced_default ? identify_cpu() : features;

    if (verbose) message("[zxcore] Setting up code base to default C++ versions");

    mm_memcpy = memcpy_default;
    div_acc = div_rgh = default_div;
    recip_acc = recip_rgh = default_recip;
    sqrt_acc = sqrt_rgh = default_sqrt;
    rgb_stream_add = rgb_stream_add_noalpha = rgb_stream_scale = default_rgb_stream_add;
    rgb_stream_scale_const = default_rgb_stream_scale_const;
    rgb_stream_scaled_add = rgb_stream_scaled_add_noalpha = default_rgb_stream_scaled_add;

    if (forced_default) {
        matrix_kernels_install(CPU_FORCE_DEFAULT);
        if (verbose) message("[zxcore] code base forced to default C++ versions");
        return;
    }
    if (mode == CPU_MODE_DETECT)
        matrix_kernels_install_detected(features);
    else
        matrix_kernels_install(features);
    mm_memcpy = select_memcpy(features);
}

}  // namespace zelvo
