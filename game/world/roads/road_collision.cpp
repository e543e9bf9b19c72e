/*
 * Turns the vertices already built for a road segment into static triangle meshes for physics. The
 * two builders at the end pick the parts: terrain grids, boundary walls, road surface, median and
 * railings. Each part is gathered in a mesh_t and passed to hand_over(), which makes the shape and
 * gives it to the segment. The step count and slot layout must match those the vertices were built
 * with, because the indices are worked out from them.
 */
#include "game/world/roads/road_collision.h"

#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/world/items/current_world.h"
#include "game/world/roads/road_curve_frame.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/roads/road_surface_sizes.h"
#include "game/world/roads/road_surface_strips.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"
#include "zxcore/parser/substance_db.h"
#include "zxshared/render/material.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// The surface builder uses both slots, the terrain builder only the first.
constexpr uint32_t SLOT_RAILING_COLLISION[2] = {9, 10};

// One mesh in the making: 12-byte positions and 32-bit indices.
struct mesh_t {
    std::vector<float> positions;
    std::vector<uint32_t> indices;

    void add(const vec3_t& p)
    {
        positions.push_back(p.x);
        positions.push_back(p.y);
        positions.push_back(p.z);
    }
    uint32_t count() const { return uint32_t(positions.size() / 3); }
};

material_u* listed(const material_slots_t& list, uint32_t index)
{
    // A negative count is taken as 0 before the cast; cast directly it would become a huge limit
    // and let any index through.
    if (!list.block || index >= uint32_t(list.count < 0 ? 0 : list.count)) return nullptr;
    return list[int32_t(index)].get();
}

// Makes the mesh a static shape of the scene, owned by the segment.
void hand_over(segment_t* segment, road_item_u* road, const mesh_t& mesh, uint32_t material)
{
    base_ctrl_u* world = current_world();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    // A mesh whose strips were all dropped has no indices and makes no shape.
    if (!scene || mesh.indices.empty()) return;
    physics_shape_t* shape = scene->create_shape();
    if (!shape) return;
    if (!shape->set_trimesh(nullptr, mesh.positions.data(), mesh.count(), mesh.indices.data(),
                            unsigned(mesh.indices.size()), 0, nullptr)) {
        delete shape;
        return;
    }
    // Casting to the base first stores the address of the road's kdop_item_u part, which is the
    // type a reader has to cast back to.
    shape->set_user_data(static_cast<kdop_item_u*>(road));  // the ground item wheels report
    shape->set_material(material);
    shape->set_surface_index(ROAD_SHAPE_SURFACE);
    // The segment owns the shape once append() succeeds; until then it has to be deleted here.
    if (!segment->shapes.append(shape)) delete shape;
}

// Two-vertex strips of n + 1 rows from vertex b: the quads of the road's strips.
void strip_triangles(mesh_t* mesh, uint32_t b, uint32_t steps)
{
    for (uint32_t k = 0; k < steps; ++k) {
        // With b = 0 the first quad is (0, 1, 2), (2, 1, 3) and the next starts at vertex 2, since
        // neighbouring quads share a row.
        const uint32_t a = b + 2 * k;
        for (uint32_t i : {a, a + 1, a + 2, a + 2, a + 1, a + 3}) mesh->indices.push_back(i);
    }
}

// The grid of w = q + 1 columns and n + 1 rows from the vertices, in the side's winding.
void terrain_grid(segment_t* segment, road_item_u* road, const segment_vertex_t* grid, uint32_t q, uint32_t steps,
                  unsigned side, uint32_t material)
{
    mesh_t mesh;
    const uint32_t w = q + 1;
    for (uint32_t k = 0; k < w * (steps + 1); ++k) mesh.add(grid[k].position);
    for (uint32_t r = 0; r < steps; ++r) {
        for (uint32_t j = 0; j + 1 < w; ++j) {
            // a is the quad's corner in row r, column j. With q = 2 a row has 3 vertices, so the
            // first quad is (0, 1, 3), (1, 4, 3) on side 0 and (0, 3, 1), (1, 3, 4) on side 1. The
            // order is reversed between the sides so that the triangles of each turn the opposite
            // way.
            const uint32_t a = r * w + j;
            if (side == 0) {
                for (uint32_t i : {a, a + 1, a + w, a + 1, a + w + 1, a + w}) mesh.indices.push_back(i);
            } else {
                for (uint32_t i : {a, a + w, a + 1, a + 1, a + w, a + w + 1}) mesh.indices.push_back(i);
            }
        }
    }
    hand_over(segment, road, mesh, material);
}

// The side's boundary wall from its 2 (n + 1) wall points in the band.
void boundary_wall(segment_t* segment, road_item_u* road, const segment_vertex_t* points, uint32_t steps, unsigned side)
{
    mesh_t mesh;
    for (uint32_t k = 0; k < 2 * (steps + 1); ++k) mesh.add(points[k].position);
    for (uint32_t k = 0; k < steps; ++k) {
        // Each row holds two wall points, so row k starts at 2k. The first quad is (0, 1, 2), (2,
        // 1, 3) on side 0 and the reverse winding, (0, 2, 1), (2, 3, 1), on side 1.
        const uint32_t a = 2 * k;
        if (side == 0) {
            for (uint32_t i : {a, a + 1, a + 2, a + 2, a + 1, a + 3}) mesh.indices.push_back(i);
        } else {
            for (uint32_t i : {a, a + 2, a + 1, a + 2, a + 3, a + 1}) mesh.indices.push_back(i);
        }
    }
    hand_over(segment, road, mesh, ROAD_DEFAULT_PHYSICS_MATERIAL);
}

// A slot's vertices and 16-bit indices as they stand, or with every triangle turned.
void slot_mesh(segment_t* segment, road_item_u* road, uint32_t slot, bool flip, uint32_t material)
{
    if (segment->index_counts[slot] == 0 || !segment->vertex_data[slot] || !segment->index_data[slot]) return;
    mesh_t mesh;
    for (uint32_t k = 0; k < segment->vertex_counts[slot]; ++k) mesh.add(segment->vertex_data[slot][k].position);
    const uint16_t* indices = segment->index_data[slot];
    // The test on k + 2 leaves out an incomplete triple at the end. Flipping swaps the last two
    // corners, so (0, 1, 2) becomes (0, 2, 1).
    for (uint32_t k = 0; k + 2 < segment->index_counts[slot]; k += 3) {
        mesh.indices.push_back(indices[k]);
        mesh.indices.push_back(indices[k + (flip ? 2 : 1)]);
        mesh.indices.push_back(indices[k + (flip ? 1 : 2)]);
    }
    hand_over(segment, road, mesh, material);
}

// The road's pairs of edge points a row: right of the median first when there is one.
class road_mesh_t {
public:
    road_mesh_t(segment_t* segment, uint32_t steps) : segment_(segment), steps_(steps), strip_(2 * steps + 2) {}

    // Null stands for a slot without vertices or an index past its end; strip() and the kerb
    // fallback both rely on it.
    const segment_vertex_t* at(uint32_t slot, uint32_t vertex) const
    {
        if (!segment_->vertex_data[slot] || vertex >= segment_->vertex_counts[slot]) return nullptr;
        return &segment_->vertex_data[slot][vertex];
    }

    // One strip of pairs (first(i), second(i)) over the rows.
    template <class F, class G>
    void strip(F first, G second)
    {
        // The start is kept so that a strip with a missing vertex can be cut off whole. Indices
        // are added only after every row is in, so trimming the positions is enough and earlier
        // strips stay intact.
        const uint32_t b = mesh.count();
        for (uint32_t i = 0; i <= steps_; ++i) {
            const segment_vertex_t* a = first(i);
            const segment_vertex_t* c = second(i);
            if (!a || !c) {
                mesh.positions.resize(size_t(b) * 3);
                return;
            }
            mesh.add(a->position);
            mesh.add(c->position);
        }
        strip_triangles(&mesh, b, steps_);
    }

    segment_t* segment_;
    uint32_t steps_;
    uint32_t strip_;
    mesh_t mesh;
};

void road_surface_mesh(segment_t* segment, road_item_u* road, uint32_t steps, uint32_t material)
{
    road_mesh_t road_mesh(segment, steps);
    // Vertices in one strip: with 10 steps there are 11 rows of two, 22 in all, so kerb strip 5
    // starts at vertex 110.
    const uint32_t strip = 2 * steps + 2;
    const bool median = segment->vertex_counts[ROAD_SLOT_MEDIAN] != 0;
    // Makes a getter for one edge of a strip: first picks the vertex of the pair and each row
    // moves on by 2. The getter refers to road_mesh, so it must not outlive this function.
    const auto in = [&](uint32_t slot, uint32_t first) {
        return [&road_mesh, slot, first](uint32_t i) { return road_mesh.at(slot, first + 2 * i); };
    };
    const bool kerbs = segment->protos[ROAD_SLOT_KERBS] != nullptr && segment->vertex_counts[ROAD_SLOT_KERBS] != 0;
    if (!kerbs) {
        const auto right_edge = in(ROAD_SLOT_SHOULDER_RIGHT, 0);
        const auto left_edge = in(ROAD_SLOT_SHOULDER_LEFT, 1);
        if (!median) {
            road_mesh.strip(left_edge, right_edge);
        } else {
            // With a median the surface is two strips that stop at its edges. The median edge slot
            // holds the right side's pairs first and the left side's from vertex strip on. The
            // median itself is a mesh of its own, made by build_road_surface_collision().
            road_mesh.strip(in(ROAD_SLOT_MEDIAN_EDGES, 1), right_edge);
            road_mesh.strip(left_edge, in(ROAD_SLOT_MEDIAN_EDGES, strip));
        }
    } else {
        // Kerb strips: 0 top right (outer, face edge), 1 face right (foot, top), 4 face
        // left (foot, top), 5 top left (face edge, outer).
        const auto kerb = [&](uint32_t s, uint32_t vertex) { return in(ROAD_SLOT_KERBS, s * strip + vertex); };
        // Picks the source row by row: the shoulder's vertex where there is one, else the kerb's
        // own outer edge, so the kerb top is still covered when the road has no shoulder.
        const auto or_else = [&road_mesh](uint32_t slot, uint32_t first, uint32_t other, uint32_t other_first) {
            return [&road_mesh, slot, first, other, other_first](uint32_t i) {
                const segment_vertex_t* v = road_mesh.at(slot, first + 2 * i);
                return v ? v : road_mesh.at(other, other_first + 2 * i);
            };
        };
        road_mesh.strip(kerb(0, 1), or_else(ROAD_SLOT_SHOULDER_RIGHT, 0, ROAD_SLOT_KERBS, 0));
        road_mesh.strip(kerb(5, 0), or_else(ROAD_SLOT_SHOULDER_LEFT, 1, ROAD_SLOT_KERBS, 5 * strip + 1));
        if (!median) {
            // The carriageway runs between the feet of the kerbs, lower than the strips along
            // their tops.
            road_mesh.strip(kerb(1, 0), kerb(4, 0));
        } else {
            road_mesh.strip(kerb(1, 0), in(ROAD_SLOT_MEDIAN_EDGES, 1));
            road_mesh.strip(in(ROAD_SLOT_MEDIAN_EDGES, strip), kerb(4, 0));
        }
    }
    hand_over(segment, road, road_mesh.mesh, material);
}

// The two sides' quads and grid bases in slot 12.
struct terrain_layout_t {
    uint32_t quads[2] = {0, 0};
    uint32_t bases[2] = {0, 0};
};

terrain_layout_t terrain_layout(const segment_t* segment, const road_item_u& road, uint32_t steps)
{
    terrain_layout_t layout;
    const resource_server_u* data = road_world_data();
    for (unsigned side = 0; side < 2; ++side) layout.quads[side] = road_terrain_quads(road, side, segment->kind, data);
    // Side 1's grid follows side 0's: 4 quads and 10 steps take 5 * 11 = 55 vertices, so side 1
    // starts at 55, or at 0 when side 0 has no grid.
    layout.bases[1] = layout.quads[0] ? (layout.quads[0] + 1) * (steps + 1) : 0;
    // A grid that the slot does not hold (the world data changed since the build) is left
    // out.
    uint32_t needed = 0;
    for (unsigned side = 0; side < 2; ++side)
        if (layout.quads[side]) needed += (layout.quads[side] + 1) * (steps + 1);
    // Both sides are dropped together, because side 1's base is derived from side 0's count and is
    // no more reliable than it.
    if (!segment->vertex_data[SEGMENT_TERRAIN_SLOT] || segment->vertex_counts[SEGMENT_TERRAIN_SLOT] < needed)
        layout.quads[0] = layout.quads[1] = 0;
    return layout;
}

uint32_t terrain_material_of(uint32_t shader)
{
    const resource_server_u* data = road_world_data();
    // A missing list or an index outside it gives a null material, which becomes the default
    // physics material.
    return road_physics_material(data ? listed(data->terrain_materials, shader) : nullptr);
}

void terrain_meshes(segment_t* segment, road_item_u* road, uint32_t steps, unsigned sides, bool walls)
{
    const terrain_layout_t layout = terrain_layout(segment, *road, steps);
    const segment_vertex_t* terrain = segment->vertex_data[SEGMENT_TERRAIN_SLOT];
    // The band's vertices are stored one place after the last proto's slot; they hold side 0's
    // wall points, then side 1's.
    const segment_vertex_t* band = segment->vertex_data[segment->proto_count];
    const bool boundary = walls && band && !(road->item_flags & ROAD_NO_BOUNDARY);
    for (unsigned side = 0; side < sides; ++side) {
        // A side without quads gets neither grid nor wall. This also covers an absent terrain
        // slot, since terrain_layout() then sets both counts to 0 and the null pointer goes
        // unused.
        if (layout.quads[side] == 0) continue;
        terrain_grid(segment, road, terrain + layout.bases[side], layout.quads[side], steps, side,
                     terrain_material_of(road->sides[side].terrain_shader));
        if (boundary) boundary_wall(segment, road, band + side * (2 * steps + 2), steps, side);
    }
}

}  // namespace

uint32_t road_physics_material(material_u* material)
{
    c_item_t* item = material ? material->item : nullptr;
    if (!item) return ROAD_DEFAULT_PHYSICS_MATERIAL;
    const material_t* data = static_cast<const material_t*>(c_item_lock(item));
    if (!data) return ROAD_DEFAULT_PHYSICS_MATERIAL;
    // The substance index is copied out while the item is locked, because the data must not be
    // read after the unlock.
    const uint32_t substance = data->substance;
    c_item_unlock(item);
    const auto* words = static_cast<const uint32_t*>(substance_get_data(substance));
    return words ? words[0] : ROAD_DEFAULT_PHYSICS_MATERIAL;
}

bool build_road_surface_collision(segment_t* segment, road_item_u* road)
{
    // With nothing to build from, this reports true but leaves SEGMENT_BUILT unset. A road of no
    // steps does get the flag, without any shapes.
    if (!segment || !road || !segment->block) return true;
    const uint32_t steps = road_surface_step_count(*road);
    // The proto count must reach past the terrain slot before the fixed slot numbers below are
    // used.
    if (steps != 0 && segment->proto_count > SEGMENT_TERRAIN_SLOT) {
        terrain_meshes(segment, road, steps, 2, true);
        const resource_server_u* data = road_world_data();
        road_surface_mesh(segment, road, steps,
                          road_physics_material(data ? listed(data->first_road_materials, road->road_shader) : nullptr));
        if (segment->protos[ROAD_SLOT_MEDIAN])
            slot_mesh(segment, road, ROAD_SLOT_MEDIAN, true, terrain_material_of(road->center_shader));
        for (uint32_t slot : SLOT_RAILING_COLLISION) slot_mesh(segment, road, slot, false, ROAD_DEFAULT_PHYSICS_MATERIAL);
    }
    segment->flags |= SEGMENT_BUILT;
    return true;
}

bool build_road_terrain_collision(segment_t* segment, road_item_u* road)
{
    if (!segment || !road) return false;
    const uint32_t steps = terrain_step_count(*road);
    // False means that there was nothing to do and the flag is untouched. A segment without a
    // block passes this point and is flagged with no shapes made.
    if (steps == 0) return false;
    if (segment->block && segment->proto_count > SEGMENT_TERRAIN_SLOT) {
        // Only side 0 is built here, without a boundary wall, and only the first railing slot
        // follows.
        terrain_meshes(segment, road, steps, 1, false);
        slot_mesh(segment, road, SLOT_RAILING_COLLISION[0], false, ROAD_DEFAULT_PHYSICS_MATERIAL);
    }
    segment->flags |= SEGMENT_BUILT;
    return true;
}

}  // namespace zelvo
