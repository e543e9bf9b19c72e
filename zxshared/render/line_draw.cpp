/*
 * Draws lines in one colour through the host's graphics functions. The public functions choose the
 * matrix and the draw code, and draw() does the rest: it checks the host, transforms the points on
 * the CPU, sets the state, binds the streams and draws. The transformed points go to one buffer
 * shared by all calls, so each transforming call overwrites the points of the one before.
 */
#include "zxshared/render/line_draw.h"

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_stream.h"

namespace zelvo {

namespace {

constexpr unsigned DEPTH_LESS_EQUAL = 2;
constexpr unsigned BLEND_SOURCE_ALPHA = 3;
constexpr unsigned BLEND_ONE_MINUS_SOURCE_ALPHA = 7;

// The transformed points; grows and is kept.
array_dyn_t<vec3_t> transformed;

// The host functions are pointers that may be null. Testing them together before the first call
// means a draw never stops halfway with the state partly changed.
bool has_functions()
{
    return host_api::gfx_begin_statechange && host_api::gfx_depth_func && host_api::gfx_depth_mask &&
           host_api::gfx_blend_func && host_api::gfx_fog && host_api::gfx_end_statechange &&
           host_api::gfx_vertex_shader && host_api::gfx_fragment_shader && host_api::gfx_vertex_stream &&
           host_api::gfx_index_stream && host_api::gfx_draw && host_api::gfx_get_default_buffer;
}

void draw(r_context_t* context, const vec3_t* points, unsigned count, gfx_line_color_t color, const mat4_t* matrix,
          uintptr_t code)
{
    if (!has_functions()) {
        error("[gfx] Lines are not drawn: the host has no drawing functions.");
        return;
    }
    // A null matrix sends the caller's points on unchanged, without a copy.
    if (matrix && count) {
        // The buffer only grows: after a call with 100 points, one with 10 keeps the size and
        // writes just the first 10 entries.
        if (transformed.count < count && !transformed.resize(count)) {
            error("[gfx] %u line points can not be transformed: no memory.", count);
            return;
        }
        _mult_point_matrix(transformed.data, points, *matrix, count, sizeof(vec3_t), sizeof(vec3_t));
        points = transformed.data;
    }
    host_api::gfx_begin_statechange(context);
    host_api::gfx_depth_func(context, DEPTH_LESS_EQUAL);
    host_api::gfx_depth_mask(context, true);
    host_api::gfx_blend_func(context, BLEND_SOURCE_ALPHA, BLEND_ONE_MINUS_SOURCE_ALPHA);
    host_api::gfx_fog(context, nullptr);
    host_api::gfx_end_statechange(context);
    host_api::gfx_vertex_shader(context, nullptr);
    r_buffer_t* buffer = host_api::gfx_get_default_buffer();
    r_vertex_stream_t streams;
    streams.slots[0].value = reinterpret_cast<uintptr_t>(points);
    streams.slots[0].format = packet_float3;
    streams.slots[0].buffer = buffer;
    // Slot 1 points at the single colour parameter on this stack frame, not at an array of count
    // colours, so it is valid only until draw() returns.
    streams.slots[1].value = reinterpret_cast<uintptr_t>(&color);
    streams.slots[1].format = packet_ubyte4_const;
    streams.slots[1].buffer = buffer;
    streams.vertex_count = count;
    streams.slot_count = ~0u;
    host_api::gfx_vertex_stream(context, &streams);
    host_api::gfx_index_stream(context, nullptr);
    host_api::gfx_fragment_shader(context, nullptr);
    host_api::gfx_draw(context, code);
    // Unbinds the streams, since they point at the colour parameter and at points that may be a
    // caller's local array or be overwritten by the next call.
    host_api::gfx_vertex_stream(context, nullptr);
}

}  // namespace

void gfx_line_strip(r_context_t* context, const vec3_t* points, unsigned count, gfx_line_color_t color,
                    const mat4_t* matrix)
{
    draw(context, points, count, color, matrix, GFX_DRAW_LINE_STRIP);
}

// Applies the current world matrix; to draw points that are already transformed, pass a null
// matrix to the overload above.
void gfx_line_strip(r_context_t* context, const vec3_t* points, unsigned count, gfx_line_color_t color)
{
    draw(context, points, count, color, &gfx_world_matrix(), GFX_DRAW_LINE_STRIP);
}

void gfx_line_plain(r_context_t* context, const vec3_t& a, const vec3_t& b, gfx_line_color_t color)
{
    // The local pair lives long enough because draw() unbinds it before returning.
    const vec3_t points[2] = {a, b};
    draw(context, points, 2, color, &gfx_world_matrix(), GFX_DRAW_LINE);
}

void gfx_lines_plain(r_context_t* context, const vec3_t* points, unsigned count, gfx_line_color_t color)
{
    draw(context, points, count, color, &gfx_world_matrix(), GFX_DRAW_LINES);
}

}  // namespace zelvo
