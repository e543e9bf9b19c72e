// Immediate line drawing.
//
// Debug and editor lines are drawn at once through a rendering context, without protos,
// materials or effects: a fixed render state (depth test less or equal with depth writes,
// alpha blending, no fog), the fixed pipeline, the points (transformed on the CPU) as
// stream 0 and one constant colour as stream 1, and one draw. The render state stays set
// afterwards; no vertex stream stays bound.
//
// Transformed points go to a buffer of this module that grows to the largest count drawn
// and is kept, so warm calls allocate nothing. Main thread only.
#pragma once

#include <cstdint>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

namespace zelvo {

class r_context_t;

// One colour for all vertices, four unsigned bytes.
struct gfx_line_color_t {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
};

// Draw codes of the line drawing.
enum gfx_line_draw_t : uintptr_t {
    GFX_DRAW_LINE = 2,        // one segment
    GFX_DRAW_LINES = 3,       // a segment each pair of points
    GFX_DRAW_LINE_STRIP = 4,  // a strip through the points
};

// A strip through count points, transformed as points by matrix, or as they are when it is
// null.
void gfx_line_strip(r_context_t* context, const vec3_t* points, unsigned count, gfx_line_color_t color,
                    const mat4_t* matrix);
// A strip through count points, transformed by the current world matrix.
void gfx_line_strip(r_context_t* context, const vec3_t* points, unsigned count, gfx_line_color_t color);
// One segment from a to b, transformed by the current world matrix.
void gfx_line_plain(r_context_t* context, const vec3_t& a, const vec3_t& b, gfx_line_color_t color);
// Independent segments, each pair of the count points one, transformed by the current
// world matrix.
void gfx_lines_plain(r_context_t* context, const vec3_t* points, unsigned count, gfx_line_color_t color);

}  // namespace zelvo
