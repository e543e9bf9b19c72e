// The city item: its record written, compared field by field and read back, failing
// reads, tokens that name no city, node indices; the copy of its properties, its bounds and
// its editor lines.
#include "game/world/points/city_item.h"

#include "points_fixture.h"
#include "zxcore/text/name_token.h"

namespace zelvo {
namespace {

// Adds named units to the points fixture, so that a city item has something its token can resolve
// to. The units are recorded as they are made and discarded before the base fixture's own
// teardown.
class city_item : public points_test {
protected:
    unit_t* named(const char* name)
    {
        unit_t* unit = static_cast<unit_t*>(unit_t::create_instance(system));
        EXPECT_TRUE(unit->set_name(string(name)));
        units.push_back(unit);
        return unit;
    }
    void TearDown() override
    {
        for (unit_t* unit : units) unit_base_t::discard(unit);
        points_test::TearDown();
    }
    std::vector<unit_t*> units;
};

// Fails the test when the text cannot become a token. Callers pass the name without its "city."
// prefix, since that is what the record holds.
uint64_t token_of(const char* text)
{
    uint64_t token = 0;
    EXPECT_TRUE(string_to_token(&token, string(text)));
    return token;
}

TEST_F(city_item, records_hold_the_token_the_rectangle_and_the_node_and_read_back_the_same)
{
    unit_t* alpha = named("city.alpha");
    // Takes index 0, so the node under test has index 1 and the record's expected 1 cannot be
    // confused with a zeroed field.
    add_node(vec3_t(0, 0, 0));
    node_item_u* at = add_node(vec3_t(1, 2, 3));
    const struct {
        const char* what;
        unit_t* city;
        uint64_t token;
    } cases[] = {{"no city", nullptr, 0}, {"city.alpha", alpha, token_of("alpha")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        city_item_u* city = add_point_item<city_item_u>();
        city->city.set(c.city);
        city->width = 40;
        city->depth = 20;
        city->item_flags = 0x55;
        city->set_nodes(at, nullptr);
        const std::vector<uint8_t> bytes = save(city);
        ASSERT_EQ(bytes.size(), POINT_FIELDS + CITY_RECORD_BYTES);
        EXPECT_EQ(record_u32(bytes, 0), uint32_t(ITEM_TYPE_CITY));
        EXPECT_EQ(record_u64(bytes, POINT_FIELDS + 0), c.token);
        EXPECT_EQ(record_f32(bytes, POINT_FIELDS + 8), 40.0f);
        EXPECT_EQ(record_f32(bytes, POINT_FIELDS + 12), 20.0f);
        EXPECT_EQ(record_u32(bytes, POINT_FIELDS + 16), 1u);

        city_item_u* loaded = add_point_item<city_item_u>();
        ASSERT_TRUE(load(loaded, bytes));
        EXPECT_EQ(loaded->city.get(), c.city);
        EXPECT_EQ(loaded->node.get(), at);
        EXPECT_EQ(loaded->item_flags, 0x55u);
        // Saving the loaded item again compares the whole record, including the common bytes that
        // are not checked one by one.
        EXPECT_EQ(save(loaded), bytes);
    }
    // The effect of set_nodes on the node itself: its forward edge is a city item and it carries
    // the start flag.
    EXPECT_EQ(at->forward_edge.get_raw()->get_type(), uint32_t(ITEM_TYPE_CITY));
    EXPECT_TRUE(at->node_flags & NODE_FLAG_START);
}

TEST_F(city_item, a_read_failing_in_any_field_answers_false_and_leaves_that_field_empty)
{
    unit_t* alpha = named("city.alpha");
    node_item_u* at = add_node(vec3_t(1, 2, 3));
    city_item_u* city = add_point_item<city_item_u>();
    city->city.set(alpha);
    city->set_nodes(at, nullptr);
    const std::vector<uint8_t> whole = save(city);
    // The own fields are the token (8 bytes), width (4), depth (4) and node index (4). A cut of 10
    // keeps the token and half of the width, so the city is there and the width is 0; a cut of 19
    // lacks only the index's last byte. The 100s are a new city's default sizes, as the test sets
    // none. A failed field must therefore read 0 and not keep that default.
    const struct {
        size_t cut;  // bytes of the own fields kept
        bool has_city;
        float width;
        float depth;
    } cases[] = {{0, false, 0, 0}, {4, false, 0, 0}, {8, true, 0, 0}, {10, true, 0, 0},
                 {12, true, 100, 0}, {16, true, 100, 100}, {19, true, 100, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + POINT_FIELDS + c.cut);
        city_item_u* loaded = add_point_item<city_item_u>();
        EXPECT_FALSE(load(loaded, bytes));
        EXPECT_EQ(loaded->city.get() != nullptr, c.has_city);
        EXPECT_EQ(loaded->width, c.width);
        EXPECT_EQ(loaded->depth, c.depth);
        EXPECT_EQ(loaded->node.get(), nullptr);
    }
    std::vector<uint8_t> common(whole.begin(), whole.begin() + 20);
    EXPECT_FALSE(load(add_point_item<city_item_u>(), common)) << "inside the common part";
}

TEST_F(city_item, a_token_naming_no_city_loads_without_one)
{
    named("city.alpha");
    named("road.beta");
    add_node(vec3_t(0, 0, 0));
    city_item_u* city = add_point_item<city_item_u>();
    std::vector<uint8_t> bytes = save(city);
    // "beta" belongs to a unit, but to road.beta, and "gamma" to none. Neither may resolve to a
    // city, and neither may fail the load.
    for (const char* name : {"beta", "gamma"}) {
        SCOPED_TRACE(name);
        const uint64_t token = token_of(name);
        // The 64-bit token is patched in two halves, the low one first, as the record is
        // little-endian.
        record_put_u32(&bytes, POINT_FIELDS, uint32_t(token));
        record_put_u32(&bytes, POINT_FIELDS + 4, uint32_t(token >> 32));
        city_item_u* loaded = add_point_item<city_item_u>();
        EXPECT_TRUE(load(loaded, bytes));
        EXPECT_EQ(loaded->city.get(), nullptr);
    }
}

TEST_F(city_item, node_indices_resolve_in_the_world_or_make_the_node_there)
{
    add_node(vec3_t(0, 0, 0));
    node_item_u* second = add_node(vec3_t(5, 0, 0));
    // The world now has four slots: 0 and 1 hold nodes, 2 and 3 are empty.
    add_empty_node_slots(2);
    city_item_u* city = add_point_item<city_item_u>();
    std::vector<uint8_t> bytes = save(city);
    // The slot is index plus base: 0 + 1 finds node 1, 0 + 2 makes a node in empty slot 2, and 1 +
    // 3 gives 4, one past the last slot. The -1 must stay "none" even with base 3, where plain
    // adding would give slot 2. 0x7FFFFFFF + 3 does not fit a signed 32-bit number, so the range
    // test must hold up there too.
    const struct {
        const char* what;
        int32_t index;
        uint32_t base;
        bool ok;
        int slot;  // the node slot the city holds; -1 none
    } cases[] = {
        {"a live node", 1, 0, true, 1},  {"offset by the base", 0, 1, true, 1}, {"an empty slot", 0, 2, true, 2},
        {"-1", -1, 3, true, -1},        {"past the end", 1, 3, false, -1},      {"far past the end", 0x7FFFFFFF, 3, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so an error found below comes from this load.
        log.clear();
        record_put_u32(&bytes, POINT_FIELDS + 16, uint32_t(c.index));
        city_item_u* loaded = add_point_item<city_item_u>();
        EXPECT_EQ(load(loaded, bytes, c.base), c.ok);
        if (c.slot < 0) {
            EXPECT_EQ(loaded->node.get(), nullptr);
        } else {
            ASSERT_NE(node_at(c.slot), nullptr);
            EXPECT_EQ(loaded->node.get(), node_at(c.slot));
        }
        if (!c.ok) {
            // The message carries the index as stored, before the base is added: 1 for the case
            // that ends at slot 4.
            EXPECT_TRUE(log.contains("node index " + std::to_string(c.index))) << "the error names the index";
        }
    }
    EXPECT_EQ(node_at(1), second);
    EXPECT_EQ(world->nodes.count, 4u) << "no slot is added";

    // A slot holding a dead node counts like an empty one: loading index 1 puts a new node there,
    // and the item refers to that one.
    node_item_u* dead = node_at(1);
    dead->destroy();
    record_put_u32(&bytes, POINT_FIELDS + 16, 1);
    city_item_u* loaded = add_point_item<city_item_u>();
    EXPECT_TRUE(load(loaded, bytes));
    EXPECT_NE(node_at(1), dead);
    EXPECT_EQ(loaded->node.get(), node_at(1)) << "a dead node is replaced";
}

TEST_F(city_item, copying_takes_the_city_rectangle_and_flags_even_when_the_source_has_no_city)
{
    city_item_u* source = add_point_item<city_item_u>();
    source->width = 7;
    source->depth = 9;
    source->item_flags = 3;
    city_item_u* target = add_point_item<city_item_u>();
    // The target starts with a city, so the null expected below shows that copying clears it and
    // does not skip an empty source.
    target->city.set(named("city.alpha"));
    target->copy_properties(source);
    EXPECT_EQ(target->city.get(), nullptr);
    EXPECT_EQ(target->width, 7.0f);
    EXPECT_EQ(target->depth, 9.0f);
    EXPECT_EQ(target->item_flags, 3u);
    EXPECT_EQ(target->get_lod_class(), 3u);
    // Set to another value to show that get_lod_class does not follow the field.
    target->lod_class = 1;
    EXPECT_EQ(target->get_lod_class(), 3u) << "whatever the distance type";
    EXPECT_EQ(target->get_tree_index(), 1);
    EXPECT_STREQ(target->get_type_name(), "city");
}

TEST_F(city_item, bounds_and_editor_lines_follow_the_rectangle_around_the_node)
{
    city_item_u* city = add_point_item<city_item_u>();
    city->width = 40;
    city->depth = 20;
    // Index 5 is deliberate: the item has one node, and the index must not matter.
    city->set_node(5, add_node(vec3_t(100, 5, 200)));
    city->refresh();
    // Width 40 around x 100 gives 80 to 120, depth 20 around z 200 gives 190 to 210, and the
    // height reaches 100 each way from 5. The last two axes are (x + z) / 2 and (x - z) / 2; the
    // lowest difference pairs the smallest x with the largest z, (80 - 210) / 2 = -65.
    const float lo[5] = {80, -95, 190, (80 + 190) / 2.0f, (80 - 210) / 2.0f};
    const float hi[5] = {120, 105, 210, (120 + 210) / 2.0f, (120 - 190) / 2.0f};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_FLOAT_EQ(city->bounds.min[axis], lo[axis]);
        EXPECT_FLOAT_EQ(city->bounds.max[axis], hi[axis]);
    }

    city->draw_debug();
    const std::vector<drawn_line_t> drawn = lines();
    ASSERT_EQ(drawn.size(), 4u);
    // The rectangle's corners in order, at the node's height of 5.
    const vec3_t corners[4] = {{80, 5, 190}, {120, 5, 190}, {120, 5, 210}, {80, 5, 210}};
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].colour, 0xFF2020FFu);
        ASSERT_EQ(drawn[i].points.size(), 2u);
        EXPECT_TRUE(near(drawn[i].points[0], corners[i]));
        // The remainder joins the fourth line back to the first corner, closing the outline.
        EXPECT_TRUE(near(drawn[i].points[1], corners[(i + 1) % 4]));
    }
}

}  // namespace
}  // namespace zelvo
