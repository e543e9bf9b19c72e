// In-memory images.
//
// An `hbmp_t` describes an image and its chain of mip levels in memory that the caller
// owns: the levels follow one another, largest first, each stored row by row from the
// top without padding. Every level halves width and height (integer division) but never
// goes below 1. The size functions here say how many pixels and bytes such a chain
// takes; the pixel operations (hbmp_pixels.h), the S3TC decoder (hbmp_s3tc.h) and the
// image files (png_writer.h, tga_image.h) build on them. Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// The pixel format of an image. Multi-byte packed formats are little-endian words with
// the channels named from the highest bit down.
enum hbmp_type_t : int32_t {
    HBMP_NONE = 0,        // no pixels
    HBMP_RGB = 1,         // bytes red, green, blue
    HBMP_RGBA = 2,        // bytes red, green, blue, alpha
    HBMP_BGR = 3,         // bytes blue, green, red
    HBMP_BGRA = 4,        // bytes blue, green, red, alpha
    HBMP_GREY = 5,        // one 8-bit channel
    HBMP_RGB565 = 6,      // 16-bit word, red 5, green 6, blue 5 bits
    HBMP_RESERVED = 7,    // no pixels
    HBMP_PAL_RGB = 8,     // 8-bit indices after a palette of 256 RGB entries (768 bytes)
    HBMP_PAL_RGBA = 9,    // 8-bit indices after a palette of 256 RGBA entries (1024 bytes)
    HBMP_ARGB1555 = 10,   // 16-bit word, alpha 1, red, green, blue 5 bits each
    HBMP_ARGB8888 = 11,   // 32-bit word, alpha, red, green, blue 8 bits each
    HBMP_XRGB8888 = 12,   // 32-bit word, unused 8, red, green, blue 8 bits each
    HBMP_ARGB4444 = 13,   // 16-bit word, alpha, red, green, blue 4 bits each
    HBMP_XRGB1555 = 14,   // 16-bit word, unused 1, red, green, blue 5 bits each
    HBMP_DXT1 = 15,       // S3TC 4x4 blocks of 8 bytes (colour)
    HBMP_DXT3 = 16,       // S3TC 4x4 blocks of 16 bytes (explicit 4-bit alpha, colour)
    HBMP_DXT5 = 17,       // S3TC 4x4 blocks of 16 bytes (interpolated alpha, colour)
};

// An image header. It does not own its pixels: whoever fills `data` keeps them alive.
struct hbmp_t {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 0;      // a third size for volume users; the image functions ignore it
    uint16_t mip_count = 0;  // levels stored in data
    hbmp_type_t type = HBMP_NONE;
    void* data = nullptr;    // the levels, largest first
};

// Levels of a side of n pixels down to 1: 1 for n = 1 (and for 0), otherwise the number
// of bits of n - 1, plus one; so 256 gives 9 and 257 gives 10.
unsigned hbmp_mip_count(unsigned n);
// The larger of the counts of the two sides.
unsigned hbmp_mip_count(unsigned width, unsigned height);

// Pixels of `levels` levels starting at width x height; 0 levels give 0.
size_t hbmp_pixel_count(unsigned width, unsigned height, unsigned levels);

// Bytes per pixel of a format; 0 for the block-compressed formats, the formats without
// pixels and any value outside hbmp_type_t.
unsigned hbmp_pixel_size(hbmp_type_t type);

// Bytes of a chain: pixel count x pixel size, plus the palette of types 8 (768) and 9
// (1024) even with 0 levels. 0 for the block-compressed formats.
size_t hbmp_mem_size(unsigned width, unsigned height, unsigned levels, hbmp_type_t type);

// Describes in `out` an image that a power-of-two-only consumer can take: the smallest
// powers of two not below in's sides (with square, both the power of two of the larger
// side; sides above 32768 are capped there), one level, in's type. Only the header is
// written. Returns false and leaves out untouched when in already has power-of-two sides
// (and, with square, equal ones).
bool hbmp_build_compatible(hbmp_t* out, const hbmp_t* in, bool square);

}  // namespace zelvo
