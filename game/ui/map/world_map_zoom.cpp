/*
 * Clamps a camera position to the constant bounds of the shared zoom level.
 */
#include "game/ui/map/world_map_zoom.h"

namespace zelvo {

namespace {

struct camera_bounds_t {
    float x_min, x_max, z_min, z_max;
};

// Row 0 makes every x and z 0; in row 1 an x of 30000 becomes 24000.
const camera_bounds_t LEVEL_BOUNDS[WORLD_MAP_ZOOM_LEVELS] = {
    {0.0f, 0.0f, 0.0f, 0.0f},
    {-21000.0f, 24000.0f, -12000.0f, 13000.0f},
    {-31000.0f, 31000.0f, -20000.0f, 21000.0f},
    {-58000.0f, 58000.0f, -38000.0f, 38000.0f},
};

float clamp_to(float value, float low, float high)
{
    if (value > high) return high;
    if (value < low) return low;
    return value;
}

}  // namespace

unsigned zoom_level = 0;

void clamp_world_map_camera(vec3_t& position)
{
    // Callers can write any value to zoom_level, so 7 takes row 0.
    const camera_bounds_t& bounds = LEVEL_BOUNDS[zoom_level < WORLD_MAP_ZOOM_LEVELS ? zoom_level : 0];
    position.x = clamp_to(position.x, bounds.x_min, bounds.x_max);
    position.z = clamp_to(position.z, bounds.z_min, bounds.z_max);
}

}  // namespace zelvo
