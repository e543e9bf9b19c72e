// The no-weather item: its record written, compared field by field and read back, failing
// reads and node indices; which points it contains, its bounds, class answers, copies and
// editor lines.
#include "game/world/points/no_weather_item.h"

#include "game/world/items/item_factory.h"
#include "points_fixture.h"

namespace zelvo {
namespace {

using no_weather_item = points_test;

TEST_F(no_weather_item, records_hold_the_rectangle_and_the_node_and_read_back_the_same)
{
    // Takes world index 0, so that the item's node has index 1 and the index in the record cannot
    // be mistaken for a plain zero.
    add_node(vec3_t(0, 0, 0));
    node_item_u* at = add_node(vec3_t(1, 2, 3));
    kdop_item_u* made = item_create(ITEM_TYPE_NO_WEATHER);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_descriptor(), &no_weather_item_u::unit_descriptor);
    // The factory's item was not added to the world, so the test has to get rid of it itself.
    unit_base_t::discard(made);

    no_weather_item_u* item = add_point_item<no_weather_item_u>();
    EXPECT_EQ(item->width, 100.0f);
    EXPECT_EQ(item->depth, 100.0f);
    item->width = 40;
    // A negative size is kept with its sign: it is written as -20 and comes back the same, with no
    // clamping.
    item->depth = -20;
    item->item_flags = 0x55;
    item->set_nodes(at, nullptr);
    EXPECT_EQ(at->forward_edge.get_raw(), item);
    EXPECT_TRUE(at->node_flags & NODE_FLAG_START);
    const std::vector<uint8_t> bytes = save(item);
    ASSERT_EQ(bytes.size(), POINT_FIELDS + NO_WEATHER_RECORD_BYTES);
    EXPECT_EQ(record_u32(bytes, 0), uint32_t(ITEM_TYPE_NO_WEATHER));
    EXPECT_EQ(record_f32(bytes, POINT_FIELDS + 0), 40.0f);
    EXPECT_EQ(record_f32(bytes, POINT_FIELDS + 4), -20.0f);
    EXPECT_EQ(record_u32(bytes, POINT_FIELDS + 8), 1u);

    no_weather_item_u* loaded = add_point_item<no_weather_item_u>();
    ASSERT_TRUE(load(loaded, bytes));
    EXPECT_EQ(loaded->node.get(), at);
    EXPECT_EQ(loaded->item_flags, 0x55u);
    EXPECT_EQ(save(loaded), bytes);

    // Reads failing in each field: false, the fields from the failed one on empty.
    const struct {
        // The own fields are width at 0, depth at 4 and the node index at 8, 12 bytes in all. A
        // cut at 4 leaves the width whole, and one at 11 loses the last byte of the index. A field
        // that could not be read ends up as 0 and not as the 100 of a new item.
        size_t cut;  // bytes of the own fields kept
        float width, depth;
    } cases[] = {{0, 0, 0}, {3, 0, 0}, {4, 40, 0}, {8, 40, -20}, {11, 40, -20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        no_weather_item_u* cut = add_point_item<no_weather_item_u>();
        EXPECT_FALSE(load(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + POINT_FIELDS + c.cut)));
        EXPECT_EQ(cut->width, c.width);
        EXPECT_EQ(cut->depth, c.depth);
        EXPECT_EQ(cut->node.get(), nullptr);
    }

    // Node indices: none, an empty slot made alive, past the node array refused by name.
    add_empty_node_slots(1);
    std::vector<uint8_t> record = bytes;
    const struct {
        int32_t index;
        bool ok;
        bool has_node;
    } indices[] = {{-1, true, false}, {2, true, true}, {3, false, false}, {0x7FFFFFFF, false, false}};
    for (const auto& c : indices) {
        SCOPED_TRACE(c.index);
        log.clear();
        record_put_u32(&record, POINT_FIELDS + 8, uint32_t(c.index));
        no_weather_item_u* placed = add_point_item<no_weather_item_u>();
        EXPECT_EQ(load(placed, record), c.ok);
        EXPECT_EQ(placed->node.get() != nullptr, c.has_node);
        if (c.has_node) {
            EXPECT_EQ(placed->node.get(), node_at(2));
        }
        if (!c.ok) {
            EXPECT_TRUE(log.contains("node index " + std::to_string(c.index))) << "the error names the index";
        }
    }
    // The slot was filled in place and the refused indices added nothing, so the array is as long
    // as before.
    EXPECT_EQ(world->nodes.count, 3u);
}

TEST_F(no_weather_item, it_contains_the_points_of_its_rectangle_at_any_height)
{
    no_weather_item_u* item = add_point_item<no_weather_item_u>();
    EXPECT_FALSE(item->contains(vec3_t(0, 0, 0))) << "no node, no rectangle";
    // The node is the centre of the rectangle. With 40 by 20 around (10, 5, 20) it runs from -10
    // to 30 in x and from 10 to 30 in z.
    item->set_node(0, add_node(vec3_t(10, 5, 20)));
    const struct {
        float width, depth;
        vec3_t point;
        bool inside;
    } cases[] = {
        {40, 20, {10, 5, 20}, true},      {40, 20, {30, 5, 30}, true},    {40, 20, {-10, 5, 10}, true},
        {40, 20, {30.01f, 5, 20}, false}, {40, 20, {10, 5, 9.99f}, false}, {40, 20, {10, 55, 20}, true},
        {40, 20, {10, -1000, 29}, true},  {0, 20, {10, 5, 25}, true},      {0, 20, {10.01f, 5, 25}, false},
        {-40, 20, {10, 5, 20}, false},    {40, -20, {10, 5, 20}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.depth << " at " << c.point.x << ", " << c.point.y
                                        << ", " << c.point.z);
        item->width = c.width;
        item->depth = c.depth;
        EXPECT_EQ(item->contains(c.point), c.inside);
    }
}

TEST_F(no_weather_item, bounds_class_answers_copies_and_editor_lines)
{
    no_weather_item_u* item = add_point_item<no_weather_item_u>();
    item->width = -40;
    item->depth = 20;
    item->set_node(0, add_node(vec3_t(100, 5, 200)));
    item->refresh();
    // Half of each size around (100, 200) gives x 80 to 120 and z 190 to 210, and the height
    // reaches 100 either way from y = 5. The diagonal axes are (x + z) / 2 and (x - z) / 2; the
    // lowest difference pairs the smallest x with the largest z, (80 - 210) / 2 = -65.
    const float lo[5] = {80, -95, 190, (80 + 190) / 2.0f, (80 - 210) / 2.0f};
    const float hi[5] = {120, 105, 210, (120 + 210) / 2.0f, (120 - 190) / 2.0f};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_FLOAT_EQ(item->bounds.min[axis], lo[axis]) << "negative sizes still order the bounds";
        EXPECT_FLOAT_EQ(item->bounds.max[axis], hi[axis]);
    }

    // Set to a value other than the answer expected below, which shows that the stored class is
    // not used.
    item->lod_class = 4;
    EXPECT_EQ(item->get_lod_class(), 1u) << "whatever the distance type";
    EXPECT_EQ(item->get_tree_index(), 1);
    EXPECT_EQ(item->get_node_count(), 1u);
    EXPECT_STREQ(item->get_type_name(), "No weather");
    no_weather_item_u* copy = add_point_item<no_weather_item_u>();
    item->item_flags = 6;
    copy->copy_properties(item);
    EXPECT_EQ(copy->width, -40.0f);
    EXPECT_EQ(copy->depth, 20.0f);
    EXPECT_EQ(copy->item_flags, 6u);
    EXPECT_EQ(copy->node.get(), nullptr) << "the node is not copied";

    // Made positive again so that the corners are drawn in the order listed below, beginning at
    // the smallest x and z.
    item->width = 40;
    item->draw_debug();
    const std::vector<drawn_line_t> drawn = lines();
    ASSERT_EQ(drawn.size(), 4u);
    const vec3_t corners[4] = {{80, 5, 190}, {120, 5, 190}, {120, 5, 210}, {80, 5, 210}};
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].colour, NO_WEATHER_LINE_COLOUR);
        ASSERT_EQ(drawn[i].points.size(), 2u);
        EXPECT_TRUE(near(drawn[i].points[0], corners[i]));
        EXPECT_TRUE(near(drawn[i].points[1], corners[(i + 1) % 4]));
    }
}

}  // namespace
}  // namespace zelvo
