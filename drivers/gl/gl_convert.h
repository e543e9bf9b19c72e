// The numbers of the driver interface in OpenGL's terms.
//
// The rendering context receives compare functions, blend factors, faces, capabilities,
// draw codes, rectangles and stream formats as the interface numbers them
// (rendbase/r_driver_enums.h, zxshared/render/packet_format.h). These pure functions turn
// them into GL's enumerations and boxes, so that the context's operations stay short and the
// mapping can be tested without a GL context.
#pragma once

#include <cstdint>

#include "zxcore/geometry/projection.h"

namespace zelvo {

// A GL box: lower-left corner and size in pixels, y up.
struct gl_box_t {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The box of a rectangle (left, right, top, bottom in pixels, y up): x = min(left, right),
// y = min(top, bottom), width = |right - left|, height = |top - bottom|.
gl_box_t gl_box_of(const rect_t& rect);

// GL's compare function for an r_compare_t; 0 for a number outside 0 to 7.
unsigned gl_compare(unsigned function);
// GL's blend factor for an r_blend_t; 0 for a number outside 0 to 13.
unsigned gl_blend_factor(unsigned factor);
// GL's capability for an r_capability_t; 0 for a number outside 0 to 4.
unsigned gl_capability(unsigned capability);

// How a draw code is drawn: the GL primitive, or 0 for an unknown code. Triangles (0), a
// strip (1) and a fan (2) of fewer than 3 vertices are drawn as a line: two vertices are a
// segment (the line drawing and a quad of the immediate cache both pass 2 for them).
unsigned gl_primitive(uintptr_t code, unsigned vertex_count);
// The triangles a draw of count vertices or indices with that GL primitive makes.
unsigned gl_triangle_count(unsigned primitive, unsigned count);

// A stream's format code taken apart: type | count << 8 | stride << 16 | flags << 24.
struct gl_stream_format_t {
    unsigned gl_type = 0;     // GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT or GL_FLOAT; 0 for another type
    unsigned components = 0;  // 1 to 4
    unsigned stride = 0;      // bytes from one vertex to the next; 0 tightly packed
    bool is_constant = false;    // one value for every vertex
    bool is_normalised = false;  // bytes read as 0 to 1
};

// The parts of a format code; false for a type other than 1 (u8), 3 (u16) and 6 (float) or a
// component count outside 1 to 4.
bool gl_stream_format(uint32_t code, gl_stream_format_t* format);

}  // namespace zelvo
