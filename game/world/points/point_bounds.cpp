/*
 * Turns a centre, a width and a depth into an ordered box for the item bounds and into four line
 * segments for the editor.
 */
#include "game/world/points/point_bounds.h"

#include <algorithm>

#include "game/render/support/debug_lines.h"

namespace zelvo {

void point_rect_bounds(kdop_t* out, const vec3_t& centre, float width, float depth)
{
    const float hw = width * 0.5f, hd = depth * 0.5f;
    // With centre.x 10 and width -4, hw is -2 and the two sides come out as 12 and 8; min and max
    // still give 8 to 12.
    const vec3_t lo(std::min(centre.x - hw, centre.x + hw), centre.y - POINT_RECT_HALF_HEIGHT,
                    std::min(centre.z - hd, centre.z + hd));
    const vec3_t hi(std::max(centre.x - hw, centre.x + hw), centre.y + POINT_RECT_HALF_HEIGHT,
                    std::max(centre.z - hd, centre.z + hd));
    out->set_box(lo, hi);
}

void point_rect_draw(const vec3_t& centre, float width, float depth, uint32_t colour)
{
    const vec3_t& p = centre;
    const float hw = width * 0.5f, hd = depth * 0.5f;
    const vec3_t corners[4] = {
        {p.x - hw, p.y, p.z - hd}, {p.x + hw, p.y, p.z - hd}, {p.x + hw, p.y, p.z + hd}, {p.x - hw, p.y, p.z + hd}};
    for (unsigned i = 0; i < 4; ++i) debug_line_add(corners[i], corners[(i + 1) % 4], colour, nullptr);
}

}  // namespace zelvo
