/*
 * Lays grids of terrain beside a road, with the points of its boundary walls, and builds the whole
 * segment of a road that is terrain only. That build sizes strip and railing first, takes one
 * block for everything, fills it and then joins the result to its neighbours. For the grids a
 * side_strip_t settles at construction how its side blends at the road's ends, then receives the
 * far curve, then writes row after row. Normals and grey follow once the rows of both sides stand.
 * Faults in the map data are logged through bits kept in the road, so they do not repeat.
 */
#include "game/world/roads/road_terrain.h"

#include <cmath>
#include <cstring>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/management/value_noise.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_stitch.h"
#include "game/world/roads/road_curve_frame.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_railings.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/roads/road_surface_sizes.h"
#include "game/world/roads/road_vegetation.h"
#include "game/world/segments/blend_materials.h"
#include "game/world/segments/grid_normals.h"
#include "game/world/segments/noise_grey.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_cache.h"
#include "game/world/segments/terrain_stamps.h"
#include "zxcore/log/message.h"
#include "zxcore/math/scalar.h"
#include "zxcore/signal/curves.h"

namespace zelvo {

namespace {

constexpr float FAR_BEYOND = 201.0f;
// Equal to ROAD_SIDEWALK_RISE, so that the terrain starts level with the city sidewalk; change the
// two together.
constexpr float CITY_RAISE = 0.2f;
constexpr float NARROW_WALL_DISTANCE = 8.0f;
// Reached only by a strip of 3 quads or more; a narrower one uses NARROW_WALL_DISTANCE.
constexpr uint32_t WALL_COLUMN = 3;
// Indexed by transition_code; code 3 blends over 8 rows just as code 1 does.
constexpr uint32_t BLEND_ROWS[4] = {16, 8, 4, 8};
constexpr float NOISE_AMPLITUDE[4] = {1.5f, 0.85f, 0.0f, 0.0f};

// The noise power and transition codes of a side (right 0, left 1).
uint32_t noise_code(const road_item_u& road, unsigned side)
{
    // The result indexes NOISE_AMPLITUDE unchecked, so each mask must leave a value of 0 to 3
    // after its shift.
    return side == 0 ? (road.item_flags & ROAD_RIGHT_NOISE) >> 2 : road.item_flags & ROAD_LEFT_NOISE;
}

uint32_t transition_code(const road_item_u& road, unsigned side)
{
    // The same holds here for BLEND_ROWS: both sides must come down to 0 to 3.
    return side == 0 ? (road.item_flags & ROAD_RIGHT_TRANSITION) >> 6 : (road.item_flags & ROAD_LEFT_TRANSITION) >> 4;
}

// True only while the fault's bit is still clear, and sets it, so building the road again does not
// log the same fault twice.
bool first_report(road_item_u* road, uint8_t fault)
{
    if (road->reported_faults & fault) return false;
    road->reported_faults |= fault;
    return true;
}

// A side's working profile: its heights times the profile coefficient, its steps.
struct working_profile_t {
    float heights[TERRAIN_PROFILE_VALUES];
    float steps[TERRAIN_PROFILE_VALUES];
};

// False, with out left untouched, when the side's profile index is outside the table. A negative
// count is taken as 0, because cast to unsigned it would let nearly any index through.
bool working_profile(const road_item_u& road, unsigned side, const resource_server_u& data, working_profile_t* out)
{
    const uint32_t index = road.sides[side].terrain_profile;
    if (index >= uint32_t(data.terrain_profiles.count < 0 ? 0 : data.terrain_profiles.count)) return false;
    const terrain_profile_t& profile = data.terrain_profiles[int32_t(index)];
    for (unsigned k = 0; k < TERRAIN_PROFILE_VALUES; ++k) {
        // The coefficient scales heights alone: it makes the strip steeper but not wider.
        out->heights[k] = profile.heights[k] * road.sides[side].profile_coef;
        out->steps[k] = profile.steps[k];
    }
    return true;
}

// A profile entry for column j: columns past the last entry take the last one.
float entry(const float (&values)[TERRAIN_PROFILE_VALUES], uint32_t j)
{
    return values[j < TERRAIN_PROFILE_VALUES ? j : TERRAIN_PROFILE_VALUES - 1];
}

// The terrain noise table at the position rounded to the nearest integer, ties to even.
float terrain_noise(const float* table, float x, float z)
{
    if (!table) return 0.0f;
    // Ties go to even in the default rounding mode: 1.5 and 2.5 both give 2.
    const int64_t a = int64_t(std::nearbyint(x));
    const int64_t b = int64_t(std::nearbyint(z));
    // The mask wraps negative positions too, -1 becoming 255, so the noise repeats every 256 units
    // along x and z.
    return table[size_t(a & 255) * NOISE_TABLE_SIZE + size_t(b & 255)];
}

// One side's strip: where its rows start and how they blend from the road before.
class side_strip_t {
public:
    side_strip_t(const road_item_u& road, unsigned side, uint32_t quads, uint32_t steps, const resource_server_u& data)
        : road_(road), side_(side), quads_(quads), steps_(steps)
    {
        // A failed lookup leaves own_ all zero; road_terrain_quads gives such a side 0 quads, so
        // no row is written from it.
        working_profile(road, side, data, &own_);
        amplitude_ = NOISE_AMPLITUDE[noise_code(road, side)];
        start_amplitude_ = amplitude_;
        const node_item_u* start = road.get_node(0);
        const road_item_u* previous = as_road(start ? start->backward_edge.get() : nullptr);
        const uint32_t blend = BLEND_ROWS[transition_code(road, side)];
        // A previous road whose profile is outside the table falls through to the prefab lookup.
        // Only a road hands on its noise amplitude; after a prefab, row 0 keeps this road's own.
        if (previous && working_profile(*previous, side, data, &start_)) {
            blend_rows_ = blend;
            start_amplitude_ = NOISE_AMPLITUDE[noise_code(*previous, side)];
        } else if (start && prefab_connection_profile(start->backward_edge.get(), start, side == 1 ? 0 : 1, data,
                                                      start_.heights, start_.steps)) {
            // From a prefab: the left side from the node's connection, the right from the next.
            blend_rows_ = blend;
        }
        // Into a prefab: the right side to the node's connection, the left to the next.
        const node_item_u* end = road.get_node(1);
        // With 20 steps and a blend of 8 rows the end blend starts from row 12. When the road has
        // no more steps than the blend has rows it starts from row 1, since 0 in end_first_row_
        // stands for no end blend.
        if (end && prefab_connection_profile(end->forward_edge.get(), end, side == 0 ? 0 : 1, data, end_.heights,
                                             end_.steps))
            end_first_row_ = steps > blend ? steps - blend : 1;
    }

    // The far point of the row at curve parameter t: the curve through the far points at
    // the road's ends, with the road's end tangents.
    void set_far_curve(const vec3_t& start, const vec3_t& end, const vec3_t& start_tangent, const vec3_t& end_tangent)
    {
        // write_row reads these four, so they must be set before the first row is written.
        far_start_ = start;
        far_end_ = end;
        far_start_tangent_ = start_tangent;
        far_end_tangent_ = end_tangent;
    }

    // Writes row i from its start point; the wall points go to wall[0] and wall[1].
    void write_row(uint32_t i, float t, const vec3_t& start, segment_vertex_t* row, segment_vertex_t* wall) const
    {
        vec3_t far_point;
        smooth_curve(far_start_, far_start_tangent_, far_end_, far_end_tangent_, t, &far_point, nullptr);
        // The row runs level toward the far point: its height comes from the start point, profile
        // and noise, and the far point's own height has no effect.
        vec3_t direction(far_point.x - start.x, 0.0f, far_point.z - start.z);
        const float length = std::sqrt(length_squared(direction));
        // A start lying exactly on the far point gives a zero direction, which puts all columns at
        // the start's x and z instead of dividing by zero.
        direction = length > 0.0f ? direction * (1.0f / length) : vec3_t(0, 0, 0);
        const bool blending = blend_rows_ != 0 && i < blend_rows_;
        // Row 0 is shared with the previous road, so it is moved with that road's amplitude. The
        // amplitude is not blended: row 1 already uses this road's own.
        const float amplitude = blending && i == 0 ? start_amplitude_ : amplitude_;
        const float* table = noise_table_a();
        float distance = 0.0f;
        float wall_distance = 0.0f;
        vec3_t wall_point = start + direction * NARROW_WALL_DISTANCE;
        for (uint32_t j = 0; j <= quads_; ++j) {
            vec3_t position = start + direction * distance;
            // Column 0 stays on the start point, which keeps the strip joined to the road's edge,
            // and column 1 gets its profile height without noise.
            if (j >= 1) position.y += value(own_.heights, start_.heights, end_.heights, j, i, blending, true);
            if (j >= 2) position.y += amplitude * terrain_noise(table, position.x, position.z);
            row[j].position = position;
            if (j == WALL_COLUMN) {
                wall_distance = distance;
                // Steps that sum to 0 would put the wall on the road's edge, so the 8 m point is
                // kept then.
                if (wall_distance > 0.0f) wall_point = position;
            }
            // Added after the column is placed, so a step counts from the next column on: steps 1,
            // 2 and 4 put columns 0 to 3 at 0, 1, 3 and 7 m.
            distance += value(own_.steps, start_.steps, end_.steps, j, i, blending, false);
        }
        wall[0].position = wall_point - vec3_t(0, ROAD_WALL_HALF_HEIGHT, 0);
        wall[1].position = wall_point + vec3_t(0, ROAD_WALL_HALF_HEIGHT, 0);
        wall[0].colour = wall[1].colour = 0xFF000000u;
    }

private:
    // A profile value of column j on row i: the own value, within the start blend the blend
    // from the start profile's (the start value itself on row 0), within the end blend the
    // blend to the end profile's (the end value itself on the last row).
    float value(const float (&own)[TERRAIN_PROFILE_VALUES], const float (&from)[TERRAIN_PROFILE_VALUES],
                const float (&to)[TERRAIN_PROFILE_VALUES], uint32_t j, uint32_t i, bool blending, bool smooth) const
    {
        const float mine = entry(own, j);
        // The start blend is tested first, so a row lying in both blends takes the start one
        // alone.
        if (blending) {
            const float start = entry(from, j);
            if (i == 0) return start;
            // With 8 blend rows, row 2 is a quarter of the way; the own value is reached at row 8,
            // the first row past the blend.
            const float t = float(i) / float(blend_rows_);
            return smooth ? lerp_smooth(start, mine, t) : lerp(start, mine, t);
        }
        if (end_first_row_ == 0 || i < end_first_row_) return mine;
        const float end = entry(to, j);
        // Must come before the division: on a road of one step end_first_row_ and steps_ are both
        // 1, and t would be 0 / 0.
        if (i >= steps_) return end;
        // With 20 steps and first row 12, row 12 still has the own value and row 16 lies halfway.
        const float t = float(i - end_first_row_) / float(steps_ - end_first_row_);
        return smooth ? lerp_smooth(mine, end, t) : lerp(mine, end, t);
    }

    const road_item_u& road_;
    unsigned side_;
    uint32_t quads_;
    uint32_t steps_;
    working_profile_t own_ = {};
    working_profile_t start_ = {};
    working_profile_t end_ = {};
    // 0 means no start blend; write_row tests for it, which also keeps value from dividing by 0.
    uint32_t blend_rows_ = 0;
    uint32_t end_first_row_ = 0;  // 0: no end blend
    float amplitude_ = 0.0f;
    float start_amplitude_ = 0.0f;
    vec3_t far_start_, far_end_, far_start_tangent_, far_end_tangent_;
};

// The railing slots of a terrain strip: the right side's visible and collision pieces.
constexpr uint32_t STRIP_RAILING_SLOTS[2] = {ROAD_SLOT_RAILING_RIGHT, ROAD_SLOT_RAILING_COLLISION_RIGHT};

// The block of a terrain strip segment: the layout of 13 slots and the extra protos, the
// band of one side's wall points, the strip's vertices, the railing's (visible, then
// collision), the strip's indices and the railing's.
bool allocate_strip(segment_t* segment, uint32_t slots, uint32_t steps, uint32_t vertices, uint32_t indices,
                    const road_railing_side_t& railing, uint8_t** index_cursor)
{
    // Two wall points a row for steps + 1 rows, of one side only, as a terrain strip has no left
    // side.
    const uint32_t band = 2 * (steps + 1);
    // Called without segment and block this only gives the layout's size; the call further down
    // sets the pointers.
    const size_t layout = segment_layout_block(nullptr, nullptr, slots, band);
    const uint32_t railing_vertices[2] = {railing.vertices, railing.collision_vertices};
    const uint32_t railing_indices[2] = {railing.indices, railing.collision_indices};
    const size_t all_vertices = size_t(vertices) + railing_vertices[0] + railing_vertices[1];
    const size_t all_indices = size_t(indices) + railing_indices[0] + railing_indices[1];
    // The order in the block is layout, terrain vertices, visible railing vertices, collision
    // railing vertices, terrain indices, railing indices. The 2-byte indices come last, so they
    // need no padding behind the vertices.
    const size_t bytes = layout + all_vertices * sizeof(segment_vertex_t) + all_indices * sizeof(uint16_t);
    void* block = engine_api_table.mem_sys_alloc ? engine_api_table.mem_sys_alloc(bytes) : nullptr;
    if (!block) {
        error("[segment] No memory for a terrain segment of %zu bytes.", bytes);
        return false;
    }
    segment->block = block;
    segment->proto_count = slots;
    segment_layout_block(segment, block, slots, band);
    // The band sits at vertex_data[slots], one past the last slot; road_terrain_write finds it
    // there through proto_count.
    std::memset(static_cast<void*>(segment->vertex_data[slots]), 0, band * sizeof(segment_vertex_t));
    // Slots that get no geometry must read as null; the terrain and railing slots are filled again
    // below.
    for (uint32_t slot = 0; slot < slots; ++slot) {
        segment->vertex_data[slot] = nullptr;
        segment->index_data[slot] = nullptr;
    }
    auto* terrain = reinterpret_cast<segment_vertex_t*>(static_cast<uint8_t*>(block) + layout);
    std::memset(static_cast<void*>(terrain), 0, size_t(vertices) * sizeof(segment_vertex_t));
    // Opaque black, because road_terrain_write ORs the noise grey into this colour.
    for (uint32_t k = 0; k < vertices; ++k) terrain[k].colour = 0xFF000000u;
    segment->vertex_data[SEGMENT_TERRAIN_SLOT] = terrain;
    segment->vertex_counts[SEGMENT_TERRAIN_SLOT] = vertices;
    segment_vertex_t* railing_at = terrain + vertices;
    // Steps over the terrain's own indices. Their place begins where the last railing vertex ends,
    // which is where railing_at stands after the loop and what the caller receives as its cursor.
    auto* railing_index_at =
        reinterpret_cast<uint16_t*>(railing_at + railing_vertices[0] + railing_vertices[1]) + indices;
    for (unsigned k = 0; k < 2; ++k) {
        if (railing_vertices[k] == 0) continue;
        const uint32_t slot = STRIP_RAILING_SLOTS[k];
        segment->vertex_data[slot] = railing_at;
        segment->index_data[slot] = railing_index_at;
        segment->vertex_counts[slot] = railing_vertices[k];
        segment->index_counts[slot] = railing_indices[k];
        railing_at += railing_vertices[k];
        railing_index_at += railing_indices[k];
    }
    *index_cursor = reinterpret_cast<uint8_t*>(railing_at);
    return true;
}

}  // namespace

uint32_t terrain_step_count(const road_item_u& road)
{
    float step = 4.0f;
    // Bit 10 wins when both bits are set.
    if (road.item_flags & 0x400) {
        step = 16.0f;
    } else if (road.item_flags & 0x800) {
        step = 12.0f;
    }
    if (road.length < step * 0.5f) return 0;
    // Rounded up, so rows lie no further apart than the step: 10 m at a step of 4 gives 3 steps,
    // which is 4 rows of vertices.
    return uint32_t(std::ceil(road.length * (1.0f / step)));
}

uint32_t road_terrain_quads(const road_item_u& road, unsigned side, uint32_t kind, const resource_server_u* data)
{
    if (side > 1 || (side == 1 && kind == SEGMENT_TERRAIN)) return 0;
    const road_side_t& record = road.sides[side];
    if (record.quad_count == 0) return 0;
    if (data && record.terrain_profile >= uint32_t(data->terrain_profiles.count < 0 ? 0 : data->terrain_profiles.count))
        return 0;
    return record.quad_count < ROAD_TERRAIN_MAX_QUADS ? record.quad_count : ROAD_TERRAIN_MAX_QUADS;
}

float road_noise_amplitude(const road_item_u& road, unsigned side)
{
    return NOISE_AMPLITUDE[noise_code(road, side)];
}

void road_terrain_report_profiles(road_item_u* road, uint32_t kind, const resource_server_u& data)
{
    for (unsigned side = 0; side < 2; ++side) {
        // Without world data the call gives the quads the side asks for, with it those the side
        // gets; asking for some and getting none means a bad profile index.
        if (road_terrain_quads(*road, side, kind, nullptr) == 0 || road_terrain_quads(*road, side, kind, &data) != 0)
            continue;
        // Both sides share one fault bit, so with two bad sides the message names the right one.
        if (first_report(road, ROAD_FAULT_PROFILE))
            error("Road %u: terrain profile %u of its %s side is outside the %d terrain profiles; that side has no "
                  "terrain",
                  unsigned(road->save_index), unsigned(road->sides[side].terrain_profile), side == 0 ? "right" : "left",
                  int(data.terrain_profiles.count));
    }
}

void road_terrain_write(segment_t* segment, const road_item_u& road, const road_look_t& look, uint32_t steps,
                        const uint32_t quads[2], const resource_server_u& data)
{
    if (quads[0] == 0 && quads[1] == 0) return;
    segment_vertex_t* terrain = segment->vertex_data[SEGMENT_TERRAIN_SLOT];
    segment_vertex_t* band = segment->vertex_data[segment->proto_count];
    const bool strip_only = (road.item_flags & ROAD_TERRAIN) != 0;
    // A terrain strip starts on the curve itself, whatever look is passed in.
    const float half_width = strip_only ? 0.0f : look.real1;
    const float median = strip_only ? 0.0f : look.real2;
    const bool city = (road.item_flags & ROAD_CITY) != 0;

    road_curve_frame_t frame;
    // The left grid follows the right one: 10 right quads and 20 steps put its first vertex at 11
    // * 21 = 231. Without right quads it starts at 0.
    const uint32_t left_base = quads[0] ? (quads[0] + 1) * (steps + 1) : 0;
    const uint32_t bases[2] = {0, left_base};
    const uint32_t wall_bases[2] = {0, 2 * steps + 2};
    side_strip_t strips[2] = {side_strip_t(road, 0, quads[0], steps, data), side_strip_t(road, 1, quads[1], steps, data)};
    // The far boundary from the curve's two end rows.
    {
        // A frame of its own, walked through all rows ahead of the writing, because even row 0
        // needs the far curve and that depends on the last row.
        road_curve_frame_t ends;
        ends.init(road, look, steps);
        ends.advance(0, steps, road, look);
        const vec3_t right_start = ends.right(half_width + FAR_BEYOND);
        const vec3_t left_start = ends.left(half_width + FAR_BEYOND);
        for (uint32_t i = 1; i <= steps; ++i) ends.advance(i, steps, road, look);
        const vec3_t right_end = ends.right(half_width + FAR_BEYOND);
        const vec3_t left_end = ends.left(half_width + FAR_BEYOND);
        strips[0].set_far_curve(right_start, right_end, ends.start_tangent, ends.end_tangent);
        strips[1].set_far_curve(left_start, left_end, ends.start_tangent, ends.end_tangent);
    }
    frame.init(road, look, steps);
    for (uint32_t i = 0; i <= steps; ++i) {
        frame.advance(i, steps, road, look);
        for (unsigned side = 0; side < 2; ++side) {
            const uint32_t q = quads[side];
            if (q == 0) continue;
            const float shoulder = side == 0 ? frame.shoulder_right : frame.shoulder_left;
            // A half width of 6, a median of 1 and a shoulder of 2 start the row 9 m out.
            const float out = half_width > 0.0f ? half_width + median + shoulder : 0.0f;
            vec3_t start = side == 0 ? frame.right(out) : frame.left(out);
            if (city) start.y += CITY_RAISE;
            strips[side].write_row(i, frame.t, start, terrain + bases[side] + i * (q + 1),
                                   band + wall_bases[side] + 2 * i);
        }
    }
    for (unsigned side = 0; side < 2; ++side) {
        const uint32_t q = quads[side];
        if (q == 0) continue;
        segment_vertex_t* grid = terrain + bases[side];
        // Runs after all rows are written, as a normal depends on the rows around it. The flag
        // marks the left side, whose columns run the opposite way.
        grid_normals_inner(steps, q, grid, side == 1, nullptr);
        grid_normals_ends(steps, q, grid, side == 1);
        // OR only sets bits, so the colour's low bytes must still be 0 here; a second pass over
        // the same vertices would mix two greys.
        for (uint32_t k = 0; k < (q + 1) * (steps + 1); ++k) grid[k].colour |= noise_grey(segment, grid[k].position);
    }
}

bool build_road_terrain_segment(segment_t* segment, road_item_u* road, bool no_cache)
{
    if (!segment || !road) return false;
    // Old geometry goes first, so a build that fails further down leaves the segment without any.
    if (segment->block) segment->free_geometry();
    segment->kind = SEGMENT_TERRAIN;
    if (!no_cache) {
        segment->item.set(road);
        segment->assign_shade_map();
    }
    const resource_server_u* data = road_world_data();
    const uint32_t steps = terrain_step_count(*road);
    const node_item_u* start = road->get_node(0);
    const node_item_u* end = road->get_node(1);
    if (!data || steps == 0 || !start || !end) return false;
    segment->centre = (start->position + end->position) * 0.5f;
    road_terrain_report_profiles(road, SEGMENT_TERRAIN, *data);
    const uint32_t quads[2] = {road_terrain_quads(*road, 0, SEGMENT_TERRAIN, data), 0};
    // Taken in 64 bits so that a very long road cannot wrap around and slip past the limit. At 64
    // quads across the limit allows 1008 rows.
    const uint64_t vertices = uint64_t(quads[0] + 1) * (steps + 1);
    if (quads[0] != 0 && vertices > 65535) {
        if (first_report(road, ROAD_FAULT_SIZE))
            error("Road %u: its terrain would hold %llu vertices, more than 16-bit indices reach",
                  unsigned(road->save_index), static_cast<unsigned long long>(vertices));
        return false;
    }
    const road_railings_t railings = road_railings_size(road, steps, 1, *data);
    const road_railing_side_t& railing = railings.sides[0];
    if (railing.vertices > ROAD_SLOT_MAX_VERTICES || railing.collision_vertices > ROAD_SLOT_MAX_VERTICES) {
        if (first_report(road, ROAD_FAULT_SIZE))
            error("Road %u: its railing would hold %u vertices, more than 16-bit indices reach",
                  unsigned(road->save_index), unsigned(railing.vertices));
        return false;
    }
    // The protos are numbered before the block is taken, because their count decides how many
    // slots the layout needs: 3 protos add 2 slots to the fixed ones.
    const terrain_numbers_t numbers = number_stamp_protos(segment, road, data, quads);
    const uint32_t slots = ROAD_SEGMENT_SLOTS + (numbers.count > 1 ? numbers.count - 1 : 0);
    uint8_t* cursor = nullptr;
    if (!allocate_strip(segment, slots, steps, quads[0] ? uint32_t(vertices) : 0, 6 * quads[0] * steps, railing,
                        &cursor))
        return false;
    // A terrain strip has no road surface, so railing and terrain get this default look.
    const road_look_t flat;
    road_railings_write(segment, *road, flat, steps, railings);
    road_railings_protos(segment, *road, railings);
    // Without quads the segment still stands, holding just the railing.
    if (quads[0] != 0) {
        // Takes the cursor from allocate_strip, the start of the room kept for 6 * quads * steps
        // terrain indices.
        setup_terrain_protos(segment, numbers, data, road, &cursor, &create_terrain_blend_material, quads);
        road_terrain_write(segment, *road, flat, steps, quads, *data);
        road_vegetation_grow(segment, road, steps, quads, *data);
    }

    road_item_u* next = road->get_next_road();
    // The earlier road is passed first in both calls. A neighbour without a segment is skipped.
    if (next && next->segment) smooth_seam_roads(road, next);
    const road_item_u* previous = as_road(start->backward_edge.get());
    if (previous && previous->segment) smooth_seam_roads(const_cast<road_item_u*>(previous), road);
    if (!no_cache) prefab_stitch_road_ends(road);
    // Comes after the seams and stitches, so the spheres are made from the finished segment.
    road_segment_spheres(segment);

    if (!no_cache) {
        base_ctrl_u* world = current_world();
        // Without a current world there is no cache to enter, and the build still succeeds.
        if (segment_cache_u* cache = world ? segment_cache_of(world->main_segment_cache) : nullptr)
            cache->add_pending(road);
    }
    return true;
}

}  // namespace zelvo
