// The roadside models along a road's sides, and its automatic speed and random signs.
#include <cmath>
#include <vector>

#include "game/world/network/node_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/roadside_signs.h"
#include "game/world/roads/tests/road_world.h"

namespace zelvo {
namespace {

// Loads the world data before each test, because the expected side offsets rest on its road looks
// and the random signs on its list 5, 6, 7.
class roadside_signs : public road_world {
protected:
    void SetUp() override
    {
        road_world::SetUp();
        load_world_data();
    }
};

std::vector<roadside_sign_t> side_models_of(const road_item_u& road)
{
    // The result is copied into a std::vector, so it outlives the local array and later changes to
    // the road do not touch it. That lets a test hold several draws and compare them.
    array_dyn_t<roadside_sign_t> signs;
    road_side_models(road, &signs);
    return std::vector<roadside_sign_t>(signs.data, signs.data + signs.count);
}

std::vector<roadside_sign_t> auto_signs_of(const road_item_u& road)
{
    array_dyn_t<roadside_sign_t> signs;
    road_auto_signs(road, &signs);
    return std::vector<roadside_sign_t>(signs.data, signs.data + signs.count);
}

// The signs' distances from node 0, in metres, in their order.
std::vector<float> distances_of(const std::vector<roadside_sign_t>& signs, float length)
{
    // A sign's position is a fraction of the road's length, so 0.3 on a 200 m road is 60 m.
    std::vector<float> distances;
    for (const roadside_sign_t& sign : signs) distances.push_back(sign.position * length);
    return distances;
}

void expect_distances(const std::vector<roadside_sign_t>& signs, const std::vector<float>& expected, float length)
{
    const std::vector<float> actual = distances_of(signs, length);
    // A failed ASSERT leaves this helper but not the test that called it. A caller that goes on to
    // index the signs has to check their count itself.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "model " << i;
}

// The order of the expected distances matters: the walk goes from the middle towards node 0 first,
// then from the middle towards node 1. At 40 m on 200 m that is 100, 60, 20, then 140, 180. A
// shifted walk starts half a step from the middle, giving 80, 40, then 120, 160; the next steps, 0
// and 200, are the road's ends and get no model. At 300 m shifted, the first steps fall at -50 and
// 250, so nothing is placed.
TEST_F(roadside_signs, models_walk_out_from_the_middle_of_their_side)
{
    road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(200, 0, 0));
    ASSERT_NEAR(road->length, 200.0f, 1e-3f);
    // The measured length is near 200 but may be off by rounding. The exact value decides whether
    // a model at 0 or 200 m counts as outside.
    road->length = 200.0f;
    const struct {
        const char* what;
        int16_t distance_cm;
        bool is_shifted;
        std::vector<float> expected;
    } cases[] = {
        {"every 40 m", 4000, false, {100, 60, 20, 140, 180}},
        {"every 40 m, shifted", 4000, true, {80, 40, 120, 160}},
        {"every 300 m", 30000, false, {100}},
        {"every 300 m, shifted", 30000, true, {}},
        {"a distance below 10 cm counts as 1 m", 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        road->sides[0].model = 12;
        road->sides[0].model_distance = c.distance_cm;
        road->sides[0].model_offset = 250;
        road->sides[0].height_offset = 30;
        road->item_flags = c.is_shifted ? ROAD_RIGHT_SHIFT_MODELS : 0;
        const std::vector<roadside_sign_t> signs = side_models_of(*road);
        if (c.distance_cm < 10) {
            // From the middle down to 1 m there are 100 models, and from 101 to 199 m another 99.
            EXPECT_EQ(signs.size(), 199u) << "1 m apart, strictly inside the road";
            continue;
        }
        expect_distances(signs, c.expected, 200.0f);
        for (const roadside_sign_t& sign : signs) {
            EXPECT_EQ(sign.model_index, 12u);
            // The side's offsets are in centimetres and the sign's in metres: 250 becomes 2.5 and
            // 30 becomes 0.3.
            EXPECT_FLOAT_EQ(sign.side_offset, 2.5f);
            EXPECT_FLOAT_EQ(sign.height, 0.3f);
            EXPECT_EQ(sign.look, 0u);
        }
    }
}

// The right side's 300 m spacing leaves one model in the middle, at 100 m. The left side's 80 m
// spacing is shifted by half a step, 40 m, which gives 60 and 140 m. The shift flag set here
// belongs to the left side and must not move the right model.
TEST_F(roadside_signs, left_models_stand_left_at_the_left_height_after_the_right_ones)
{
    road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(200, 0, 0));
    road->length = 200.0f;
    road->sides[0].model = 3;
    road->sides[0].model_distance = 30000;
    road->sides[0].height_offset = 10;
    road->sides[1].model = 4;
    road->sides[1].model_distance = 8000;
    road->sides[1].model_offset = 150;
    road->sides[1].height_offset = -60;
    road->item_flags = ROAD_LEFT_SHIFT_MODELS;
    const std::vector<roadside_sign_t> signs = side_models_of(*road);
    expect_distances(signs, {100, 60, 140}, 200.0f);
    // Repeated after expect_distances(), whose own size check cannot stop this test before the
    // indexing below.
    ASSERT_EQ(signs.size(), 3u);
    EXPECT_EQ(signs[0].model_index, 3u);
    EXPECT_FLOAT_EQ(signs[0].side_offset, 0.0f);
    EXPECT_FLOAT_EQ(signs[0].height, 0.1f) << "an offset of 0 points right";
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(signs[i].model_index, 4u);
        EXPECT_FLOAT_EQ(signs[i].side_offset, -1.5f);
        EXPECT_FLOAT_EQ(signs[i].height, -0.6f);
    }

    // The height follows the side the model ends up on, not the side that lists it: the right
    // side's model now takes the left side's -60 cm.
    road->sides[0].model_offset = -200;  // pointing across the road, to the left
    EXPECT_FLOAT_EQ(side_models_of(*road)[0].height, -0.6f);
}

TEST_F(roadside_signs, a_road_without_models_or_length_places_none)
{
    road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(200, 0, 0));
    EXPECT_TRUE(side_models_of(*road).empty());
    // With a model set, the empty results below come from the length alone.
    road->sides[0].model = 1;
    road->length = 0.0f;
    EXPECT_TRUE(side_models_of(*road).empty());
    road->length = -5.0f;
    EXPECT_TRUE(side_models_of(*road).empty());
}

TEST_F(roadside_signs, a_walk_longer_than_the_limit_is_cut_and_reported)
{
    road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(200, 0, 0));
    // At 1 m spacing each half of this road would hold about five million models. The walk towards
    // each node is cut at ROAD_MAX_SIDE_MODELS and reports its own error, hence twice the limit
    // and two messages.
    road->length = 1.0e7f;  // a damaged record's length
    road->sides[0].model = 1;
    road->sides[0].model_distance = 100;
    EXPECT_EQ(side_models_of(*road).size(), 2 * ROAD_MAX_SIDE_MODELS);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_TRUE(log.contains("roadside models on one walk"));
}

TEST_F(roadside_signs, a_road_into_or_out_of_a_city_gets_a_speed_sign_at_each_end)
{
    // Half width, median half width and a further 1.8 m: the signs stand 5.8 m from the middle of
    // the road. Both looks have the same widths, so one value serves both road types.
    const float s = 3.5f + 0.5f + 1.8f;
    // Turning a road from into to out of a city swaps its start and end looks and changes nothing
    // else. The road name index 0 selects model 41 and its own looks, while 1, 255 and an index
    // past the list all give model 40.
    const struct {
        const char* what;
        bool start_inside, end_inside;
        uint32_t road_type;      // look 0: 2 lanes, look 1: 1 lane
        uint8_t road_name;       // 0 "Coast road", 1 "main street", 255 none, 9 past the list
        uint32_t model, start_look, end_look;
    } cases[] = {
        {"into a city, 2 lanes", false, true, 0, 1, 40, 2, 1},
        {"out of a city, 2 lanes", true, false, 0, 1, 40, 1, 2},
        {"into a city, 1 lane", false, true, 1, 255, 40, 1, 0},
        {"out of a city, 1 lane", true, false, 1, 255, 40, 0, 1},
        {"a C road into a city, 2 lanes", false, true, 0, 0, 41, 0, 2},
        {"a C road out of a city, 2 lanes", true, false, 0, 0, 41, 2, 0},
        {"a C road into a city, 1 lane", false, true, 1, 0, 41, 2, 1},
        {"a C road out of a city, 1 lane", true, false, 1, 0, 41, 1, 2},
        {"a name index past the list", false, true, 0, 9, 40, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new road with new nodes for each case, since the city flags are or-ed in and would
        // otherwise carry over to the next one.
        road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0));
        road->road_type = c.road_type;
        road->sides[0].height_offset = 20;
        road->sides[1].height_offset = -10;
        road->get_node(0)->node_flags |= c.start_inside ? NODE_FLAG_IN_CITY : 0;
        road->get_node(1)->node_flags |= c.end_inside ? NODE_FLAG_IN_CITY : 0;
        road->get_node(0)->road_name_index = c.road_name;
        const std::vector<roadside_sign_t> signs = auto_signs_of(*road);
        ASSERT_EQ(signs.size(), 2u);
        EXPECT_EQ(signs[0].model_index, c.model);
        EXPECT_EQ(signs[0].position, 0.0f);
        // The sign at node 0 stands on the left and takes the left height, -10 cm; the sign at
        // node 1 stands on the right and takes the right height, 20 cm.
        EXPECT_FLOAT_EQ(signs[0].side_offset, -s);
        EXPECT_FLOAT_EQ(signs[0].height, -0.1f);
        EXPECT_EQ(signs[0].look, c.start_look);
        EXPECT_EQ(signs[1].model_index, c.model);
        EXPECT_EQ(signs[1].position, 1.0f);
        EXPECT_FLOAT_EQ(signs[1].side_offset, s);
        EXPECT_FLOAT_EQ(signs[1].height, 0.2f);
        EXPECT_EQ(signs[1].look, c.end_look);
    }
}

TEST_F(roadside_signs, speed_signs_need_exactly_one_end_in_a_city_and_no_tunnel)
{
    // From the third case on, one end is in a city, so the road would get its two signs but for
    // the single thing the case changes. Railing 18 marks a tunnel on whichever side has it, and
    // road type 2 is the first past the two looks, 0 and 1.
    const struct {
        const char* what;
        bool start_inside, end_inside;
        uint32_t flags;
        uint16_t right_railing, left_railing;
        uint32_t road_type;
    } cases[] = {
        {"both inside", true, true, 0, 0xFFFF, 0xFFFF, 0},
        {"neither inside", false, false, 0, 0xFFFF, 0xFFFF, 0},
        {"no speed signs", true, false, ROAD_NO_SPEED_SIGNS, 0xFFFF, 0xFFFF, 0},
        {"a tunnel on the right", true, false, 0, 18, 0xFFFF, 0},
        {"a tunnel on the left", true, false, 0, 0xFFFF, 18, 0},
        {"a road type past the looks", true, false, 0, 0xFFFF, 0xFFFF, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0));
        road->item_flags = c.flags;
        road->sides[0].railing = c.right_railing;
        road->sides[1].railing = c.left_railing;
        road->road_type = c.road_type;
        road->get_node(0)->node_flags |= c.start_inside ? NODE_FLAG_IN_CITY : 0;
        road->get_node(1)->node_flags |= c.end_inside ? NODE_FLAG_IN_CITY : 0;
        EXPECT_TRUE(auto_signs_of(*road).empty());
    }
}

TEST_F(roadside_signs, a_city_road_draws_the_same_random_signs_on_every_build)
{
    const float s = 3.5f + 0.5f + 1.8f;
    std::vector<std::vector<roadside_sign_t>> draws;
    for (int i = 0; i < 3; ++i) {
        road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0));
        road->item_flags = ROAD_CITY;
        road->sides[0].height_offset = 20;
        road->sides[1].height_offset = -10;
        // add_road() gives each road its own save index, so it is overwritten here: the first two
        // roads share 40 and the third has 41. All else about the three is equal, which leaves the
        // save index as the cause of a different draw.
        road->save_index = i == 2 ? 41 : 40;
        draws.push_back(auto_signs_of(*road));
    }
    const std::vector<roadside_sign_t>& first = draws[0];
    // The draw gives 3 to 5 signs. Neither node is in a city, so no speed signs of model 40 or 41
    // are mixed in with them.
    ASSERT_GE(first.size(), 3u);
    ASSERT_LE(first.size(), 5u);
    for (const roadside_sign_t& sign : first) {
        EXPECT_TRUE(sign.model_index >= 5 && sign.model_index <= 7) << sign.model_index;
        EXPECT_GE(sign.position, 0.0f);
        EXPECT_LT(sign.position, 1.0f);
        const bool is_right = sign.side_offset > 0;
        EXPECT_GE(std::fabs(sign.side_offset), s);
        // A sign stands up to 2 m beyond the speed signs' distance, so from 5.8 to just under 7.8
        // m on either side.
        EXPECT_LT(std::fabs(sign.side_offset), s + 2.0f);
        EXPECT_FLOAT_EQ(sign.height, is_right ? 0.2f : -0.1f);
        EXPECT_EQ(sign.look, 0u);
    }
    // Compares floats exactly, because a repeated draw must give identical values and not just
    // close ones. Height and look are left out: the checks above show that height follows from the
    // side and look is 0.
    auto same = [](const std::vector<roadside_sign_t>& a, const std::vector<roadside_sign_t>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].model_index != b[i].model_index || a[i].position != b[i].position ||
                a[i].side_offset != b[i].side_offset)
                return false;
        return true;
    };
    EXPECT_TRUE(same(first, draws[1])) << "the same save index";
    EXPECT_FALSE(same(first, draws[2])) << "another save index";
}

TEST_F(roadside_signs, sidewalks_and_options_keep_random_signs_off)
{
    // The sidewalk sizes are two-bit fields, the left in bits 8 and 9, the right in bits 10 and
    // 11, and the value 3 in either keeps the signs off. 0x300 sets the left field to 3 and 0xC00
    // the right; 0x600 gives left 2 and right 1, which leaves the signs on. Sidewalk 7 or 10 on
    // one side is enough to keep them off, while 0 and 9 do not.
    const struct {
        const char* what;
        uint32_t flags;
        uint16_t right_sidewalk, left_sidewalk;
        bool has_signs;
    } cases[] = {
        {"a city road", ROAD_CITY, 0xFFFF, 0xFFFF, true},
        {"a plain road", 0, 0xFFFF, 0xFFFF, false},
        {"no random sign", ROAD_CITY | ROAD_NO_RANDOM_SIGN, 0xFFFF, 0xFFFF, false},
        {"no left sidewalk size", ROAD_CITY | 0x300, 0xFFFF, 0xFFFF, false},
        {"no right sidewalk size", ROAD_CITY | 0xC00, 0xFFFF, 0xFFFF, false},
        {"other sidewalk sizes", ROAD_CITY | 0x600, 0xFFFF, 0xFFFF, true},
        {"sidewalk 7", ROAD_CITY, 7, 0xFFFF, false},
        {"sidewalk 10", ROAD_CITY, 0xFFFF, 10, false},
        {"sidewalks 0 and 9", ROAD_CITY, 0, 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0));
        road->item_flags = c.flags;
        road->sides[0].sidewalk = c.right_sidewalk;
        road->sides[1].sidewalk = c.left_sidewalk;
        EXPECT_EQ(!auto_signs_of(*road).empty(), c.has_signs);
    }
}

}  // namespace
}  // namespace zelvo
