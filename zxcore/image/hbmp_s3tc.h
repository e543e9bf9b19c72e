// S3TC texture decompression.
//
// Decodes textures compressed in the DXT1, DXT3 and DXT5 block formats (hbmp_type_t 15
// to 17) into RGBA pixels, level by level. Blocks cover 4 x 4 pixels, left to right and
// top to bottom; the pixels of a block that fall outside a level are skipped. Every colour
// part gives four opaque colours and every DXT5 alpha part eight values between its
// endpoints, whatever the order of the endpoints: DXT1 blocks are never read as three
// colours and transparent black, nor DXT5 blocks as six values with 0 and 255.
#pragma once

#include "zxcore/image/hbmp.h"

namespace zelvo {

// Decodes source_levels levels of width x height (first level) from source, which holds
// source_size bytes, into the destination chain (4 bytes per pixel, largest level first).
// A destination type other than RGBA logs "hbmp_decompress_s3tc() into non-RGBA is not
// implemented." and writes nothing. Level counts that differ, or sides that are not
// powers of two, log their error and leave every destination pixel opaque magenta (255,
// 0, 255, 255). A source type other than 15 to 17, and a source shorter than its levels
// (hbmp_s3tc_chain_size), log an error and leave the magenta image too.
void hbmp_decompress_s3tc(void* destination, const void* source, hbmp_type_t destination_type,
                          hbmp_type_t source_type, unsigned width, unsigned height,
                          unsigned destination_levels, unsigned source_levels, size_t source_size);

// Bytes of one level of width x height in an S3TC type: 8 (DXT1) or 16 bytes per block of
// ceiling(width / 4) x ceiling(height / 4) blocks; 0 for other types.
size_t hbmp_s3tc_level_size(hbmp_type_t type, unsigned width, unsigned height);
// Bytes of a chain of levels of an S3TC type, sides halving down to 1; 0 for other types.
size_t hbmp_s3tc_chain_size(hbmp_type_t type, unsigned width, unsigned height, unsigned levels);

}  // namespace zelvo
