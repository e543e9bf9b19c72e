#include "game/world/roads/road_surface_strips.h"

#include "game/world/roads/road_curve_frame.h"

namespace zelvo {

namespace {

void put(segment_vertex_t* vertex, const vec3_t& position, const road_curve_frame_t& frame, uint32_t colour, float u)
{
    vertex->position = position;
    vertex->normal = frame.normal;
    vertex->colour = colour;
    vertex->u = u;
    vertex->v = frame.v;
}

vec3_t raised(vec3_t p, float rise)
{
    p.y += rise;
    return p;
}

}  // namespace

void road_surface_write_row(const road_curve_frame_t& frame, bool one_way, uint32_t grey,
                            const road_surface_row_t& row)
{
    const uint32_t colour = 0xFF000000u | grey;
    const float m = frame.median_half_width;
    const float e = m + frame.half_width;
    const float mid = frame.centre_u + 0.5f * (frame.edge_u - frame.centre_u);
    put(&row.half_a[0], frame.right(e), frame, colour, frame.edge_u);
    put(&row.half_a[1], frame.right(m), frame, colour, one_way ? mid : frame.centre_u);
    put(&row.half_b[0], frame.left(m), frame, colour, one_way ? mid : frame.centre_u);
    put(&row.half_b[1], frame.left(e), frame, colour, one_way ? frame.centre_u : frame.edge_u);

    const float rise = frame.city ? ROAD_SIDEWALK_RISE : 0.0f;
    if (row.shoulder_right) {
        put(&row.shoulder_right[0], raised(frame.right(e + frame.shoulder_right), rise), frame, colour,
            frame.outer_u_right);
        const vec3_t inner = frame.city ? raised(frame.right(e + 1.0f), rise) : row.half_a[0].position;
        put(&row.shoulder_right[1], inner, frame, colour, frame.inner_u_right);
    }
    if (row.shoulder_left) {
        const vec3_t inner = frame.city ? raised(frame.left(e + 1.0f), rise) : row.half_b[1].position;
        put(&row.shoulder_left[0], inner, frame, colour, frame.inner_u_left);
        put(&row.shoulder_left[1], raised(frame.left(e + frame.shoulder_left), rise), frame, colour,
            frame.outer_u_left);
    }
}

uint16_t* road_strip_indices(uint16_t* out, uint32_t base, uint32_t first, uint32_t steps)
{
    for (uint32_t k = first; k < steps; ++k) {
        const uint32_t a = base + 2 * k;
        const uint16_t quad[6] = {uint16_t(a), uint16_t(a + 1), uint16_t(a + 2),
                                  uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3)};
        for (uint16_t index : quad) *out++ = index;
    }
    return out;
}

}  // namespace zelvo
