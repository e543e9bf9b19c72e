/*
 * Turns one road item into drawable geometry kept in a single memory block. The build runs in
 * passes that lean on each other: the sizes are counted and checked, allocate splits the block by
 * those counts, write_rows fills the strips row by row along the curve, write_indices joins the
 * rows, and slot_materials_t makes the protos. Terrain, seams and the transition piece come after
 * that, and the bounding spheres are measured once the vertices are final. Checks that can fail
 * all stand before the first vertex is written, and bits on the road remember which faults have
 * been logged.
 */
#include "game/world/roads/road_surface_build.h"

#include <cstring>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_curve_frame.h"
#include "game/world/roads/road_flags.h"
#include "game/world/prefabs/prefab_stitch.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_railings.h"
#include "game/world/roads/road_surface_sizes.h"
#include "game/world/roads/road_surface_strips.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/roads/road_vegetation.h"
#include "game/world/segments/blend_materials.h"
#include "game/world/segments/noise_grey.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_cache.h"
#include "game/world/segments/segment_proto.h"
#include "game/world/segments/terrain_stamps.h"
#include "zxcore/log/message.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {

namespace {

constexpr uint32_t DEFAULT_PACKET_SET = 0;
constexpr uint32_t PLAIN_PACKET_SET = 1;
constexpr uint32_t TUNNEL_PACKET_SET = 2;
// The mask of transitions from or to these road materials; other roads take mask 0 or 1 by
// their save index, so that neighbouring transitions differ.
constexpr uint32_t MASKED_MATERIAL_A = 7, MASKED_MATERIAL_B = 8;
constexpr uint32_t SPECIAL_MASK = 2;
constexpr uint16_t NO_SIDEWALK = 0xFFFF;
constexpr float SPHERE_START = 999999.9f;

// Reports a fault once for the road.
bool first_report(road_item_u* road, uint8_t fault)
{
    // Each fault is its own bit, so different faults do not hide each other: with reported_faults
    // at 0x2, fault 0x10 returns true and leaves 0x12, and asking for 0x10 again returns false.
    if (road->reported_faults & fault) return false;
    road->reported_faults |= fault;
    return true;
}

// An entry of a material list, or null with the fault reported once.
material_u* checked_material(const material_slots_t& list, uint32_t index, road_item_u* road, uint8_t fault,
                             const char* what)
{
    // An out-of-range index gives null on every call, while the message comes only the first time,
    // so callers have to cope with a null material even when the log stays silent.
    if (list.block && index < uint32_t(list.count)) return list[int32_t(index)].get();
    if (first_report(road, fault))
        error("Road %u: %s %u is outside the %d %ss; its geometry has no material", unsigned(road->save_index), what,
              unsigned(index), int(list.count), what);
    return nullptr;
}

// The road that ends at the road's start node, when it is a live road.
road_item_u* backward_road(const road_item_u& road)
{
    const node_item_u* start = road.get_node(0);
    return as_road(start ? start->backward_edge.get() : nullptr);
}

// The mirror of backward_road: the road that leaves the end node, found through that node's
// forward edge.
road_item_u* forward_road(const road_item_u& road)
{
    const node_item_u* end = road.get_node(1);
    return as_road(end ? end->forward_edge.get() : nullptr);
}

// The terrain beside the surface: the quads of each side, the numbers of its protos and
// its vertex and index counts.
struct terrain_sizes_t {
    // A side with 0 quads has no terrain and adds nothing to the two counts below.
    uint32_t quads[2] = {0, 0};
    terrain_numbers_t numbers;
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

// The vertex and index arrays of every slot, one after the other behind the layout, then
// the terrain's; the band holds two wall points a row and side.
bool allocate(segment_t* segment, const road_surface_sizes_t& sizes, const terrain_sizes_t& terrain,
              uint8_t** terrain_indices)
{
    // The fixed slots already include one for the terrain, so only terrain protos past the first
    // need more: 3 protos give 13 + 2 = 15 slots, while 0 or 1 leave 13.
    const uint32_t slots = ROAD_SEGMENT_SLOTS + (terrain.numbers.count > 1 ? terrain.numbers.count - 1 : 0);
    const uint32_t band = 4 * (sizes.steps + 1);
    // With a null segment and block this call only yields the size of the layout. The second call
    // below sets the segment's pointers and must get the same slots and band, or the arrays placed
    // behind the layout would overlap it.
    const size_t layout = segment_layout_block(nullptr, nullptr, slots, band);
    size_t vertex_bytes = size_t(terrain.vertices) * sizeof(segment_vertex_t);
    size_t index_bytes = size_t(terrain.indices) * sizeof(uint16_t);
    for (uint32_t slot = 0; slot < ROAD_SURFACE_SLOTS; ++slot) {
        vertex_bytes += size_t(sizes.vertices[slot]) * sizeof(segment_vertex_t);
        index_bytes += size_t(sizes.indices[slot]) * sizeof(uint16_t);
    }
    // A missing allocator entry is handled like a refused allocation: the error is logged and the
    // build fails.
    void* block =
        engine_api_table.mem_sys_alloc ? engine_api_table.mem_sys_alloc(layout + vertex_bytes + index_bytes) : nullptr;
    if (!block) {
        error("[segment] No memory for a road segment of %zu bytes.", layout + vertex_bytes + index_bytes);
        return false;
    }
    // From here the block belongs to the segment. A later build into the same segment sees it set
    // and calls free_geometry first.
    segment->block = block;
    segment->proto_count = slots;
    segment_layout_block(segment, block, slots, band);
    // The band sits one entry past the last slot, in vertex_data[slots], so the layout must be in
    // place before this line. The loop below stops short of that entry and leaves the band's
    // pointer alone.
    std::memset(static_cast<void*>(segment->vertex_data[slots]), 0, band * sizeof(segment_vertex_t));
    for (uint32_t slot = 0; slot < slots; ++slot) {
        segment->vertex_data[slot] = nullptr;
        segment->index_data[slot] = nullptr;
    }
    // All vertex arrays come first and all index arrays follow, so two cursors walk the block.
    // After the surface slots each cursor stands at the terrain's share.
    auto* vertices = reinterpret_cast<segment_vertex_t*>(static_cast<uint8_t*>(block) + layout);
    auto* indices = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(block) + layout + vertex_bytes);
    for (uint32_t slot = 0; slot < ROAD_SURFACE_SLOTS; ++slot) {
        segment->vertex_counts[slot] = sizes.vertices[slot];
        segment->index_counts[slot] = sizes.indices[slot];
        // An empty slot keeps its null pointers and takes no room. Its counts are 0, so loops over
        // them never touch the pointers.
        if (sizes.vertices[slot] == 0) continue;
        segment->vertex_data[slot] = vertices;
        segment->index_data[slot] = indices;
        std::memset(static_cast<void*>(vertices), 0, size_t(sizes.vertices[slot]) * sizeof(segment_vertex_t));
        vertices += sizes.vertices[slot];
        indices += sizes.indices[slot];
    }
    if (terrain.vertices != 0) {
        std::memset(static_cast<void*>(vertices), 0, size_t(terrain.vertices) * sizeof(segment_vertex_t));
        // colour_vertices stops at the surface slots, so terrain vertices get their starting
        // colour here: a full top byte and a grey of 0.
        for (uint32_t k = 0; k < terrain.vertices; ++k) vertices[k].colour = 0xFF000000u;
        segment->vertex_data[SEGMENT_TERRAIN_SLOT] = vertices;
        // Only the vertices are assigned to the terrain slot. The index cursor goes back to the
        // caller, which passes it on to setup_terrain_protos.
        segment->vertex_counts[SEGMENT_TERRAIN_SLOT] = terrain.vertices;
    }
    *terrain_indices = reinterpret_cast<uint8_t*>(indices);
    return true;
}

// Every row of the surface, the shoulders, the median, the kerbs and the markings.
void write_rows(segment_t* segment, const road_item_u& road, const road_look_t& look, const road_surface_sizes_t& sizes)
{
    const uint32_t n = sizes.steps;
    // Two vertices for each of the n + 1 rows, which is also the distance between strips that
    // share a slot. With n = 10 a strip has 22 vertices, so the second surface half starts at
    // vertex 22.
    const uint32_t strip = 2 * n + 2;
    segment_vertex_t* const* data = segment->vertex_data;
    const bool one_way = (look.flags & ROAD_LOOK_ONE_WAY) != 0;
    const bool median = look.real2 > 0.0f;
    const bool kerbs = sizes.vertices[ROAD_SLOT_KERBS] != 0;
    road_curve_frame_t frame;
    frame.init(road, look, n);
    for (uint32_t i = 0; i <= n; ++i) {
        // One frame serves the whole loop and has to reach row i before any writer below reads it,
        // so that all strips of a row share the same cross-section.
        frame.advance(i, n, road, look);
        const uint32_t at = 2 * i;
        // A null shoulder pointer tells the row writer to leave that side out.
        const road_surface_row_t row = {data[ROAD_SLOT_SURFACE] + at, data[ROAD_SLOT_SURFACE] + strip + at,
                                        sizes.shoulder_right ? data[ROAD_SLOT_SHOULDER_RIGHT] + at : nullptr,
                                        sizes.shoulder_left ? data[ROAD_SLOT_SHOULDER_LEFT] + at : nullptr};
        // The surface row goes first because the median and kerb writers copy positions and
        // texture coordinates from it. The grey is passed as 0 since colour_vertices replaces the
        // colours afterwards.
        road_surface_write_row(frame, one_way, 0, row);
        if (median)
            road_median_write_row(frame, 0, row, data[ROAD_SLOT_MEDIAN_EDGES] + at,
                                  data[ROAD_SLOT_MEDIAN_EDGES] + strip + at, data[ROAD_SLOT_MEDIAN] + at);
        if (kerbs) {
            segment_vertex_t* strips[ROAD_KERB_STRIPS];
            // Strips lie one after the other in the slot: with n = 10, strip 2 of row 3 starts at
            // vertex 2 * 22 + 6 = 50.
            for (unsigned s = 0; s < ROAD_KERB_STRIPS; ++s) strips[s] = data[ROAD_SLOT_KERBS] + s * strip + at;
            road_kerbs_write_row(frame, 0, row, strips);
        }
        if (sizes.marking_strips != 0) {
            segment_vertex_t* strips[ROAD_MARKING_MAX_STRIPS];
            // Only the first marking_strips pointers are set. The row writer has to use exactly
            // that many, which holds as long as it and road_marking_strip_count test the same
            // fields of the look.
            for (unsigned s = 0; s < sizes.marking_strips; ++s) strips[s] = data[ROAD_SLOT_MARKINGS] + s * strip + at;
            road_markings_write_row(frame, look, 0, strips);
        }
    }
}

// The index lists of the strips, slot by slot.
void write_indices(segment_t* segment, const road_surface_sizes_t& sizes)
{
    const uint32_t n = sizes.steps;
    const uint32_t strip = 2 * n + 2;
    // Writes count strips into one slot without a gap, each strip's vertices starting one strip
    // length after the last. A first of 1 leaves out the quad nearest the road's start.
    const auto strips = [&](uint32_t slot, uint32_t count, uint32_t first) {
        uint16_t* out = segment->index_data[slot];
        for (uint32_t s = 0; s < count; ++s) out = road_strip_indices(out, s * strip, first, n);
    };
    // The transition piece replaces the first quad of each half.
    strips(ROAD_SLOT_SURFACE, 2, sizes.transition ? 1 : 0);
    if (sizes.shoulder_right) strips(ROAD_SLOT_SHOULDER_RIGHT, 1, 0);
    if (sizes.shoulder_left) strips(ROAD_SLOT_SHOULDER_LEFT, 1, 0);
    if (sizes.vertices[ROAD_SLOT_MEDIAN] != 0) {
        strips(ROAD_SLOT_MEDIAN_EDGES, 2, 0);
        strips(ROAD_SLOT_MEDIAN, 1, 0);
    }
    // This needs no test for an empty slot: with 0 strips the loop never runs and the null index
    // pointer is not used.
    strips(ROAD_SLOT_MARKINGS, sizes.marking_strips, 0);
    if (sizes.vertices[ROAD_SLOT_KERBS] != 0) {
        // The kerb strips are drawn in the order of ROAD_KERB_INDEX_ORDER, not in the order their
        // vertices lie in the slot, so they cannot go through the lambda above.
        uint16_t* out = segment->index_data[ROAD_SLOT_KERBS];
        for (unsigned s : ROAD_KERB_INDEX_ORDER) out = road_strip_indices(out, s * strip, 0, n);
    }
}

// The shade grey of every vertex's position.
void colour_vertices(segment_t* segment)
{
    // The railing slots are within this range, so their vertices must be written before this runs.
    // The transition slot is still zeroed at this point and later gets its colours with the
    // vertices copied from the surface.
    for (uint32_t slot = 0; slot < ROAD_SURFACE_SLOTS; ++slot) {
        segment_vertex_t* vertices = segment->vertex_data[slot];
        for (uint32_t k = 0; k < segment->vertex_counts[slot]; ++k)
            vertices[k].colour = 0xFF000000u | noise_grey(segment, vertices[k].position);
    }
}

// The materials of the slots and their protos.
class slot_materials_t {
public:
    slot_materials_t(segment_t* segment, road_item_u* road, const resource_server_u& data)
        : segment_(segment), road_(road), data_(data)
    {
        // The set is chosen once for the whole road, since the protos of all its slots depend on
        // it.
        set_ = road->has_railing_18() ? TUNNEL_PACKET_SET : PLAIN_PACKET_SET;
        // This may be null. The surface then has no material, and shoulder() makes no blends
        // because each of them needs the road material.
        road_material_ = checked_material(data.first_road_materials, road->road_shader, road, ROAD_FAULT_ROAD_MATERIAL,
                                          "road material");
    }

    void make(const road_surface_sizes_t& sizes)
    {
        give(ROAD_SLOT_SURFACE, road_material_, set_);
        const bool city = (road_->item_flags & ROAD_CITY) != 0;
        const uint32_t shoulders[2] = {ROAD_SLOT_SHOULDER_RIGHT, ROAD_SLOT_SHOULDER_LEFT};
        for (unsigned side = 0; side < 2; ++side) {
            // Testing the count first also keeps a side that is not drawn from reporting a bad
            // material index.
            if (segment_->vertex_counts[shoulders[side]] == 0) continue;
            if (city) {
                give(shoulders[side], sidewalk(road_->sides[side].sidewalk), set_);
            } else {
                give(shoulders[side], shoulder(road_->sides[side].terrain_shader), set_);
            }
        }
        // The edges are a blend and can share one made for a shoulder, while the median itself
        // takes the plain terrain material of the same shader.
        if (sizes.vertices[ROAD_SLOT_MEDIAN] != 0) {
            give(ROAD_SLOT_MEDIAN_EDGES, shoulder(road_->center_shader), set_);
            give(ROAD_SLOT_MEDIAN, terrain(road_->center_shader), set_);
        }
        // The kerbs use the same road_shader index in a second list, under the same fault bit. A
        // road already reported for the first list is therefore not reported again for this one.
        if (sizes.vertices[ROAD_SLOT_KERBS] != 0)
            give(ROAD_SLOT_KERBS,
                 checked_material(data_.second_road_materials, road_->road_shader, road_, ROAD_FAULT_ROAD_MATERIAL,
                                  "road material"),
                 set_);
        if (sizes.marking_strips != 0)
            give(ROAD_SLOT_MARKINGS, data_.acc_material.get(),
                 set_ == TUNNEL_PACKET_SET ? TUNNEL_PACKET_SET : DEFAULT_PACKET_SET);
        if (sizes.transition) make_transition();
    }

private:
    void give(uint32_t slot, material_u* material, uint32_t set)
    {
        // A slot is skipped only when both counts are 0, so one that has vertices but no indices
        // still gets a proto.
        if (segment_->index_counts[slot] == 0 && segment_->vertex_counts[slot] == 0) return;
        segment_->protos[slot] = make_segment_proto(segment_, slot, material, set);
    }

    material_u* terrain(uint32_t index)
    {
        return checked_material(data_.terrain_materials, index, road_, ROAD_FAULT_TERRAIN_MATERIAL, "terrain material");
    }

    material_u* sidewalk(uint16_t index)
    {
        // A side without a sidewalk material chosen draws without one.
        if (index == NO_SIDEWALK) return nullptr;
        return checked_material(data_.sidewalk_materials, index, road_, ROAD_FAULT_SIDEWALK_MATERIAL,
                                "sidewalk material");
    }

    // The blend of the road material over a terrain material, one per terrain shader.
    material_u* shoulder(uint32_t terrain_shader)
    {
        // A blend that could not be made is remembered as null, so a shader that failed once is
        // found here and not tried again.
        for (unsigned i = 0; i < blend_count_; ++i)
            if (blend_shaders_[i] == terrain_shader) return blends_[i].get();
        material_u* ground = terrain(terrain_shader);
        material_u* made = nullptr;
        if (road_material_ && ground) {
            // The tie stays in the array so that a later call for the same shader can return the
            // same pointer.
            blends_[blend_count_] = create_terrain_blend_material(road_material_, ground, false);
            made = blends_[blend_count_].get();
        }
        // The entry is taken even without a blend. With right 4, left 4 and median 9 the count
        // ends at 2, and three different shaders fill the arrays exactly.
        blend_shaders_[blend_count_++] = terrain_shader;
        return made;
    }

    void make_transition()
    {
        const road_item_u* previous = backward_road(*road_);
        if (!previous) return;
        material_u* other = checked_material(data_.first_road_materials, previous->road_shader, road_,
                                             ROAD_FAULT_ROAD_MATERIAL, "road material");
        uint32_t mask = 0;
        const auto special = [](uint32_t shader) { return shader == MASKED_MATERIAL_A || shader == MASKED_MATERIAL_B; };
        // One special road on either side of the joint is enough to choose the special mask.
        if (special(road_->road_shader) || special(previous->road_shader)) {
            mask = SPECIAL_MASK;
        } else {
            const base_ctrl_u* world = current_world();
            // With a current world the item's index in that world decides, and save_index is used
            // only when there is none. The lowest bit is the mask: index 6 gives 0 and index 7
            // gives 1.
            mask = (world ? world->get_item_index(road_) : uint32_t(road_->save_index)) & 1;
        }
        const resource_tie_t<material_u> material =
            create_road_transition_material(road_material_, other, data_.transition_textures[mask]);
        // The transition's proto is kept apart in extra_proto and not in the slot's own entry of
        // protos.
        segment_->extra_proto = make_segment_proto(segment_, ROAD_SLOT_TRANSITION, material.get(), set_);
    }

    segment_t* segment_;
    road_item_u* road_;
    // Held by reference, so the world data must outlive this object. The build uses it as a
    // temporary within one statement.
    const resource_server_u& data_;
    uint32_t set_ = PLAIN_PACKET_SET;
    material_u* road_material_ = nullptr;
    // The shoulders' and the median edges' blends: at most one per side and the median.
    resource_tie_t<material_u> blends_[3];
    uint32_t blend_shaders_[3] = {};
    unsigned blend_count_ = 0;
};

}  // namespace

void road_segment_spheres(segment_t* segment)
{
    for (uint32_t slot = 0; slot < segment->proto_count; ++slot) {
        // A slot that is not drawn is passed over and its sphere is left as it was.
        if (!segment->has_drawn_slot(slot)) continue;
        // The box starts inside out, so the first vertex sets all six bounds. This works for
        // coordinates within 999999.9 of zero.
        vec3_t low(SPHERE_START, SPHERE_START, SPHERE_START);
        vec3_t high(-SPHERE_START, -SPHERE_START, -SPHERE_START);
        const segment_vertex_t* vertices = segment->vertex_data[slot];
        for (uint32_t k = 0; k < segment->vertex_counts[slot]; ++k) {
            for (unsigned axis = 0; axis < 3; ++axis) {
                const float value = vertices[k].position[axis];
                if (value < low[axis]) low[axis] = value;
                if (value > high[axis]) high[axis] = value;
            }
        }
        // The radius is half the box's diagonal, so the sphere reaches the corners and holds every
        // vertex. A box from (0, 0, 0) to (6, 8, 0) gives centre (3, 4, 0) and radius 5.
        const vec3_t centre = (low + high) * 0.5f;
        segment->sphere_centres[slot] = centre;
        segment->sphere_radii[slot] = length(centre - low);
    }
}

bool build_road_surface_segment(segment_t* segment, road_item_u* road, bool no_cache)
{
    if (!segment || !road) return false;
    // The old geometry goes before the checks below, so a rebuild that fails leaves nothing of the
    // previous shape to draw.
    if (segment->block) segment->free_geometry();
    segment->kind = SEGMENT_ROAD;
    // A stand-alone build never ties the segment to the road, and it also skips the prefab
    // stitching and the cache further down.
    if (!no_cache) {
        segment->item.set(road);
        segment->assign_shade_map();
    }
    const resource_server_u* data = road_world_data();
    const road_look_t* look = road->get_look();
    if (!data || !look) {
        if (first_report(road, ROAD_FAULT_LOOK))
            error("Road %u: road type %u is outside the %d road looks; it is not built", unsigned(road->save_index),
                  unsigned(road->road_type), data ? int(data->road_looks.count) : 0);
        return false;
    }
    const uint32_t steps = road_surface_step_count(*road);
    if (steps == 0) return false;
    const node_item_u* start = road->get_node(0);
    const node_item_u* end = road->get_node(1);
    if (!start || !end) return false;
    // The midpoint between the two nodes, not a point on the curve: nodes at x 0 and 100 give 50
    // however far the road bends between them.
    segment->centre = (start->position + end->position) * 0.5f;

    road_surface_sizes_t sizes = road_surface_size(*road, *look, steps);
    // The railing counts come from their own module and are merged into the same table, so that
    // the size check and allocate treat them like the other slots. Side 0 is the right one.
    const road_railings_t railings = road_railings_size(road, steps, 2, *data);
    for (unsigned side = 0; side < 2; ++side) {
        const road_railing_side_t& railing = railings.sides[side];
        sizes.vertices[side == 0 ? ROAD_SLOT_RAILING_RIGHT : ROAD_SLOT_RAILING_LEFT] = railing.vertices;
        sizes.indices[side == 0 ? ROAD_SLOT_RAILING_RIGHT : ROAD_SLOT_RAILING_LEFT] = railing.indices;
        sizes.vertices[side == 0 ? ROAD_SLOT_RAILING_COLLISION_RIGHT : ROAD_SLOT_RAILING_COLLISION_LEFT] =
            railing.collision_vertices;
        sizes.indices[side == 0 ? ROAD_SLOT_RAILING_COLLISION_RIGHT : ROAD_SLOT_RAILING_COLLISION_LEFT] =
            railing.collision_indices;
    }
    if (!road_surface_sizes_fit(sizes, *road, first_report(road, ROAD_FAULT_SIZE))) return false;
    terrain_sizes_t terrain;
    road_terrain_report_profiles(road, SEGMENT_ROAD, *data);
    for (unsigned side = 0; side < 2; ++side) {
        terrain.quads[side] = road_terrain_quads(*road, side, SEGMENT_ROAD, data);
        if (terrain.quads[side] == 0) continue;
        // The terrain of a side is a grid of quads + 1 points across and steps + 1 along. With 8
        // quads and 10 steps that is 9 * 11 = 99 vertices and 6 * 8 * 10 = 480 indices.
        terrain.vertices += (terrain.quads[side] + 1) * (steps + 1);
        terrain.indices += 6 * terrain.quads[side] * steps;
    }
    // Both sides share one vertex array, so the limit applies to their sum.
    if (terrain.vertices > ROAD_SLOT_MAX_VERTICES) {
        if (first_report(road, ROAD_FAULT_SIZE))
            error("Road %u: its terrain would hold %u vertices, more than 16-bit indices reach",
                  unsigned(road->save_index), unsigned(terrain.vertices));
        return false;
    }
    // The number of terrain protos decides how many slots allocate lays out, so the numbering has
    // to come before it.
    terrain.numbers = number_stamp_protos(segment, road, data, terrain.quads);
    uint8_t* terrain_indices = nullptr;
    // This is the last step that can fail. Past it the build always runs to the end and returns
    // true.
    if (!allocate(segment, sizes, terrain, &terrain_indices)) return false;
    write_rows(segment, *road, *look, sizes);
    write_indices(segment, sizes);
    road_railings_write(segment, *road, *look, steps, railings);
    // This follows the railings so that their vertices are coloured too, and precedes the
    // transition piece, which copies colours from the surface.
    colour_vertices(segment);
    slot_materials_t(segment, road, *data).make(sizes);
    road_railings_protos(segment, *road, railings);
    if (terrain.vertices != 0) {
        setup_terrain_protos(segment, terrain.numbers, data, road, &terrain_indices, &create_terrain_blend_material,
                             terrain.quads);
        road_terrain_write(segment, *road, *look, steps, terrain.quads, *data);
        road_vegetation_grow(segment, road, steps, terrain.quads, *data);
    }

    // The seams with the neighbouring roads' terrain, which their own builds made.
    road_item_u* next = forward_road(*road);
    // A neighbour without a segment is passed over, and the seam is left to that neighbour's own
    // build, which makes the same two calls. The road that comes first along the direction of
    // travel is the first argument.
    if (next && next->segment) smooth_seam_roads(road, next);
    road_item_u* previous = backward_road(*road);
    if (previous && previous->segment) smooth_seam_roads(previous, road);
    if (!no_cache) prefab_stitch_road_ends(road);

    // The piece copies the first two rows of each half, so it waits until those vertices have
    // their colours and the road ends have been stitched.
    if (sizes.transition)
        road_transition_write(look->real1, segment->vertex_data[ROAD_SLOT_SURFACE],
                              segment->vertex_data[ROAD_SLOT_SURFACE] + 2 * steps + 2,
                              segment->vertex_data[ROAD_SLOT_TRANSITION], segment->index_data[ROAD_SLOT_TRANSITION]);
    // The spheres are measured from the final positions, and has_drawn_slot needs the protos, so
    // both must be done by now.
    road_segment_spheres(segment);

    if (!no_cache) {
        base_ctrl_u* world = current_world();
        // Without a world or a cache the road is not queued, but the build still counts as done.
        if (segment_cache_u* cache = world ? segment_cache_of(world->main_segment_cache) : nullptr)
            cache->add_pending(road);
    }
    return true;
}

}  // namespace zelvo
