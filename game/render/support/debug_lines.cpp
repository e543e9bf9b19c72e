/*
 * Keeps coloured strips in a singly linked list whose nodes are carved from a block cache, each a
 * header followed by its already transformed points. Adding appends at the tail, while drawing and
 * visiting walk from the head, so strips come out in the order they went in. The head and tail
 * point into the cache, so clearing frees its memory and resets them and the count together.
 */
#include "game/render/support/debug_lines.h"

#include <cstddef>

#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxshared/memory/data_cache.h"
#include "zxshared/render/line_draw.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {

namespace {

// A queued strip: its header, then count points.
struct debug_strip_t {
    uint32_t count;
    debug_strip_t* next;  // null for the last
    uint32_t colour;
};

// Strips follow each other in a block; each starts where its header's alignment allows.
constexpr size_t STRIP_ALIGN = alignof(debug_strip_t);
constexpr size_t POINTS_OFFSET = (sizeof(debug_strip_t) + alignof(vec3_t) - 1) / alignof(vec3_t) * alignof(vec3_t);

data_cache_t cache(DEBUG_LINE_BLOCK_SIZE);
debug_strip_t* first_strip = nullptr;
debug_strip_t* last_strip = nullptr;
unsigned strip_count = 0;

vec3_t* points_of(debug_strip_t* strip)
{
    return reinterpret_cast<vec3_t*>(reinterpret_cast<char*>(strip) + POINTS_OFFSET);
}

gfx_line_color_t line_color(uint32_t colour)
{
    // The shifts take the bytes out as red, green, blue, alpha: 0x80FF4000 gives 0xFF, 0x40, 0x00
    // and 0x80.
    return {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), uint8_t(colour >> 24)};
}

}  // namespace

bool debug_line_strip_add(const vec3_t* points, unsigned count, uint32_t colour, const mat4_t* matrix)
{
    if (!points || count == 0) return false;
    const size_t bytes = POINTS_OFFSET + size_t(count) * sizeof(vec3_t);
    // Rounds the size up so that a header placed right behind this strip is aligned. With an
    // alignment of 8, 60 bytes become 64.
    const size_t rounded = (bytes + STRIP_ALIGN - 1) / STRIP_ALIGN * STRIP_ALIGN;
    // Besides keeping a strip within one block, this bound makes the narrowing to unsigned in the
    // allocation below lossless.
    if (rounded > DEBUG_LINE_BLOCK_SIZE) {
        error("[debug] A line strip of %u points does not fit in the line cache.", count);
        return false;
    }
    auto* strip = static_cast<debug_strip_t*>(cache.alloc(unsigned(rounded), nullptr));
    if (!strip) return false;
    strip->count = count;
    strip->next = nullptr;
    strip->colour = colour;
    _mult_point_matrix(points_of(strip), points, matrix ? *matrix : gfx_world_matrix(), count, sizeof(vec3_t),
                       sizeof(vec3_t));
    if (last_strip)
        last_strip->next = strip;
    else
        first_strip = strip;
    last_strip = strip;
    ++strip_count;
    return true;
}

bool debug_line_add(const vec3_t& a, const vec3_t& b, uint32_t colour, const mat4_t* matrix)
{
    const vec3_t points[2] = {a, b};
    return debug_line_strip_add(points, 2, colour, matrix);
}

void debug_lines_draw(r_context_t* context)
{
    if (!last_strip) return;
    for (debug_strip_t* strip = first_strip; strip; strip = strip->next)
        gfx_line_strip(context, points_of(strip), strip->count, line_color(strip->colour), nullptr);
    debug_lines_clear();
}

void debug_lines_visit(void (*visit)(void* user, const vec3_t* points, unsigned count, uint32_t colour), void* user)
{
    for (debug_strip_t* strip = first_strip; strip; strip = strip->next)
        visit(user, points_of(strip), strip->count, strip->colour);
}

void debug_lines_clear()
{
    cache.free_all();
    first_strip = last_strip = nullptr;
    strip_count = 0;
}

unsigned debug_lines_get_count()
{
    return strip_count;
}

}  // namespace zelvo
