// The texture settings and pixel formats of texture objects in OpenGL's terms.
//
// A texture object (zxshared/render/texobj.h) carries eight sampling bytes: byte 0 the
// filter (2 linear, anything else nearest), bytes 1 and 2 the wrapping of u and v (0 and 1
// repeat, 2 mirrored, 3 clamped to the edge), byte 3 the mip levels (0 none, 1 the nearest
// level, 2 blended between levels); the others are not read. Its maps are bitmaps
// (zxcore/image/hbmp.h) uploaded as stored, rows from the top. These pure functions turn
// both into GL's enumerations, so that they can be tested without a GL context.
#pragma once

#include <cstdint>

#include "zxcore/image/hbmp.h"

namespace zelvo {

// The sampling of a texture.
struct gl_sampling_t {
    unsigned min_filter = 0;  // GL_NEAREST, GL_LINEAR or one of the four mip-map filters
    unsigned mag_filter = 0;  // GL_NEAREST or GL_LINEAR
    unsigned wrap_u = 0;      // GL_REPEAT, GL_MIRRORED_REPEAT or GL_CLAMP_TO_EDGE
    unsigned wrap_v = 0;
    bool has_mips = false;  // levels below the first are sampled
};

// The sampling of a texture object's eight setting bytes.
gl_sampling_t gl_sampling_of(const uint8_t settings[8]);
// The sampling of a render-target cube: linear, clamped, without mip levels.
gl_sampling_t gl_sampling_render_target();

// How the levels of a bitmap format go to GL.
struct gl_pixel_format_t {
    bool is_supported = false;
    bool is_compressed = false;     // S3TC blocks: gl_internal is the compressed format
    hbmp_type_t convert_to = HBMP_NONE;  // converted to this format first (palettes); HBMP_NONE for none
    unsigned gl_internal = 0;       // the texture's internal format
    unsigned gl_format = 0;         // the pixels' format and type for glTexImage2D
    unsigned gl_type = 0;
};

// The upload of a bitmap format: 1 RGB, 2 RGBA, 3 BGR, 4 BGRA and 5 grey as stored; 8 and 9
// (palettes) converted to 1 and 2; 15 to 17 compressed. Other formats are not supported.
gl_pixel_format_t gl_pixel_format(hbmp_type_t type);

}  // namespace zelvo
