// Operations on the pixels of in-memory images.
//
// Turning images upside down, building mip chains, nearest-neighbour resampling,
// conversion between pixel formats, and writing images into surfaces of any bit-mask
// pixel format (as the renderer's texture uploads need). All of them work in memory the
// caller owns and sized for the whole chain they touch; none allocates. Type, width and
// height always describe the first level of the chain. Combinations of formats that an
// operation does not support leave the destination untouched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/image/hbmp.h"

namespace zelvo {

// Swaps row i with row height - 1 - i of the first level, for types 1 to 4; other types
// and fewer than 2 rows are left alone.
void hbmp_flip(hbmp_type_t type, unsigned width, unsigned height, void* data);

// Fills levels 1 to hbmp_mip_count(width, height) - 1 behind level 0 in data (which holds
// the whole chain), for types 1 to 4. Each pixel averages, channel by channel and
// truncating, the 2 x 2 source pixels at (2x, 2y)..(2x + 1, 2y + 1); a neighbour beyond
// the source level's edge is the edge pixel, so a side of 1 uses its one pixel twice.
void hbmp_build_mips(void* data, hbmp_type_t type, unsigned width, unsigned height);

// Nearest-neighbour scaling of source's first level into destination's first level, for
// destination types 1 to 4 and a source of the same pixel size (16.16 fixed-point steps).
// An empty source or destination leaves the destination untouched.
void hbmp_resample(hbmp_t* destination, const hbmp_t* source);

// Converts the last destination_levels levels of a source chain of source_levels levels
// (the first source_levels - destination_levels source levels are skipped; more
// destination than source levels converts nothing). Supported: RGB to RGB and RGBA, RGBA
// to RGBA, BGR to RGB and RGBA (red and blue exchanged), palette RGB (8) to RGB and 8,
// palette RGBA (9) to RGB, RGBA and 9, types 11 to 14 each to itself. A 3-byte source into
// a 4-byte destination keeps the destination's alpha bytes. An S3TC destination is
// hbmp_compress_s3tc, an S3TC source hbmp_decompress_s3tc. source_size is the bytes that
// source holds: a source shorter than its whole chain (palette included) is refused with
// an error and nothing converted.
void hbmp_convert(void* destination, const void* source, hbmp_type_t destination_type,
                  hbmp_type_t source_type, unsigned width, unsigned height,
                  unsigned destination_levels, unsigned source_levels, size_t source_size);

// Converts width x height pixels between bit-mask formats. Masks c0..c3 are the red,
// green, blue and alpha bits of a pixel read as a little-endian integer of its bytes per
// pixel; each channel's bits are moved so that the mask's highest bit lands on the
// destination mask's highest bit, then cut with the destination mask (a zero mask gives
// nothing). Supported pixel sizes: 2 to 3 or 4, 3 to 2, 3 or 4, 4 to 2, 3 or 4. A 3-byte
// source writes the alpha of a 2- or 4-byte destination opaque (the top 8 bits of the
// destination alpha mask set). Rows advance by the pitches (bytes, may be negative).
void hbmp_copy(void* destination, const void* source, unsigned width, unsigned height,
               int32_t destination_pitch, int32_t source_pitch,
               uint32_t destination_c0, uint32_t destination_c1,
               uint32_t destination_c2, uint32_t destination_c3,
               uint32_t source_c0, uint32_t source_c1, uint32_t source_c2, uint32_t source_c3,
               unsigned destination_bytes, unsigned source_bytes);

// Writes the first level of an image of type 1 to 4 into a surface given by its row pitch
// (bytes), its red, green, blue and alpha masks and its bits per pixel (hbmp_copy).
// S3TC types copy data_size bytes unchanged; other types do nothing.
void hbmp_fill(void* surface, const void* image, hbmp_type_t type, unsigned width,
               unsigned height, int32_t surface_pitch, uint32_t c0, uint32_t c1, uint32_t c2,
               uint32_t c3, unsigned surface_bits, size_t data_size);

// There is no S3TC compressor: reports the error "hbmp_compress_s3tc() is not
// implemented." and writes nothing.
void hbmp_compress_s3tc(void* destination, const void* source, hbmp_type_t destination_type,
                        hbmp_type_t source_type, unsigned width, unsigned height,
                        unsigned destination_levels, unsigned source_levels);

}  // namespace zelvo
