/*
 * Gives the terrain of a road segment its render slots and shares its quads out between them.
 * number_stamp_protos has to run first: it writes each stamp's render_slot, which
 * setup_terrain_protos reads back and which must come from the same world and quad counts. The
 * set-up makes the protos, works out one code per quad, counts the indices of each slot from the
 * codes, lays the index arrays out and fills them. All the slots draw from one vertex array, so a
 * change to a vertex shows in whichever slots use it.
 */
#include "game/world/segments/terrain_stamps.h"

#include <cstdlib>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/stamp_item.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_proto.h"
#include "zxcore/log/message.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {

namespace {

// Quad codes: the slot number in the low byte, the cells' corner bits in bits 8 to 11.
constexpr uint32_t CODE_SLOT = 0xFF;
// Both parts share one number: 0x303 is slot number 3 with corner bits 3, and 0xF02 is slot number
// 2 with all four corner bits set.
constexpr uint32_t CODE_CORNERS = 0xF00;
constexpr uint32_t CELL_FULL = 15;
constexpr uint32_t TERRAIN_PACKET_SET = 1;
constexpr uint32_t INDICES_PER_QUAD = 6;

// Null means that the stamp takes no number. A negative stamp count is read as 0, because cast to
// unsigned it would let nearly any index through.
const stamp_t* stamp_template(const stamp_item_u* stamp, const resource_server_u* world)
{
    if (!world || stamp->column == 0) return nullptr;
    if (stamp->template_index >= uint32_t(world->stamps.count < 0 ? 0 : world->stamps.count)) return nullptr;
    const stamp_t& found = world->stamps[int32_t(stamp->template_index)];
    return found.cells && found.width != 0 && found.height != 0 ? &found : nullptr;
}

material_u* terrain_material(const resource_server_u* world, uint32_t index)
{
    if (!world || !world->terrain_materials.block) return nullptr;
    const int32_t slot = index < uint32_t(world->terrain_materials.count) ? int32_t(index) : -1;
    return world->terrain_materials[slot].get();
}

// Columns count outwards from the road, from 1 on the right and from -1 on the left, so column 0
// lies on neither side.
bool on_side(const stamp_item_u* stamp, uint32_t side)
{
    return side == 0 ? stamp->column > 0 : stamp->column < 0;
}

// One side's grid: its base vertex and quad count, and the step count n (n + 1 rows).
struct side_grid_t {
    uint32_t base = 0;
    uint32_t quads = 0;
};

}  // namespace

// On a road segment with quads and different terrain shaders on both sides, and two stamps of one
// shader on the right, the sides take 0 and 1, both stamps take 2 with 3 for their partial cells,
// and the count ends at 4.
terrain_numbers_t number_stamp_protos(const segment_t* segment, road_item_u* road, const resource_server_u* world,
                                      const uint32_t* quads)
{
    terrain_numbers_t numbers;
    if (!segment || !road) return numbers;
    const road_side_t& right = road->sides[0];
    const road_side_t& left = road->sides[1];
    // The set-up must be given the same quad counts as this call, or a side could end up with
    // quads and no number, or with a number and no quads.
    const uint32_t right_quads = quads ? quads[0] : right.quad_count;
    const uint32_t left_quads = quads ? quads[1] : left.quad_count;
    if (right_quads != 0) numbers.sides[0] = numbers.count++;
    if (left_quads != 0) {
        const bool has_own = segment->kind == SEGMENT_ROAD && (right_quads == 0 || left.terrain_shader != right.terrain_shader);
        if (has_own && right_quads != 0) {
            numbers.sides[1] = numbers.count++;
        } else if (right_quads != 0) {
            numbers.sides[1] = numbers.sides[0];
        } else {
            numbers.sides[1] = numbers.count++;
        }
    }
    for (uint32_t i = 0; i < road->stamps.count; ++i) {
        stamp_item_u* stamp = road->stamps.data[i];
        // Clearing the slot before the checks keeps a skipped stamp from holding on to a number of
        // an earlier numbering, and lets the search below pass it over.
        stamp->render_slot = STAMP_NO_SLOT;
        if (!stamp_template(stamp, world)) continue;
        if (segment->kind == SEGMENT_TERRAIN && stamp->column < 0) continue;
        for (uint32_t j = 0; j < i; ++j) {
            const stamp_item_u* earlier = road->stamps.data[j];
            if (earlier->render_slot == STAMP_NO_SLOT || earlier->shader_index != stamp->shader_index) continue;
            // The product of two columns is positive just when both stamps lie on the same side;
            // it is taken in 64 bits so that large columns do not overflow.
            if (int64_t(earlier->column) * int64_t(stamp->column) <= 0) continue;
            stamp->render_slot = earlier->render_slot;
            break;
        }
        if (stamp->render_slot != STAMP_NO_SLOT) continue;
        stamp->render_slot = numbers.count;
        // The pair is reserved even when the stamp has no partial cells; the second slot then
        // simply gets no indices.
        numbers.count += 2;
    }
    return numbers;
}

// The vertices and their colours must be in slot 12 before the call, because the last step clears
// some of those colours. Both failures return before anything in the segment or the cursor is
// changed.
bool setup_terrain_protos(segment_t* segment, const terrain_numbers_t& numbers, const resource_server_u* world,
                          road_item_u* road, uint8_t** index_cursor, terrain_blend_fn make_blend, const uint32_t* quads)
{
    if (!segment || !road || numbers.count == 0) return true;
    const uint32_t first = SEGMENT_TERRAIN_SLOT;
    if (!segment->protos || segment->proto_count < first + numbers.count || !segment->vertex_data[first]) {
        error("[segment] A terrain of %u protos does not fit a segment of %u slots with its vertices.", numbers.count,
              segment->proto_count);
        return false;
    }
    side_grid_t grids[2];
    grids[0].quads = quads ? quads[0] : road->sides[0].quad_count;
    grids[1].quads = quads ? quads[1] : road->sides[1].quad_count;
    // The row count follows from the vertices: 4 quads right and 2 left make 5 + 3 = 8 columns, so
    // 24 vertices are 3 rows and 2 steps, and the left grid starts at vertex 5 * 3 = 15.
    const uint32_t columns = (grids[0].quads ? grids[0].quads + 1 : 0) + (grids[1].quads ? grids[1].quads + 1 : 0);
    const uint32_t row_count = columns ? segment->vertex_counts[first] / columns : 0;
    if (row_count < 2) {
        error("[segment] A terrain of %u vertices has no quads.", segment->vertex_counts[first]);
        return false;
    }
    const uint32_t steps = row_count - 1;
    grids[1].base = grids[0].quads ? (grids[0].quads + 1) * row_count : 0;

    // 1. Every terrain slot draws from slot 12's vertices.
    for (uint32_t n = 0; n < numbers.count; ++n) {
        segment->vertex_data[first + n] = segment->vertex_data[first];
        segment->vertex_counts[first + n] = segment->vertex_counts[first];
    }
    // 2. Protos: the sides' terrain, then each stamp's full and partial slots.
    const auto give_proto = [segment](uint32_t slot, material_u* material) {
        // A proto already in the slot stays, which is how a left side that shares the right's
        // number gets no second one.
        if (segment->protos[slot]) return;
        segment->protos[slot] = make_segment_proto(segment, slot, material, TERRAIN_PACKET_SET);
    };
    for (uint32_t side = 0; side < 2; ++side)
        if (numbers.sides[side] != TERRAIN_NO_NUMBER)
            give_proto(first + numbers.sides[side], terrain_material(world, road->sides[side].terrain_shader));
    struct blend_t {
        material_u* stamp;
        material_u* terrain;
        resource_tie_t<material_u> blend;
    };
    std::vector<blend_t> blends;
    for (stamp_item_u* stamp : road->stamps) {
        if (stamp->render_slot == STAMP_NO_SLOT || stamp->render_slot + 1 >= numbers.count) continue;
        const uint32_t slot = first + stamp->render_slot;
        // A filled slot means that an earlier stamp with this number has already been through
        // here, and its partial slot was handled then too.
        if (segment->protos[slot]) continue;
        material_u* material = terrain_material(world, stamp->shader_index);
        give_proto(slot, material);
        const uint32_t side = stamp->column > 0 ? 0 : 1;
        material_u* side_material = terrain_material(world, road->sides[side].terrain_shader);
        material_u* blend = nullptr;
        for (const blend_t& made : blends)
            if (made.stamp == material && made.terrain == side_material) blend = made.blend.get();
        // Without a blend function the partial slot still gets its proto, but with no material.
        if (!blend && make_blend) {
            blends.push_back({material, side_material, make_blend(material, side_material, true)});
            blend = blends.back().blend.get();
        }
        give_proto(slot + 1, blend);
    }
    // 3. Quad codes and the index counts of the slots.
    std::vector<uint32_t> codes[2];
    for (uint32_t side = 0; side < 2; ++side) {
        const uint32_t q = grids[side].quads;
        if (q == 0 || numbers.sides[side] == TERRAIN_NO_NUMBER) continue;
        // Each quad starts as plain terrain: the side's number with no corner bits.
        codes[side].assign(size_t(steps) * q, numbers.sides[side]);
        for (const stamp_item_u* stamp : road->stamps) {
            if (stamp->render_slot == STAMP_NO_SLOT || !on_side(stamp, side)) continue;
            // A stamp with a number had a template when it was numbered, so the lookup is relied
            // on to succeed; this holds only for the same world data.
            const stamp_t* shape = stamp_template(stamp, world);
            const int64_t w = shape->width, h = shape->height;
            // The stamp is centred on its row and column: row 10 with width 3 covers steps 9 to
            // 11, and column -3 with height 3 gives k0 = 3 - 1 - 1 = 1, so quads 1 to 3 of the
            // left side.
            const int64_t r0 = int64_t(stamp->row) - w / 2;
            const int64_t k0 = std::llabs(int64_t(stamp->column)) - 1 - h / 2;
            // Clamping moves only the start of the loops. The cell lookup still subtracts r0 and
            // k0, so a stamp with r0 = -1 begins at its second cell along the rows instead of
            // sliding inwards.
            for (int64_t r = r0 < 0 ? 0 : r0; r < r0 + w && r < int64_t(steps); ++r) {
                for (int64_t k = k0 < 0 ? 0 : k0; k < k0 + h && k < int64_t(q); ++k) {
                    const uint32_t cell = shape->cells[(k - k0) * w + (r - r0)];
                    if (cell == 0) continue;
                    uint32_t& code = codes[side][size_t(r) * q + size_t(k)];
                    // A later stamp takes the quad's slot over from an earlier one, while the
                    // corner bits already set remain.
                    code = (code & ~CODE_SLOT) | (stamp->render_slot & CODE_SLOT);
                    if (cell == CELL_FULL) {
                        code |= CODE_CORNERS;
                        continue;
                    }
                    code |= (cell & 0xF) << 8;
                    // Partial cells move on to the second number of the pair. For stamp number 2
                    // and cell 3 on plain terrain the code goes 0x002, 0x302, 0x303; if the bits
                    // add up to 0xF00, the quad stays in the first slot.
                    if ((code & CODE_CORNERS) != CODE_CORNERS) code = (code & ~CODE_SLOT) | ((code & CODE_SLOT) + 1);
                }
            }
        }
    }
    // The counts are summed up from the codes next, so they have to start at zero, also for slots
    // that no quad ends up in.
    for (uint32_t n = 0; n < numbers.count; ++n) segment->index_counts[first + n] = 0;
    for (uint32_t side = 0; side < 2; ++side)
        for (uint32_t code : codes[side]) segment->index_counts[first + (code & CODE_SLOT)] += INDICES_PER_QUAD;
    // 4. The index arrays, one after the other at the cursor.
    std::vector<uint32_t> written(numbers.count, 0);
    for (uint32_t n = 0; n < numbers.count; ++n) {
        // Counts of 12 and 6 put the second array 24 bytes after the first and leave the cursor 36
        // bytes on. The counts must be final by now, since the next step writes without checking
        // for room.
        segment->index_data[first + n] = reinterpret_cast<uint16_t*>(*index_cursor);
        *index_cursor += size_t(segment->index_counts[first + n]) * sizeof(uint16_t);
    }
    // 5. Triangles, and the corners a partial cell leaves out.
    segment_vertex_t* vertices = segment->vertex_data[first];
    for (uint32_t side = 0; side < 2; ++side) {
        const uint32_t q = grids[side].quads;
        for (uint32_t r = 0; r < steps && !codes[side].empty(); ++r) {
            for (uint32_t k = 0; k < q; ++k) {
                const uint32_t code = codes[side][size_t(r) * q + k];
                const uint32_t number = code & CODE_SLOT;
                // With 4 quads a row, step 1 and quad 2 of the right side give v = 1 * 5 + 2 = 7
                // and below = 12, so the triangles are 7, 12, 8 and 8, 12, 13.
                const uint32_t v = grids[side].base + r * (q + 1) + k;
                const uint32_t below = v + q + 1;
                const uint32_t right_side[6] = {v, below, v + 1, v + 1, below, below + 1};
                // The left grid also counts outwards from the road, which mirrors it, so its
                // triangles run in the opposite order.
                const uint32_t left_side[6] = {v, v + 1, below, below, v + 1, below + 1};
                // The quads of one slot lie scattered over the grid, so each slot keeps its own
                // write position. The indices are 16 bits wide, which limits both grids together
                // to 65,536 vertices.
                uint16_t* out = segment->index_data[first + number] + written[number];
                for (uint32_t i = 0; i < INDICES_PER_QUAD; ++i)
                    out[i] = static_cast<uint16_t>(side == 0 ? right_side[i] : left_side[i]);
                written[number] += INDICES_PER_QUAD;
                // A full code clears nothing, and neither does a plain terrain quad, whose corner
                // bits are all zero in the tests below.
                if ((code & CODE_CORNERS) == CODE_CORNERS) continue;
                // Neighbouring quads share these vertices, so a colour cleared for one quad is
                // cleared for those around it as well.
                if (code & 0x800) vertices[v].colour = 0;
                if (code & 0x400) vertices[below].colour = 0;
                if (code & 0x200) vertices[v + 1].colour = 0;
                if (code & 0x100) vertices[below + 1].colour = 0;
            }
        }
    }
    return true;
}

}  // namespace zelvo
