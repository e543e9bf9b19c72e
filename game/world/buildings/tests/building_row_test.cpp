// Drawing the row: its determinism, the overshoot rule and the stretch, the first
// building, the layers, the ends of segmented rows, the 8-bit limits and the draw order.
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/world/buildings/building_row.h"
#include "game/world/buildings/tests/buildings_world.h"
#include "game/world/network/node_item.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

// A copy, because the tests draw the row again into the same item and then compare with what it
// held before.
std::vector<uint32_t> list_of(const array_dyn_t<uint32_t>& list)
{
    return std::vector<uint32_t>(list.data, list.data + list.count);
}

// The world data: 0 an ordinary 10 m model of 2 looks, 1 an ordinary 6 m model of 3
// looks, 2 a one-layer 8 m model, 3 a segmented model (start and end 10 m, centre 5 m),
// 300 an ordinary 7 m model. Schemes: 0 {0, 1}, 1 {2}, 2 {3}, 3 {0}, 4 {0, 300}, 5 empty.
class building_row : public buildings_world {
protected:
    void SetUp() override
    {
        buildings_world::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // asked for here before the world is used.
        if (HasFatalFailure()) return;
        // 301 slots make index 300 valid in the world's list although it does not fit the one byte
        // an entry has for the model.
        set_model_count(301);
        building_shape_t six;
        six.length = 6;
        six.looks = 3;
        building_shape_t one;
        one.length = 8;
        one.one_layer = true;
        building_shape_t segmented;
        segmented.segmented = true;
        building_shape_t seven;
        seven.length = 7;
        set_building(0, building_shape_t{});
        set_building(1, six);
        set_building(2, one);
        set_building(3, segmented);
        set_building(300, seven);
        set_schemes({{0, 1}, {2}, {3}, {0}, {0, 300}, {}});
    }

    // The widths of the row's buildings, start and end pieces where the row has them.
    float total_width(const buildings_item_u& item)
    {
        // Works out the widths separately from the segment code, so that the tests can check that
        // stretch times this sum is the edge length.
        const buildings_ends_t ends = buildings_row_ends(item, buildings_scheme_is_segmented(item, *data()));
        float total = 0;
        for (uint32_t i = 0; i < item.buildings.count; ++i) {
            const building_model_t& model = record(item.buildings[i] & 0xFF);
            const bool piece_end = (i == 0 && ends.start) || (i + 1 == item.buildings.count && ends.end);
            total += model.kind6 && !piece_end ? model.centre_length : model.real1;
        }
        return total;
    }
};

TEST_F(building_row, the_same_seed_and_length_give_the_same_row_twice_and_after_a_save_and_load)
{
    const struct {
        uint32_t scheme;
        float length;
    } cases[] = {{0, 57.3f}, {0, 3.0f}, {1, 40.0f}, {2, 42.0f}, {3, 26.0f}, {4, 80.0f}, {0, 0.0f}};
    // The 3.0 m edge can hold a 6 m building, whose overshoot of 3 m is within 0.65 x 6 = 3.9, but
    // not a 10 m one, whose overshoot of 7 m is over 6.5. The last case has no length and must
    // stay empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " length " << c.length);
        buildings_item_u* item = row(vec3_t(0, 0, 0), vec3_t(c.length, 0, 0), c.scheme);
        // Sets the exact length in place of the one measured along the curve, so the expected
        // stretch follows from the table.
        item->length = c.length;
        buildings_generate_row(item, data());
        const std::vector<uint32_t> buildings = list_of(item->buildings), variants = list_of(item->variants);
        const float stretch = item->stretch;
        // The second draw goes into lists that are already filled, so it also shows that a draw
        // replaces the old row and does not add to it.
        buildings_generate_row(item, data());
        EXPECT_EQ(list_of(item->buildings), buildings);
        EXPECT_EQ(list_of(item->variants), variants);
        EXPECT_EQ(item->stretch, stretch);
        if (c.length == 0.0f) {
            EXPECT_TRUE(buildings.empty());
            EXPECT_EQ(stretch, 1.0f) << "an empty row keeps 1";
        } else {
            ASSERT_FALSE(buildings.empty());
            EXPECT_NEAR(stretch * total_width(*item), c.length, 1e-3f);
        }
        // The save numbering of the map's nodes, as a map save gives it.
        for (unsigned n = 0; n < world->nodes.count; ++n)
            static_cast<node_item_u*>(world->nodes.data[n])->save_index = n;
        memory_file_t out;
        ASSERT_TRUE(item->save(&out));
        memory_file_t in;
        // save writes the 4-byte type code first, while load expects to start after it.
        in.bytes.assign(out.bytes.begin() + 4, out.bytes.end());
        buildings_item_u* back = add_row();
        // A base of 0 makes the saved indices name the same nodes of this world, in line with the
        // numbering given above.
        ASSERT_TRUE(back->load(&in, 0));
        EXPECT_EQ(list_of(back->buildings), buildings);
        EXPECT_EQ(list_of(back->variants), variants);
    }
}

// The rows are made of 10 m buildings, so the limit is an overshoot of 6.5 m. At 26 m the third
// building overshoots by 4 and stays; at 23 m it would overshoot by 7, so two are stretched to
// 1.15. For a single building, 3.6 m gives 6.4 and keeps it, and 3.4 m gives 6.6 and leaves the
// row empty with stretch 1.
TEST_F(building_row, a_building_that_overshoots_by_more_than_065_of_its_width_is_left_out)
{
    const struct {
        float length;
        unsigned count;
        float stretch;
    } cases[] = {{26.0f, 3, 26.0f / 30.0f}, {23.0f, 2, 23.0f / 20.0f}, {3.6f, 1, 0.36f}, {3.4f, 0, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        buildings_item_u* item = add_row();
        item->scheme = 3;
        item->length = c.length;
        buildings_generate_row(item, data());
        EXPECT_EQ(item->buildings.count, c.count);
        EXPECT_FLOAT_EQ(item->stretch, c.stretch);
    }
}

TEST_F(building_row, the_first_building_opens_the_row_unless_it_is_segmented)
{
    // The row to compare with: same length and seed but no first building. A first building that
    // is refused must leave the opening draw equal to this one.
    buildings_item_u* random = add_row();
    random->length = 50;
    random->random_seed = 7;
    buildings_generate_row(random, data());
    const struct {
        uint32_t first;
        bool opens;
    } cases[] = {{1, true}, {3, false}, {999, false}};
    // Model 1 is ordinary and opens the row. Model 3 is segmented and 999 lies outside the list of
    // 301, so both are passed over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        buildings_item_u* item = add_row();
        item->length = 50;
        item->random_seed = 7;
        item->first_building = c.first;
        // Wider than a byte on purpose: only 0xFE may reach the entry, and the ninth bit must not
        // spill into the next layer's byte.
        item->first_look = 0x1FE;
        buildings_generate_row(item, data());
        ASSERT_FALSE(item->buildings.is_empty());
        if (c.opens) {
            EXPECT_EQ(item->buildings[0] & 0xFF, c.first);
            EXPECT_EQ(item->buildings[0] >> 8, 0xFEFEFEu) << "the first look's low 8 bits on every layer";
        } else {
            EXPECT_EQ(item->buildings[0] & 0xFF, random->buildings[0] & 0xFF) << "drawn as without one";
        }
    }
    EXPECT_TRUE(log.contains("building model 999 is not in the world's list"));
}

// Layer j has its look in byte j + 1 of the building entry but its variant in byte j of the
// variant entry. Dropping the accessory layer therefore clears look byte 3 and variant byte 2, and
// a one-layer model keeps look byte 1 and variant byte 0.
TEST_F(building_row, no_acc_leaves_two_layers_and_a_one_layer_scheme_keeps_one)
{
    const struct {
        uint32_t scheme;
        bool no_acc;
        uint32_t look_mask, variant_mask;
    } cases[] = {{0, false, 0xFFFFFF00u, 0x00FFFFFFu},
                 {0, true, 0x00FFFF00u, 0x0000FFFFu},
                 {1, false, 0x0000FF00u, 0x000000FFu},
                 {1, true, 0x0000FF00u, 0x000000FFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " no acc " << c.no_acc);
        buildings_item_u* item = add_row();
        item->scheme = c.scheme;
        item->length = 300;
        item->random_seed = 11;
        item->item_flags = c.no_acc ? BUILDINGS_NO_ACCESSORY : 0;
        buildings_generate_row(item, data());
        ASSERT_EQ(item->variants.count, item->buildings.count);
        uint32_t looks = 0, variants = 0;
        for (uint32_t i = 0; i < item->buildings.count; ++i) {
            // Joining all entries with OR lets one value answer both questions: a bit outside the
            // mask means a forbidden byte was drawn somewhere, and a zero byte inside it means an
            // allowed layer was never varied.
            looks |= item->buildings[i] & 0xFFFFFF00u;
            variants |= item->variants[i];
        }
        // Over 30 buildings every allowed byte is drawn non-zero somewhere.
        EXPECT_EQ(looks & ~c.look_mask, 0u);
        EXPECT_EQ(variants & ~c.variant_mask, 0u);
        for (uint32_t byte = 0; byte < 4; ++byte) {
            if (c.look_mask & (0xFFu << (8 * byte))) {
                EXPECT_NE(looks & (0xFFu << (8 * byte)), 0u) << byte;
            }
            if (c.variant_mask & (0xFFu << (8 * byte))) {
                EXPECT_NE(variants & (0xFFu << (8 * byte)), 0u) << byte;
            }
        }
    }
}

TEST_F(building_row, adjoining_segmented_rows_get_end_pieces_only_at_their_free_ends)
{
    buildings_item_u* first = row(vec3_t(0, 0, 0), vec3_t(32, 0, 0), 2);
    // Takes over the end node of the first row, which is what makes the two rows neighbours.
    buildings_item_u* second = row(vec3_t(32, 0, 0), vec3_t(64, 0, 0), 2, first->get_node(BUILDINGS_END));
    buildings_item_u* other = row(vec3_t(64, 0, 0), vec3_t(96, 0, 0), 0, second->get_node(BUILDINGS_END));
    buildings_item_u* alone = row(vec3_t(0, 0, 100), vec3_t(32, 0, 100), 2);
    // The first row was drawn before the second existed, when its end was still free, so it has to
    // be drawn again now that the neighbours are known.
    for (buildings_item_u* item : {first, second}) buildings_generate_row(item, data());
    // The start and end pieces draw with "/m/day.mat", the centres with "/m/day2.mat".
    const struct {
        buildings_item_u* item;
        bool start, end;
        unsigned count;  // start 10 + centres of 5 + end 10, until 32 is passed
        std::vector<const char*> materials;
        std::vector<uint32_t> vertices;
    } cases[] = {{first, true, false, 6, {"day", "day2"}, {4, 20}},
                 {second, false, true, 6, {"day2", "day"}, {20, 4}},
                 {alone, true, true, 5, {"day", "day2"}, {8, 12}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const buildings_ends_t ends = buildings_row_ends(*c.item, true);
        EXPECT_EQ(ends.start, c.start);
        EXPECT_EQ(ends.end, c.end);
        EXPECT_EQ(c.item->buildings.count, c.count);
        EXPECT_TRUE(c.item->variants.is_empty());
        EXPECT_NEAR(c.item->stretch, 32.0f / 35.0f, 1e-5f);
        c.item->build_segments(false);
        ASSERT_NE(c.item->segment, nullptr);
        ASSERT_EQ(c.item->segment->proto_count, c.materials.size());
        for (uint32_t slot = 0; slot < c.materials.size(); ++slot) {
            EXPECT_EQ(slot_material(c.item->segment, slot), material(c.materials[slot])->item) << slot;
            EXPECT_EQ(c.item->segment->vertex_counts[slot], c.vertices[slot]) << slot;
        }
    }
    // This row touches the second one at its start node and still reports a free start.
    EXPECT_TRUE(buildings_row_ends(*other, false).start) << "a row that is not segmented keeps both";
}

// Scheme 4 lists models 0 and 300. Cut to a byte, 300 would become 44, so it must never be drawn.
// About 50 buildings on 500 m give it ample chance to show up.
TEST_F(building_row, entries_past_255_are_never_chosen_and_unusable_schemes_stay_empty)
{
    buildings_item_u* item = add_row();
    item->scheme = 4;
    item->length = 500;
    buildings_generate_row(item, data());
    ASSERT_GT(item->buildings.count, 40u);
    for (uint32_t entry : item->buildings) EXPECT_EQ(entry & 0xFF, 0u);
    // Scheme 5 exists but is empty; 6 and 1000 lie past the six schemes.
    for (uint32_t scheme : {5u, 6u, 1000u}) {
        SCOPED_TRACE(scheme);
        item->scheme = scheme;
        // The fault is reported once per item, so the bit is cleared and the log emptied. Each
        // scheme then has to produce its own message.
        item->reported = 0;
        log.clear();
        buildings_generate_row(item, data());
        // The item still held the long row of scheme 4 when the loop began, so an unusable scheme
        // must also clear what was there.
        EXPECT_TRUE(item->buildings.is_empty());
        EXPECT_EQ(item->stretch, 1.0f);
        EXPECT_TRUE(log.contains("has no building models to draw"));
    }
}

// Fixed values for one seed pin the order of the draws: taking the same random numbers in another
// order would change the lists even if each draw stayed valid.
TEST_F(building_row, the_draws_run_row_then_looks_by_layer_then_variants_by_layer)
{
    buildings_item_u* item = add_row();
    item->scheme = 0;
    item->length = 30;
    item->random_seed = 5;
    buildings_generate_row(item, data());
    // Models 0, 0, 1, 1 (10 + 10 + 6 + 6 m); looks of layer 0, 1 and 2 in bytes 1 to 3;
    // variants base, top, accessory in bytes 0 to 2.
    EXPECT_EQ(list_of(item->buildings), (std::vector<uint32_t>{0x00010000u, 0x01010100u, 0x00020001u, 0x01020001u}));
    // The second entry, 0x00030202, reads as base 2, top 2 and accessory 3, where accessory 0
    // would mean none.
    EXPECT_EQ(list_of(item->variants), (std::vector<uint32_t>{0x00000302u, 0x00030202u, 0x00010002u, 0x00020200u}));
    EXPECT_NEAR(item->stretch, 30.0f / 32.0f, 1e-5f);
}

}  // namespace
}  // namespace zelvo
