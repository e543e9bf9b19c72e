/*
 * Computes the strips of a road one cross-section at a time, and the index lists that join the
 * rows into triangles. Each row writer sets two vertices a strip at sideways distances from the
 * curve frame, which the caller moves along the road. The surface row must be written before the
 * median and kerb rows, which reuse its vertices. Across a flat strip vertex 0 lies to the right
 * of vertex 1, so one index pattern gives all of them the same winding.
 */
#include "game/world/roads/road_surface_strips.h"

#include "game/management/world_def_records.h"
#include "game/world/roads/road_curve_frame.h"

namespace zelvo {

namespace {

void put(segment_vertex_t* vertex, const vec3_t& position, const road_curve_frame_t& frame, uint32_t colour, float u)
{
    vertex->position = position;
    vertex->normal = frame.normal;
    vertex->colour = colour;
    vertex->u = u;
    // v always comes from the frame, so a writer that needs another value sets it after this call.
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
    // The surface halves run from m to e on each side: a median half width of 2 and a half width
    // of 9 give 2 to 11.
    const float m = frame.median_half_width;
    const float e = m + frame.half_width;
    // A one-way road stretches the texture once over both halves, a two-way road mirrors it. With
    // centre_u 0 and edge_u 1, the four vertices get 1, 0.5, 0.5, 0 one way and 1, 0, 0, 1 two
    // way.
    const float mid = frame.centre_u + 0.5f * (frame.edge_u - frame.centre_u);
    put(&row.half_a[0], frame.right(e), frame, colour, frame.edge_u);
    put(&row.half_a[1], frame.right(m), frame, colour, one_way ? mid : frame.centre_u);
    put(&row.half_b[0], frame.left(m), frame, colour, one_way ? mid : frame.centre_u);
    put(&row.half_b[1], frame.left(e), frame, colour, one_way ? frame.centre_u : frame.edge_u);

    const float rise = frame.city ? ROAD_SIDEWALK_RISE : 0.0f;
    if (row.shoulder_right) {
        put(&row.shoulder_right[0], raised(frame.right(e + frame.shoulder_right), rise), frame, colour,
            frame.outer_u_right);
        // A city sidewalk starts one unit outside the surface and leaves that gap to the kerb.
        // Elsewhere the shoulder takes the surface's own edge point, so no crack opens between
        // them.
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

void road_median_write_row(const road_curve_frame_t& frame, uint32_t grey, const road_surface_row_t& surface,
                           segment_vertex_t* right_edge, segment_vertex_t* left_edge, segment_vertex_t* median)
{
    const uint32_t colour = 0xFF000000u | grey;
    // The edge strips are one unit wide and the median fills the rest: a half width of 3 gives
    // edges from 3 to 2 and a median from 2 on the right to 2 on the left.
    const float r = frame.median_half_width - 1.0f;
    const float w = frame.half_width;
    const float u_a = surface.half_a[1].u;
    const float u_b = surface.half_b[0].u;
    right_edge[0] = surface.half_a[1];
    // The texture goes on at the same rate per unit as on the half beside it. With 1 at the outer
    // edge, 0 at the inner edge and a width of 10, the strip ends at 0 + (0 - 1) / 10 = -0.1.
    put(&right_edge[1], frame.right(r), frame, colour, u_a + (u_a - surface.half_a[0].u) / w);
    put(&left_edge[0], frame.left(r), frame, colour, u_b + (surface.half_b[1].u - u_b) / w);
    left_edge[1] = surface.half_b[0];
    put(&median[0], frame.right(r), frame, colour, 0.0f);
    put(&median[1], frame.left(r), frame, colour, 0.0f);
    median[0].v = median[1].v = 0.0f;
}

void road_kerbs_write_row(const road_curve_frame_t& frame, uint32_t grey, const road_surface_row_t& surface,
                          segment_vertex_t* const (&strips)[ROAD_KERB_STRIPS])
{
    const uint32_t colour = 0xFF000000u | grey;
    const float e = frame.median_half_width + frame.half_width;
    // The kerb has a flat part from e to k, an upright face at k and a raised top from k to t.
    // With e = 11 these are 11, 11.5 and 12, and t meets the sidewalk's inner edge.
    const float k = e + 0.5f;
    const float t = e + 1.0f;
    const float third = 0.33333334f, two_thirds = 0.6666667f;
    const vec3_t right_k = frame.right(k), left_k = frame.left(k);
    put(&strips[0][0], raised(frame.right(t), ROAD_SIDEWALK_RISE), frame, colour, 0.0f);
    put(&strips[0][1], raised(right_k, ROAD_SIDEWALK_RISE), frame, colour, third);
    put(&strips[1][0], right_k, frame, colour, third);
    put(&strips[1][1], raised(right_k, ROAD_SIDEWALK_RISE), frame, colour, two_thirds);
    // put gave the face the row's own normal. An upright face needs a sideways one, opposite on
    // the two kerbs.
    strips[1][0].normal = strips[1][1].normal = -frame.side;
    put(&strips[2][0], right_k, frame, colour, two_thirds);
    put(&strips[2][1], surface.half_a[0].position, frame, colour, 1.0f);
    put(&strips[3][0], surface.half_b[1].position, frame, colour, 1.0f);
    put(&strips[3][1], left_k, frame, colour, two_thirds);
    put(&strips[4][0], left_k, frame, colour, two_thirds);
    put(&strips[4][1], raised(left_k, ROAD_SIDEWALK_RISE), frame, colour, third);
    strips[4][0].normal = strips[4][1].normal = frame.side;
    put(&strips[5][0], raised(left_k, ROAD_SIDEWALK_RISE), frame, colour, third);
    put(&strips[5][1], raised(frame.left(t), ROAD_SIDEWALK_RISE), frame, colour, 0.0f);
}

// This must give the number of strips road_markings_write_row uses for the same look, at most 2 +
// 2 + 4 = 8.
unsigned road_marking_strip_count(const road_look_t& look)
{
    unsigned count = look.int2 == 0 ? 0 : look.int2 == 1 ? 2 : 1;
    if (look.int1 != 0) count += 2;
    if ((look.flags & ROAD_LOOK_FLAG_B) != 0) count += (look.flags & ROAD_LOOK_FLAG_A) != 0 ? 4 : 2;
    return count;
}

void road_markings_write_row(const road_curve_frame_t& frame, const road_look_t& look, uint32_t grey,
                             segment_vertex_t* const* strips)
{
    const uint32_t colour = 0xFF000000u | grey;
    const float m = frame.median_half_width;
    const bool lane_dividers = (look.flags & ROAD_LOOK_FLAG_B) != 0;
    const bool wide = (look.flags & ROAD_LOOK_FLAG_A) != 0;
    // Half the frame's v makes a texture pattern twice as long along the road. Only the double
    // line below uses the full v.
    const float half_v = frame.v * 0.5f;
    unsigned s = 0;
    // A strip with vertex 0 at d0 and vertex 1 at d1 from the median's edge on one side.
    const auto strip = [&](bool right, float d0, float d1, float u0, float u1, float v) {
        segment_vertex_t* row = strips[s++];
        put(&row[0], right ? frame.right(m + d0) : frame.left(m + d0), frame, colour, u0);
        put(&row[1], right ? frame.right(m + d1) : frame.left(m + d1), frame, colour, u1);
        row[0].v = row[1].v = v;
    };
    if (look.int2 == 1) {
        strip(true, 0.24f, 0.04f, 1.0f, 0.7421875f, frame.v);
        strip(false, 0.04f, 0.24f, 1.0f, 0.7421875f, frame.v);
    } else if (look.int2 != 0) {
        strip(true, 0.08f, -0.08f, 0.578125f, 0.328125f, half_v);
    }
    if (look.int1 != 0) {
        // The lines are 0.16 wide and centred on multiples of 4.5: at 13.5 with wide, at 9 with
        // lane dividers only, else at 4.5.
        const float d1 = wide ? 13.42f : lane_dividers ? 8.92f : 4.42f;
        const float d2 = wide ? 13.58f : lane_dividers ? 9.08f : 4.58f;
        const float u0 = look.int1 == 1 ? 0.265625f : 0.578125f;
        const float u1 = look.int1 == 1 ? 0.0f : 0.328125f;
        strip(true, d2, d1, u0, u1, half_v);
        strip(false, d1, d2, u0, u1, half_v);
    }
    if (lane_dividers) {
        // The dividers lie one step of 4.5 inside the lines above, and wide adds a second pair at
        // 4.5.
        const float inner = wide ? 8.92f : 4.42f;
        const float outer = wide ? 9.08f : 4.58f;
        strip(true, outer, inner, 0.578125f, 0.328125f, half_v);
        strip(false, inner, outer, 0.578125f, 0.328125f, half_v);
        if (wide) {
            strip(false, 4.42f, 4.58f, 0.328125f, 0.578125f, half_v);
            strip(true, 4.58f, 4.42f, 0.328125f, 0.578125f, half_v);
        }
    }
}

void road_transition_write(float half_width, const segment_vertex_t* half_a, const segment_vertex_t* half_b,
                           segment_vertex_t* vertices, uint16_t* indices)
{
    static const float uv[3][8][2] = {
        {{0, 1}, {0.5f, 1}, {0, 0}, {0.5f, 0}, {0.5f, 1}, {1, 1}, {0.5f, 0}, {1, 0}},
        {{0, 1}, {1, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}},
        {{0, 1}, {2, 1}, {0, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 0}, {2, 0}},
    };
    // The limits belong to the wider kind: exactly 5 gives kind 1 and exactly 10 gives kind 2.
    // Across each half the texture runs half, once or twice.
    const unsigned kind = half_width < 5.0f ? 0 : half_width < 10.0f ? 1 : 2;
    for (unsigned k = 0; k < 4; ++k) {
        // Four vertices are the first two rows of a half, so one step is enough. Only the texture
        // coordinates are replaced afterwards.
        vertices[k] = half_a[k];
        vertices[4 + k] = half_b[k];
    }
    for (unsigned k = 0; k < 8; ++k) {
        vertices[k].u = uv[kind][k][0];
        vertices[k].v = uv[kind][k][1];
    }
    static const uint16_t order[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    for (unsigned k = 0; k < 12; ++k) indices[k] = order[k];
}

uint16_t* road_strip_indices(uint16_t* out, uint32_t base, uint32_t first, uint32_t steps)
{
    for (uint32_t k = first; k < steps; ++k) {
        // Quad k joins rows k and k + 1. With base 22 and k = 1, a is 24 and the indices are 24,
        // 25, 26, 26, 25, 27.
        const uint32_t a = base + 2 * k;
        const uint16_t quad[6] = {uint16_t(a), uint16_t(a + 1), uint16_t(a + 2),
                                  uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3)};
        for (uint16_t index : quad) *out++ = index;
    }
    // The position after the last index lets the next strip carry on in the same list.
    return out;
}

}  // namespace zelvo
