/*
 * Fills a segment's vegetation from the finished vertices of its strips. prefab_vegetation_grow
 * picks a scheme for a strip and passes it to grow_strip with a random generator shared by the
 * whole prefab; grow_strip clips the cells, queries their scatter points and appends the
 * instances. Since the generator runs on from strip to strip, a change in the order of strips,
 * cells or points changes the models drawn afterwards. Positions, normals and colours are read
 * from the strip vertices, so those must be written first.
 */
#include "game/world/prefabs/prefab_vegetation.h"

#include <cmath>
#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/management/scatter_points.h"
#include "game/render/support/mt_random.h"
#include "game/world/items/current_world.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/prefab_segment.h"
#include "game/world/roads/road_vegetation.h"
#include "game/world/segments/noise_grey.h"
#include "game/world/segments/segment.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Height is left out, so a steep strip is measured by its ground plan and not by its slope.
float horizontal_distance(const vec3_t& a, const vec3_t& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// from moved toward to by the fraction of the distances' span that reaches target.
vec3_t toward(const vec3_t& from, const vec3_t& to, float from_distance, float to_distance, float target)
{
    const float span = to_distance - from_distance;
    // Equal distances give no fraction to move by, and the division below would be by zero.
    if (span == 0.0f) return from;
    return from + (to - from) * ((target - from_distance) / span);
}

// The cells of one strip (w columns of q + 1 vertices from vertices).
void grow_strip(segment_t* segment, prefab_item_u* item, const prefab_strip_t& strip, segment_vertex_t* vertices,
                const vegetation_scheme_t& scheme, uint32_t scheme_index, const resource_server_u& data,
                mt_random_t* random)
{
    const uint32_t w = strip.columns, q = strip.rows, stride = q + 1;
    const float near = scheme.real1, far = scheme.real2;
    // Neighbouring cells share vertices, so the marks are collected first and applied once at the
    // end; darkening inside the loop would darken a shared vertex twice.
    std::vector<uint8_t> marked(strip.vertex_count(), 0);
    scatter_quad_query_t query;
    query.cell_size = scheme.real3;
    for (uint32_t j = 0; j + 1 < w; ++j) {
        const vec3_t edge[2] = {vertices[j * stride].position, vertices[(j + 1) * stride].position};
        // With q = 4 this visits r = 0, 1 and 2, so nothing grows between rows 3 and 4. Written as
        // r + 1 < q, it also holds for q = 0.
        for (uint32_t r = 0; r + 1 < q; ++r) {
            // A (j, r), B (j + 1, r), C (j, r + 1), D (j + 1, r + 1).
            const uint32_t ids[4] = {j * stride + r, (j + 1) * stride + r, j * stride + r + 1,
                                     (j + 1) * stride + r + 1};
            vec3_t corner[4];
            float distance[4];
            for (unsigned c = 0; c < 4; ++c) {
                corner[c] = vertices[ids[c]].position;
                // c % 2 pairs A and C with column j's edge point, and B and D with that of column
                // j + 1.
                distance[c] = horizontal_distance(corner[c], edge[c % 2]);
            }
            // An inner corner past far ends this pair of columns, while an outer corner short of
            // near skips just this cell, as later rows may reach the band. For a band of 1.5 to 3
            // and rows 1 apart, row 0 is skipped and row 1 is clipped.
            if (distance[0] > far || distance[1] > far) break;
            if (distance[2] < near || distance[3] < near) continue;
            for (unsigned e = 0; e < 2; ++e) {
                const vec3_t inner = corner[e], outer = corner[e + 2];
                // The outer corner is at least near away by now, so the fraction lies between 0
                // and 1: distances 1 and 2 with near 1.5 move the corner half way.
                if (distance[e] < near) corner[e] = toward(inner, outer, distance[e], distance[e + 2], near);
                if (distance[e + 2] > far) {
                    const float t = (far - distance[e]) / (distance[e + 2] - distance[e]);
                    corner[e + 2] = outer * t + corner[e] * (1.0f - t);
                }
            }
            // The query gets the corners column by column, A, C, B, D, which differs from the
            // order in ids.
            query.corners[0] = corner[0];
            query.corners[1] = corner[2];
            query.corners[2] = corner[1];
            query.corners[3] = corner[3];
            bbox_grid_query_quad(&query);
            if (query.points.count == 0) continue;
            if (scheme.flags & VEGETATION_DARKEN_GROUND)
                for (uint32_t v : ids) marked[v] = 1;
            for (const vec3_t& point : query.points) {
                // The draw comes before the range check, so a point with a bad model still uses up
                // its number and the following draws do not shift.
                const int32_t model = scheme.models[random->next_int(uint32_t(scheme.models.count))];
                if (model < 0 || model >= data.vegetation_models.count) {
                    if (prefab_first_report(item, PREFAB_FAULT_VEGETATION))
                        error("[prefab] Prefab %s: vegetation scheme %u names model %d outside the %d vegetation "
                              "models",
                              prefab_descriptor_name(*item), scheme_index, int(model),
                              int(data.vegetation_models.count));
                    continue;
                }
                vegetation_instance_t instance;
                instance.position = point;
                instance.normal = vertices[ids[2]].normal;
                instance.model_index = uint32_t(model);
                instance.colour = 0xFF000000u | noise_grey(segment, point);
                segment->vegetation.append(instance);
            }
        }
    }
    for (size_t v = 0; v < marked.size(); ++v)
        if (marked[v]) vertices[v].colour = road_darkened_colour(vertices[v].colour);
}

}  // namespace

void prefab_vegetation_grow(segment_t* segment, prefab_item_u* item, const prefab_counts_t& counts,
                            const resource_server_u* data)
{
    // Emptied before the check of data, so a rebuild without world data also drops the old plants.
    segment->vegetation.clear();
    if (!data) return;
    const base_ctrl_u* world = current_world();
    const uint32_t save_index = world ? world->get_item_index(item) : uint32_t(item->save_index);
    mt_random_t random((save_index + 666u) * 333u);
    const int32_t schemes = data->vegetation_schemes.count;
    for (uint32_t k = 0; k < counts.exits; ++k) {
        const prefab_strip_t& strip = counts.strips[k];
        const int32_t index = item->vegetation[strip.exit];
        // -1 means no vegetation and passes silently; other indices outside the list are reported
        // below.
        if (!strip.has_strip() || index == -1) continue;
        if (index < 0 || index >= schemes) {
            if (prefab_first_report(item, PREFAB_FAULT_VEGETATION))
                error("[prefab] Prefab %s: vegetation %d of exit %u is outside the %d vegetation schemes; nothing "
                      "grows there",
                      prefab_descriptor_name(*item), int(index), strip.exit, int(schemes));
            continue;
        }
        const vegetation_scheme_t& scheme = data->vegetation_schemes[index];
        // An empty model list would leave no range to draw an index from.
        if (scheme.models.count == 0) continue;
        grow_strip(segment, item, strip, segment->vertex_data[counts.pieces + k], scheme, uint32_t(index), *data,
                   &random);
    }
}

}  // namespace zelvo
