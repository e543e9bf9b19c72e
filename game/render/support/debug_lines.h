// The debug line cache: coloured line strips queued during a frame, drawn once and forgotten.
//
// Any code (the physics layer's debug drawing, the editor's items and tools, the collision
// meshes of decals) queues strips in world space; the controllers draw the cache once a
// frame, which empties it. Points are transformed when they are queued, by the matrix given
// or by the world matrix current at that moment (gfx_world_matrix), so the matrix stack may
// change before the draw. Strips live in one module-wide cache of 128 KiB blocks that is kept
// between frames; strips queued with no draw following accumulate. Main thread only.
#pragma once

#include <cstdint>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

namespace zelvo {
class r_context_t;
}

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The bytes of the cache's blocks; a strip that does not fit in one is not queued.
inline constexpr unsigned DEBUG_LINE_BLOCK_SIZE = 0x20000;

// Queues a strip through count points in colour (0xAARRGGBB), transformed by matrix, or by
// the current world matrix when it is null. False, with nothing queued, for no points or a
// strip larger than a block (logged).
bool debug_line_strip_add(const vec3_t* points, unsigned count, uint32_t colour, const mat4_t* matrix);
// Queues the two-point strip a, b.
bool debug_line_add(const vec3_t& a, const vec3_t& b, uint32_t colour, const mat4_t* matrix);
// Draws the queued strips in queueing order through the context (gfx_line_strip, points as
// they are), then empties the cache; its blocks stay for the next frame.
void debug_lines_draw(r_context_t* context);
// The number of strips queued since the last draw.
unsigned debug_lines_get_count();
// Hands each queued strip to visit in queueing order: its points as they will be drawn
// and its colour (0xAARRGGBB). The cache stays as it is.
void debug_lines_visit(void (*visit)(void* user, const vec3_t* points, unsigned count, uint32_t colour), void* user);
// Empties the cache without drawing; its blocks stay.
void debug_lines_clear();

}  // namespace zelvo

#pragma GCC visibility pop
