/*
 * Computes the sizes of images and mip chains from dimensions and format alone, without touching
 * pixels. Byte sizes build on the pixel count of the chain times the pixel size, so a format whose
 * pixel size is 0 adds no pixel bytes. A separate helper rounds the sides of a header up to powers
 * of two.
 */
#include "zxcore/image/hbmp.h"

#include "zxcore/math/scalar.h"

namespace zelvo {

namespace {

bool is_power_of_two(unsigned n) { return n != 0 && (n & (n - 1)) == 0; }

// The smallest power of two not below n, capped at the largest that a 16-bit side holds.
uint16_t power_of_two_above(unsigned n)
{
    constexpr unsigned largest = 32768;
    // Starting at 1 turns a side of 0 into 1; 300 gives 512 and 40000 stops at 32768.
    unsigned p = 1;
    while (p < n && p < largest) p <<= 1;
    return static_cast<uint16_t>(p);
}

}  // namespace

unsigned hbmp_mip_count(unsigned n)
{
    // A side of 0 has its one (empty) level.
    if (n == 0) return 1;
    return bit_size(n) + 1;
}

unsigned hbmp_mip_count(unsigned width, unsigned height)
{
    unsigned a = hbmp_mip_count(width);
    unsigned b = hbmp_mip_count(height);
    return a > b ? a : b;
}

size_t hbmp_pixel_count(unsigned width, unsigned height, unsigned levels)
{
    size_t count = 0;
    for (unsigned level = 0; level < levels; ++level) {
        // The cast comes before the product so that it is computed in size_t. A 4 x 2 image with 3
        // levels adds 8, 2 and 1 pixels, 11 in all.
        count += size_t(width) * height;
        if (width > 1) width >>= 1;
        if (height > 1) height >>= 1;
    }
    return count;
}

unsigned hbmp_pixel_size(hbmp_type_t type)
{
    switch (type) {
    case HBMP_RGB:
    case HBMP_BGR:
        return 3;
    case HBMP_RGBA:
    case HBMP_BGRA:
    case HBMP_ARGB8888:
    case HBMP_XRGB8888:
        return 4;
    case HBMP_GREY:
    case HBMP_PAL_RGB:
    case HBMP_PAL_RGBA:
        return 1;
    case HBMP_RGB565:
    case HBMP_ARGB1555:
    case HBMP_ARGB4444:
    case HBMP_XRGB1555:
        return 2;
    default:
        return 0;
    }
}

size_t hbmp_mem_size(unsigned width, unsigned height, unsigned levels, hbmp_type_t type)
{
    size_t size = hbmp_pixel_count(width, height, levels) * hbmp_pixel_size(type);
    if (type == HBMP_PAL_RGB) size += 768;
    if (type == HBMP_PAL_RGBA) size += 1024;
    return size;
}

bool hbmp_build_compatible(hbmp_t* out, const hbmp_t* in, bool square)
{
    bool fits = is_power_of_two(in->width) && is_power_of_two(in->height);
    if (square) fits = fits && in->width == in->height;
    if (fits) return false;

    uint16_t width = power_of_two_above(in->width);
    uint16_t height = power_of_two_above(in->height);
    if (square) {
        // Both sides are already powers of two, so the larger one covers both: 100 x 300 becomes
        // 128 x 512, then 512 x 512.
        uint16_t side = width > height ? width : height;
        width = side;
        height = side;
    }
    // Both sides were computed before this first write, so out may be the same header as in. Its
    // depth and data keep their values.
    out->width = width;
    out->height = height;
    out->mip_count = 1;
    out->type = in->type;
    return true;
}

}  // namespace zelvo
