// Where the physics layer's debug drawing goes.
//
// Debug drawing hands single segments and strips to a line sink, with their points in the
// space of the world matrix current at the call (gfx_world_matrix); the sink stores them
// transformed by that matrix and draws them later in the frame. Without an installed sink
// the lines go to the game's debug line cache (game/render/support/debug_lines.h), which
// the controllers draw; tests install a recording sink.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// A receiver of debug lines. Owned by whoever installs it; it must stay installed only
// while it lives.
class physics_line_sink_t {
public:
    virtual ~physics_line_sink_t() = default;
    // One segment from a to b in colour (0xAARRGGBB).
    virtual void line(const vec3_t& a, const vec3_t& b, uint32_t colour) = 0;
    // A strip through count points in colour.
    virtual void strip(const vec3_t* points, unsigned count, uint32_t colour) = 0;
};

// Installs the sink (null: none); answers the one it replaced.
physics_line_sink_t* physics_set_line_sink(physics_line_sink_t* sink);
physics_line_sink_t* physics_get_line_sink();

// Hand a segment or a strip to the installed sink, or to the debug line cache without one.
void physics_debug_line(const vec3_t& a, const vec3_t& b, uint32_t colour);
void physics_debug_strip(const vec3_t* points, unsigned count, uint32_t colour);

}  // namespace zelvo

#pragma GCC visibility pop
