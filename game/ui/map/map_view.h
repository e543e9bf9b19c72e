// The view both map components draw through.
//
// A map looks straight down from zoom metres above its camera point, through a viewport
// over the component's coords; its eye also goes into the global camera packet, so that
// the map's materials see the map's camera rather than the game's.
#pragma once

#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"
#include "zxshared/render/viewport.h"
#include "zxshared/ui/ui_rect.h"

namespace zelvo {
class r_context_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The context's viewport into kept, and the map's view made from it: the rectangle of
// coords (the UI counts rows down from the window's top, the context up from its bottom),
// near 200, far zoom + 200, 70 degrees.
viewport_t map_view_of(r_context_t* context, const ui_rect_t& coords, float zoom, viewport_t* kept);

// The global camera packet placed at eye, turned by heading's inverse; nothing without it.
void map_place_camera_packet(const vec3_t& eye, const quat_t& heading);

}  // namespace zelvo

#pragma GCC visibility pop
