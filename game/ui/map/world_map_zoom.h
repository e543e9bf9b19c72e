// The world map's zoom level and the camera bounds of each level.
//
// The world map window chooses one of four zoom levels (0 the widest view) and keeps it
// while the game runs; in world-map mode both map components clamp their camera into the
// bounds of the current level, so that the view never leaves the world's picture.
#pragma once

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned WORLD_MAP_ZOOM_LEVELS = 4;

// The current zoom level, 0 to 3; 0 until the world map window sets another.
extern unsigned zoom_level;

// Clamps x, then z, of position into the bounds of the current zoom level (a level out of
// range counts as the widest); y is left alone. At level 0 the camera stands over the
// world's origin.
void clamp_world_map_camera(vec3_t& position);

}  // namespace zelvo

#pragma GCC visibility pop
