/*
 * Scatters plants over the terrain strips on both sides of a road, writing straight into the
 * segment. For each side it walks the strip row by row, clips each quad to the scheme's distance
 * band, asks for scatter points inside the clipped quad and appends one instance per point. Quads
 * whose ground should darken are only marked on the way, and a last pass over the marks changes
 * the colours. The terrain vertices with their normals must therefore exist before the call, laid
 * out as the right strip followed by the left.
 */
#include "game/world/roads/road_vegetation.h"

#include <cmath>
#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/management/scatter_points.h"
#include "game/render/support/mt_random.h"
#include "game/world/items/current_world.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/segments/noise_grey.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Tests and sets the fault's bit on the road in one go, so only the first caller for a given bit
// gets true and logs.
bool first_report(road_item_u* road, uint8_t fault)
{
    if (road->reported_faults & fault) return false;
    road->reported_faults |= fault;
    return true;
}

float horizontal_distance(const vec3_t& a, const vec3_t& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Moves from toward to until it lies at distance target from the origin (distances from
// the origin at from and at to given).
vec3_t toward(const vec3_t& from, const vec3_t& to, float from_distance, float to_distance, float target)
{
    const float span = to_distance - from_distance;
    // Equal distances would divide by zero below. Otherwise the share may come from a falling span
    // too: from 22 to 6 with target 18 gives (18 - 22) / (6 - 22) = 0.25.
    if (span == 0.0f) return from;
    return from + (to - from) * ((target - from_distance) / span);
}

}  // namespace

uint32_t road_darkened_colour(uint32_t colour)
{
    uint32_t out = colour & 0xFF000000u;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const float channel = float((colour >> shift) & 0xFF) * ROAD_DARKENED_GROUND;
        // Rounded rather than cut: a channel of 255 becomes 219.3 and is stored as 219.
        out |= (uint32_t(std::nearbyint(channel)) & 0xFF) << shift;
    }
    return out;
}

void road_vegetation_grow(segment_t* segment, road_item_u* road, uint32_t steps, const uint32_t quads[2],
                          const resource_server_u& data)
{
    segment_vertex_t* terrain = segment->vertex_data[SEGMENT_TERRAIN_SLOT];
    if (!terrain) return;
    // One mark per terrain vertex. Neighbouring quads share corners, so darkening at once would
    // darken a shared vertex several times.
    std::vector<uint8_t> marked(segment->vertex_counts[SEGMENT_TERRAIN_SLOT], 0);
    const base_ctrl_u* world = current_world();
    const uint32_t save_index = world ? world->get_item_index(road) : uint32_t(road->save_index);
    // The second strip starts after all vertices of the first, which has one more column than
    // quads and one more row than steps. With 3 quads and 4 steps that is 4 * 5 = 20; without a
    // first strip it is 0.
    const uint32_t bases[2] = {0, quads[0] ? (quads[0] + 1) * (steps + 1) : 0};
    for (unsigned side = 0; side < 2; ++side) {
        const uint32_t q = quads[side];
        const uint16_t index = road->sides[side].vegetation;
        if (q == 0 || index == ROAD_NO_VEGETATION) continue;
        // A negative count is taken as zero before the unsigned comparison, where it would
        // otherwise turn into a huge limit.
        if (index >= uint32_t(data.vegetation_schemes.count < 0 ? 0 : data.vegetation_schemes.count)) {
            if (first_report(road, ROAD_FAULT_VEGETATION))
                error("Road %u: vegetation %u of its %s side is outside the %d vegetation schemes; nothing grows there",
                      unsigned(road->save_index), unsigned(index), side == 0 ? "right" : "left",
                      int(data.vegetation_schemes.count));
            continue;
        }
        const vegetation_scheme_t& scheme = data.vegetation_schemes[int32_t(index)];
        if (scheme.models.count == 0) continue;
        // Each side starts its own generator from the same seed, so what grows on one side does
        // not shift the draws of the other.
        mt_random_t random((save_index + 666u) * 333u);
        const float near = scheme.real1, far = scheme.real2;
        segment_vertex_t* grid = terrain + bases[side];
        const uint32_t w = q + 1;
        scatter_quad_query_t query;
        query.cell_size = scheme.real3;
        for (uint32_t r = 0; r < steps; ++r) {
            const segment_vertex_t* rows[2] = {grid + r * w, grid + (r + 1) * w};
            for (uint32_t k = 0; k < q; ++k) {
                // Corners: (row r, k), (r, k + 1), (r + 1, k), (r + 1, k + 1).
                vec3_t near_corner[2], far_corner[2];
                float near_d[2], far_d[2];
                for (unsigned e = 0; e < 2; ++e) {
                    near_corner[e] = rows[e][k].position;
                    far_corner[e] = rows[e][k + 1].position;
                    // Measured in the horizontal plane from the row's own first vertex, so a steep
                    // slope does not use up the band faster than a flat one.
                    near_d[e] = horizontal_distance(near_corner[e], rows[e][0].position);
                    far_d[e] = horizontal_distance(far_corner[e], rows[e][0].position);
                }
                // Leaves the row once either near corner is past the band, which relies on
                // distances growing with k. A quad still short of the band is only skipped,
                // because later ones may reach it.
                if (near_d[0] > far || near_d[1] > far) break;
                if (far_d[0] < near || far_d[1] < near) continue;
                // The near corner is clipped first and its new distance stored, since the far clip
                // measures from it. With a band of 6 to 18 and an edge from 2 to 22, the near
                // corner moves 4/20 of the way, then the far corner moves back 4/16 of what is
                // left.
                for (unsigned e = 0; e < 2; ++e) {
                    if (near_d[e] < near) {
                        near_corner[e] = toward(near_corner[e], far_corner[e], near_d[e], far_d[e], near);
                        near_d[e] = near;
                    }
                    if (far_d[e] > far) far_corner[e] = toward(far_corner[e], near_corner[e], far_d[e], near_d[e], far);
                }
                query.corners[0] = near_corner[0];
                query.corners[1] = far_corner[0];
                query.corners[2] = near_corner[1];
                query.corners[3] = far_corner[1];
                bbox_grid_query_quad(&query);
                if (query.points.count == 0) continue;
                // These index the whole, unclipped quad from the start of the terrain, because
                // marks and normals belong to real vertices.
                const uint32_t corner_vertices[4] = {bases[side] + r * w + k, bases[side] + r * w + k + 1,
                                                     bases[side] + (r + 1) * w + k, bases[side] + (r + 1) * w + k + 1};
                if (scheme.flags & VEGETATION_DARKEN_GROUND)
                    for (uint32_t v : corner_vertices)
                        if ((v - bases[side]) % w != 0) marked[v] = 1;
                vec3_t normal(0, 0, 0);
                for (uint32_t v : corner_vertices) normal = normal + terrain[v].normal;
                const float length = std::sqrt(length_squared(normal));
                // Normals that cancel out have no direction, so the plants stand straight up and
                // no division by zero happens.
                normal = length > 0.0f ? normal * (1.0f / length) : vec3_t(0, 1, 0);
                for (const vec3_t& point : query.points) {
                    // The draw comes before the range check, so a plant left out for a bad model
                    // still uses its draw and the later ones keep theirs.
                    const int32_t model = scheme.models[random.next_int(uint32_t(scheme.models.count))];
                    if (model < 0 || model >= data.vegetation_models.count) {
                        if (first_report(road, ROAD_FAULT_VEGETATION))
                            error("Road %u: vegetation scheme %u names model %d outside the %d vegetation models",
                                  unsigned(road->save_index), unsigned(index), int(model),
                                  int(data.vegetation_models.count));
                        continue;
                    }
                    vegetation_instance_t instance;
                    instance.position = point;
                    instance.normal = normal;
                    instance.model_index = uint32_t(model);
                    instance.colour = 0xFF000000u | noise_grey(segment, point);
                    segment->vegetation.append(instance);
                }
            }
        }
    }
    for (size_t v = 0; v < marked.size(); ++v)
        if (marked[v]) terrain[v].colour = road_darkened_colour(terrain[v].colour);
}

}  // namespace zelvo
