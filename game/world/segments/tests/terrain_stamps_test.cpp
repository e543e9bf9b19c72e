// Terrain slot numbering and stamps painted over a road's terrain strips.
#include <vector>

#include "game/engine_api.h"
#include "game/management/resource_server_unit.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/stamp_item.h"
#include "game/world/segments/terrain_stamps.h"
#include "game/world/segments/tests/segment_world.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

// The pairs the blend maker was asked for; it answers material b.
std::vector<std::pair<material_u*, material_u*>> blend_requests;
// Borrowed from the fixture's material tie. Both this and the request list are globals that
// outlive a test, so SetUp sets them again each time.
material_u* blend_answer = nullptr;

// Stands in for the blend maker that setup_terrain_protos calls. Each pair gets the same answer,
// so the reuse of a blend shows in the number of requests, not in the material that comes back.
resource_tie_t<material_u> record_blend(material_u* stamp, material_u* terrain, bool)
{
    blend_requests.emplace_back(stamp, terrain);
    return resource_tie_t<material_u>(blend_answer);
}

// Fixture with a resource server of three materials and three templates, and a road with terrain
// on its right side only. A test adds stamps, builds a segment with terrain(), numbers the slots
// with number_stamp_protos and passes those numbers to set_up(). Changes to the road's sides must
// come before terrain(), which sizes the vertices and indices from them.
class terrain_stamps : public segment_world {
protected:
    void SetUp() override
    {
        segment_world::SetUp();
        unit_system_t* system = unit_system_t::get_default();
        server = static_cast<resource_server_u*>(resource_server_u::create_instance(system));
        server->add_ref();
        server->set_owned(true);
        world->resource_server = server;
        // Terrain materials: 0 and 1 are a, 2 is b.
        delete[] server->terrain_materials.block;
        // The old block was released with delete[], so its replacement comes from new[]. Materials
        // 0 and 1 are the same on purpose: two shader indices with one material let a test tell
        // sharing by shader from sharing by material.
        server->terrain_materials.block = new material_tie_t[4];
        server->terrain_materials.count = 3;
        server->terrain_materials[0] = material_a;
        server->terrain_materials[1] = material_a;
        server->terrain_materials[2] = material_b;
        // Templates: 0 a 2 x 2 of full cells, 1 a single cell of value 3, 2 without cells.
        for (int32_t i = 0; i < server->stamps.count; ++i) engine_api_table.mem_sys_free(server->stamps[i].cells);
        delete[] server->stamps.data;
        server->stamps.data = new stamp_t[3];
        server->stamps.count = 3;
        set_template(0, 2, 2, 15);
        set_template(1, 1, 1, 3);
        road = static_cast<road_item_u*>(road_item_u::create_instance(system));
        road->add_ref();
        road->set_owned(true);
        world->items.append(road);
        // Four steps make 5 columns of 5 vertices, 25 in all, and 4 x 4 = 16 quads, or 96 indices
        // to divide among the slots.
        road->sides[0].quad_count = 4;
        road->sides[1].quad_count = 0;
        blend_requests.clear();
        // Can only be set once the base SetUp has made the materials. The log is emptied last, so
        // that a test counts only the messages of its own calls.
        blend_answer = material_b.get();
        log.clear();
    }
    // Gives the template one value in all its cells. The cells pointer is overwritten without a
    // free, so call it once for each fresh template.
    void set_template(int32_t index, uint32_t w, uint32_t h, uint32_t value)
    {
        stamp_t& t = server->stamps[index];
        t.width = w;
        t.height = h;
        // Taken from the engine's allocator because cells are given back through mem_sys_free, as
        // SetUp does with the server's first templates.
        t.cells = static_cast<uint32_t*>(engine_api_table.mem_sys_alloc(sizeof(uint32_t) * w * h));
        for (uint32_t i = 0; i < w * h; ++i) t.cells[i] = value;
    }
    // Appends a stamp to the road; a positive column lies on the right side, a negative one on the
    // left, and 0 on neither. For example, row 2, column 2 puts a single cell on quad (2, 1),
    // while a 2 x 2 template there begins at quad (1, 0).
    stamp_item_u* stamp(uint32_t template_index, uint32_t shader, uint32_t row, int32_t column)
    {
        auto* s = static_cast<stamp_item_u*>(stamp_item_u::create_instance(unit_system_t::get_default()));
        s->add_ref();
        s->set_owned(true);
        s->template_index = template_index;
        s->shader_index = shader;
        s->row = row;
        s->column = column;
        road->stamps.append(s);
        return s;
    }
    // A segment of the kind with 12 + slots slots, slot 12 holding the road's terrain
    // vertices (4 steps, 5 rows), and room for the indices.
    segment_t* terrain(uint32_t kind, uint32_t slots)
    {
        // A side with quads has one more column of vertices than quads, and a side without quads
        // has none: 4 and 0 give 5 columns, 4 and 2 give 5 + 3 = 8.
        const uint32_t columns = (road->sides[0].quad_count ? road->sides[0].quad_count + 1 : 0) +
                                 (road->sides[1].quad_count ? road->sides[1].quad_count + 1 : 0);
        // All slots start without vertices, indices or proto, so a proto found later was made by
        // the setup.
        std::vector<slot_spec_t> specs(12 + slots, slot_spec_t{0, 0, nullptr});
        specs[12].vertices = columns * 5;
        segment_t* s = build(new_item(), specs);
        s->kind = kind;
        // More room than the quads need: 150 indices for 5 columns, where 16 quads take 96. The
        // buffer is shared by the fixture's segments, so a second terrain() call overwrites the
        // indices of the first; check those before.
        indices.assign(6 * columns * 5, 0xEEEE);
        return s;
    }
    bool set_up(segment_t* s, const terrain_numbers_t& numbers)
    {
        // The cursor is local, so each setup writes from the start of the buffer again.
        uint8_t* cursor = reinterpret_cast<uint8_t*>(indices.data());
        return setup_terrain_protos(s, numbers, server, road, &cursor, &record_blend);
    }

    resource_server_u* server = nullptr;
    road_item_u* road = nullptr;
    std::vector<uint16_t> indices;
};

TEST_F(terrain_stamps, a_full_template_takes_its_quads_into_its_own_slot)
{
    stamp_item_u* s = stamp(0, 2, 2, 2);
    segment_t* segment = terrain(SEGMENT_ROAD, 3);
    const terrain_numbers_t numbers = number_stamp_protos(segment, road, server);
    EXPECT_EQ(numbers.sides[0], 0u);
    EXPECT_EQ(numbers.sides[1], TERRAIN_NO_NUMBER);
    EXPECT_EQ(numbers.count, 3u);
    // Numbers count from slot 12: the terrain has 0, the stamp's full cells 1 (slot 13) and its
    // partial cells 2 (slot 14). The partial slot is reserved even when no cell needs it.
    EXPECT_EQ(s->render_slot, 1u);
    ASSERT_TRUE(set_up(segment, numbers));
    // The stamp's 4 quads move out of the terrain's slot instead of being drawn twice: 96 - 24 =
    // 72.
    EXPECT_EQ(segment->index_counts[12], 72u);
    EXPECT_EQ(segment->index_counts[13], 24u);
    EXPECT_EQ(segment->index_counts[14], 0u);
    EXPECT_EQ(segment->vertex_data[13], segment->vertex_data[12]);
    EXPECT_EQ(segment->vertex_counts[14], 25u);
    EXPECT_EQ(segment->protos[12]->material, material_a.get()->item);
    EXPECT_EQ(segment->protos[13]->material, material_b.get()->item);
    ASSERT_NE(segment->protos[14], nullptr) << "the partial slot has its blend proto";
    // Quad (1, 0) at vertex 5 is the first of the stamp's, written first into slot 13.
    const std::vector<uint16_t> first(segment->index_data[13], segment->index_data[13] + 6);
    // A vertex's index is step * 5 + row, so quad (1, 0) has corners 5 and 6 on its own step and
    // 10 and 11 on the next, split into two triangles along 6-10.
    EXPECT_EQ(first, (std::vector<uint16_t>{5, 10, 6, 6, 10, 11}));
    EXPECT_EQ(segment->index_data[13], segment->index_data[12] + 72) << "laid out one after the other";
    for (uint32_t v = 0; v < 25; ++v) EXPECT_NE(segment->vertex_data[12][v].colour, 0u) << "full cells keep every corner";
}

TEST_F(terrain_stamps, a_partial_cell_goes_to_the_next_slot_and_clears_the_corners_it_leaves_out)
{
    stamp(1, 2, 2, 2);
    segment_t* segment = terrain(SEGMENT_ROAD, 3);
    ASSERT_TRUE(set_up(segment, number_stamp_protos(segment, road, server)));
    // One quad of 16 leaves the terrain's slot, 96 - 6 = 90. It goes to the partial slot 14, since
    // the value 3 keeps only two of the four corners, where 15 keeps them all.
    EXPECT_EQ(segment->index_counts[12], 90u);
    EXPECT_EQ(segment->index_counts[13], 0u);
    EXPECT_EQ(segment->index_counts[14], 6u);
    const segment_vertex_t* v = segment->vertex_data[12];
    // Quad (2, 1): corners (2, 2) and (3, 2) are cleared, (2, 1) and (3, 1) keep theirs.
    EXPECT_EQ(v[2 * 5 + 2].colour, 0u);
    EXPECT_EQ(v[3 * 5 + 2].colour, 0u);
    EXPECT_NE(v[2 * 5 + 1].colour, 0u);
    EXPECT_NE(v[3 * 5 + 1].colour, 0u);
}

TEST_F(terrain_stamps, stamps_share_numbers_and_blends_by_shader_and_side)
{
    road->sides[1].quad_count = 2;
    // Shader 1 is also material a, so the sides get separate numbers by shader index, yet their
    // blends can be shared by material.
    road->sides[1].terrain_shader = 1;
    stamp_item_u* first = stamp(0, 2, 1, 1);
    stamp_item_u* same = stamp(0, 2, 3, 3);        // same shader, same side
    stamp_item_u* left = stamp(0, 2, 1, -1);       // same shader, other side
    stamp_item_u* other = stamp(1, 0, 2, 2);       // another shader, same material a
    // These three take no number: template 7 is beyond the three that exist, column 0 lies on
    // neither side, and template 2 has no cells.
    stamp_item_u* no_template = stamp(7, 2, 1, 1);
    stamp_item_u* no_column = stamp(0, 2, 1, 0);
    stamp_item_u* no_cells = stamp(2, 2, 1, 1);
    segment_t* segment = terrain(SEGMENT_ROAD, 9);
    const terrain_numbers_t numbers = number_stamp_protos(segment, road, server);
    EXPECT_EQ(numbers.sides[1], 1u) << "the left terrain shader differs from the right";
    // Each new pair of shader and side takes two numbers, full then partial: 2 and 3 for the right
    // stamps, 4 and 5 for the left one, 6 and 7 for the other shader. With the two terrains that
    // makes 8.
    EXPECT_EQ(first->render_slot, 2u);
    EXPECT_EQ(same->render_slot, 2u);
    EXPECT_EQ(left->render_slot, 4u);
    EXPECT_EQ(other->render_slot, 6u);
    EXPECT_EQ(numbers.count, 8u);
    for (stamp_item_u* s : {no_template, no_column, no_cells}) EXPECT_EQ(s->render_slot, STAMP_NO_SLOT);
    ASSERT_TRUE(set_up(segment, numbers));
    // Blends: (b over a) once for both right stamps and the left one (both sides are a),
    // (a over a) for the other shader.
    EXPECT_EQ(blend_requests.size(), 2u);
    EXPECT_EQ(segment->protos[12 + 3]->material, segment->protos[12 + 5]->material);
    // Slots 12 to 19 are the 8 numbered ones. Stamps overlap here, so the sum would exceed 6 * 6 *
    // 4 = 144 if a quad went to two slots.
    uint32_t total = 0;
    for (uint32_t slot = 12; slot < 20; ++slot) total += segment->index_counts[slot];
    EXPECT_EQ(total, 6u * (4 + 2) * 4) << "every quad of both sides once";

    // A terrain strip segment: the left stamp takes no number, and the left terrain shares.
    segment_t* strip = terrain(SEGMENT_TERRAIN, 9);
    // Numbering writes render_slot into the road's stamps again, so the left stamp loses the 4 it
    // had from the road segment. The checks on the first numbering must therefore come before this
    // call.
    const terrain_numbers_t strip_numbers = number_stamp_protos(strip, road, server);
    EXPECT_EQ(strip_numbers.sides[1], strip_numbers.sides[0]);
    EXPECT_EQ(left->render_slot, STAMP_NO_SLOT);
}

TEST_F(terrain_stamps, a_segment_with_too_few_slots_is_refused)
{
    stamp(0, 2, 2, 2);
    // Two slots after the first 12 give only 12 and 13, while the terrain and one stamp need
    // three. The setup must return false, with one message in the log.
    segment_t* segment = terrain(SEGMENT_ROAD, 2);
    EXPECT_FALSE(set_up(segment, number_stamp_protos(segment, road, server)));
    EXPECT_EQ(messages(log).size(), 1u);
}

}  // namespace
}  // namespace zelvo
