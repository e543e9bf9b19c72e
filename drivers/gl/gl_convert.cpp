/*
 * Pure lookups without state and without GL calls. Compare functions, blend factors and
 * capabilities index constant tables, while draw codes and stream types go through switches. An
 * unknown number comes back as 0 or false, which leaves the reaction to the caller.
 */
#include "drivers/gl/gl_convert.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

// The position is the interface's number, so the order is fixed: 0 gives GL_ALWAYS, 7 gives
// GL_NEVER.
constexpr unsigned COMPARE[] = {GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_NOTEQUAL, GL_GEQUAL, GL_GREATER, GL_NEVER};

constexpr unsigned BLEND[] = {
    GL_ZERO,           GL_ONE,
    GL_SRC_COLOR,      GL_SRC_ALPHA,
    GL_DST_COLOR,      GL_DST_ALPHA,
    GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA,
    GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_DST_ALPHA,
    GL_CONSTANT_COLOR, GL_CONSTANT_ALPHA,
    GL_ONE_MINUS_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA,
};

constexpr unsigned CAPABILITY[] = {GL_BLEND, GL_ALPHA_TEST, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL, GL_DEPTH_TEST};

// N is deduced from the array, so the bound follows a table that grows.
template <size_t N>
unsigned lookup(const unsigned (&table)[N], unsigned index)
{
    return index < N ? table[index] : 0;
}

}  // namespace

gl_box_t gl_box_of(const rect_t& rect)
{
    gl_box_t box;
    box.x = static_cast<int>(std::lround(std::min(rect.left, rect.right)));
    box.y = static_cast<int>(std::lround(std::min(rect.top, rect.bottom)));
    // Position and size are rounded separately: left 10.4 and right 20.6 give x 10 and width 10
    // (from 10.2), so the box ends at 20.
    box.width = static_cast<int>(std::lround(std::fabs(rect.right - rect.left)));
    box.height = static_cast<int>(std::lround(std::fabs(rect.top - rect.bottom)));
    return box;
}

unsigned gl_compare(unsigned function) { return lookup(COMPARE, function); }

unsigned gl_blend_factor(unsigned factor) { return lookup(BLEND, factor); }

unsigned gl_capability(unsigned capability) { return lookup(CAPABILITY, capability); }

unsigned gl_primitive(uintptr_t code, unsigned vertex_count)
{
    switch (code) {
    case 0:
        return vertex_count < 3 ? GL_LINES : GL_TRIANGLES;
    case 1:
        return vertex_count < 3 ? GL_LINES : GL_TRIANGLE_STRIP;
    case 2:
        return vertex_count < 3 ? GL_LINES : GL_TRIANGLE_FAN;
    case 3:
        return GL_LINES;
    case 4:
        return GL_LINE_STRIP;
    default:
        return 0;
    }
}

unsigned gl_triangle_count(unsigned primitive, unsigned count)
{
    switch (primitive) {
    case GL_TRIANGLES:
        return count / 3;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
        // Each vertex after the second adds a triangle: 6 vertices make 4. The test keeps a count
        // of 0 or 1 from wrapping below zero.
        return count >= 3 ? count - 2 : 0;
    default:
        return 0;
    }
}

bool gl_stream_format(uint32_t code, gl_stream_format_t* format)
{
    *format = gl_stream_format_t();
    switch (code & 0xFF) {
    case 1:
        format->gl_type = GL_UNSIGNED_BYTE;
        break;
    case 3:
        format->gl_type = GL_UNSIGNED_SHORT;
        break;
    case 6:
        format->gl_type = GL_FLOAT;
        break;
    default:
        return false;
    }
    // Example: 0x020C0306 is type 6 (float), 3 components, stride 12 and flags 2, a constant value
    // that is not normalised.
    format->components = (code >> 8) & 0xFF;
    format->stride = (code >> 16) & 0xFF;
    const unsigned flags = code >> 24;
    format->is_constant = (flags & 0x02) != 0;
    format->is_normalised = (flags & 0x01) != 0;
    return format->components >= 1 && format->components <= 4;
}

}  // namespace zelvo
