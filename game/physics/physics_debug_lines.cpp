/*
 * Routes every debug segment or strip to the installed sink, or to the debug line cache while
 * there is none. One file-level pointer decides this anew at each call, so swapping the sink
 * affects only later lines.
 */
#include "game/physics/physics_debug_lines.h"

#include "game/render/support/debug_lines.h"

namespace zelvo {

namespace {
physics_line_sink_t* line_sink = nullptr;
}  // namespace

// Handing back the previous sink lets a caller restore it afterwards, so temporary installations
// can nest.
physics_line_sink_t* physics_set_line_sink(physics_line_sink_t* sink)
{
    physics_line_sink_t* old = line_sink;
    line_sink = sink;
    return old;
}

physics_line_sink_t* physics_get_line_sink() { return line_sink; }

void physics_debug_line(const vec3_t& a, const vec3_t& b, uint32_t colour)
{
    if (line_sink)
        line_sink->line(a, b, colour);
    else
        debug_line_add(a, b, colour, nullptr);
}

void physics_debug_strip(const vec3_t* points, unsigned count, uint32_t colour)
{
    if (!points || !count) return;
    if (line_sink)
        line_sink->strip(points, count, colour);
    else
        debug_line_strip_add(points, count, colour, nullptr);
}

}  // namespace zelvo
