// The group of trucks: closeness by distance to the player's vehicle, the chain of trucks
// with trailers around the best one, the lane test, and the HUD icon's feed.
#include <vector>

#include "game/traffic/tests/traffic_world.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"

namespace zelvo {
namespace {

class traffic_group : public traffic_world {
protected:
    // A truck with a trailer at `distance` on the lane, drawn at (x, 0, -z).
    traffic_vehicle_t* truck(road_item_u* road, int32_t lane, float distance, bool with_trailer = true)
    {
        traffic_vehicle_t* v = place(road, lane, distance);
        if (with_trailer) {
            v->trailer = test_item_u::create_instance(system);
            v->trailer->add_ref();
            v->trailer->set_owned(true);
        }
        return v;
    }
    // Every active vehicle measured, as the AI step does.
    void measure(float player_lane = 1.0f)
    {
        ai->frame = frame_with_player(player_lane);
        ai->group_closeness = 0.0f;
        for (uint32_t i = 0; i < ai->active_count; ++i) ai->update_group_of_trucks(&ai->vehicles[ai->active_list[i]]);
    }
    // The drawn positions: the player at the origin, a vehicle straight ahead at `metres`.
    static void draw_at(traffic_vehicle_t* v, float metres) { v->interpolated.position = vec3_t(0, 0, -metres); }
};

TEST_F(traffic_group, closeness_follows_the_distance_to_the_players_vehicle)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = truck(road, 1, 100.0f);
    // (metres from the player, closeness)
    const struct {
        float metres;
        float closeness;
    } cases[] = {{10.0f, 1.0f}, {30.0f, 1.0f}, {45.0f, 0.5833f}, {60.0f, 0.0f}, {61.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metres);
        draw_at(v, c.metres);
        ai->group_length = 0;
        measure();
        EXPECT_NEAR(ai->group_closeness, c.closeness, 0.001f);
        // Even beyond 60 m the chain is counted: a closeness of 0 replaces 0.
        EXPECT_EQ(ai->group_length, 1u);
    }
}

TEST_F(traffic_group, a_later_truck_of_equal_closeness_replaces_an_earlier_one)
{
    std::vector<road_item_u*> a = add_chain(1, 1, 400.0f);
    std::vector<road_item_u*> b = add_chain(2, 1, 400.0f, vec3_t(50, 0, 0));
    ai->add_road_item(a[0]);
    ai->add_road_item(b[0]);
    // The first truck heads a chain of two, the later one stands alone.
    traffic_vehicle_t* first = truck(a[0], 1, 100.0f);
    traffic_vehicle_t* partner = truck(a[0], 1, 150.0f);
    traffic_vehicle_t* later = truck(b[0], 1, 100.0f);
    draw_at(first, 20.0f);
    draw_at(partner, 60.0f);
    draw_at(later, 25.0f);
    measure();
    EXPECT_FLOAT_EQ(ai->group_closeness, 1.0f);
    EXPECT_EQ(ai->group_length, 1u);
    // A farther later truck does not replace the nearer one.
    draw_at(later, 50.0f);
    measure();
    EXPECT_FLOAT_EQ(ai->group_closeness, 1.0f);
    EXPECT_EQ(ai->group_length, 2u);
}

TEST_F(traffic_group, the_chain_runs_through_trucks_with_trailers_within_120_m)
{
    road_item_u* road = add_chain(1, 1, 1000.0f)[0];
    ai->add_road_item(road);
    // The best truck and three behind it at 100 m steps; queue order follows the distance.
    traffic_vehicle_t* best = truck(road, 1, 800.0f);
    traffic_vehicle_t* t1 = truck(road, 1, 600.0f);
    traffic_vehicle_t* t2 = truck(road, 1, 400.0f);
    traffic_vehicle_t* t3 = truck(road, 1, 200.0f);
    ASSERT_EQ(best->behind, t1->pool_index);
    ASSERT_EQ(t1->behind, t2->pool_index);
    draw_at(best, 10.0f);
    draw_at(t1, 110.0f);
    draw_at(t2, 210.0f);
    draw_at(t3, 310.0f);
    measure();
    EXPECT_EQ(ai->group_length, 4u);

    // A gap above 120 m ends the chain.
    draw_at(t3, 331.0f);
    measure();
    EXPECT_EQ(ai->group_length, 3u);

    // A neighbour without a trailer ends it even with a truck with a trailer behind it.
    draw_at(t3, 310.0f);
    unit_base_t::release_owned(t1->trailer);
    t1->trailer = nullptr;
    measure();
    EXPECT_EQ(ai->group_length, 1u);
}

TEST_F(traffic_group, the_lane_counts_on_roads_only)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = truck(road, 1, 100.0f);
    draw_at(v, 10.0f);
    // (the player's lane, closeness)
    const struct {
        float player_lane;
        float closeness;
    } cases[] = {{1.69f, 1.0f}, {0.31f, 1.0f}, {1.71f, 0.0f}, {0.29f, 0.0f}, {-1.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player_lane);
        measure(c.player_lane);
        EXPECT_FLOAT_EQ(ai->group_closeness, c.closeness);
    }
}

TEST_F(traffic_group, on_a_prefab_any_curve_counts)
{
    set_prefabs({prefab_desc_write(prefab_test_junction(4, 2, false))});
    prefab_item_u* prefab = add_prefab(0);
    ai->add_prefab(prefab);
    traffic_vehicle_t* v = ai->take_vehicle();
    ASSERT_TRUE(ai->enter_prefab_route(v, prefab, 3));
    ASSERT_TRUE(v->is_on_prefab());
    v->trailer = test_item_u::create_instance(system);
    v->trailer->add_ref();
    v->trailer->set_owned(true);
    draw_at(v, 10.0f);
    measure(-2.0f);
    EXPECT_FLOAT_EQ(ai->group_closeness, 1.0f);
    EXPECT_EQ(ai->group_length, 1u);
}

TEST_F(traffic_group, trucks_without_a_trailer_and_wrecks_are_skipped)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* plain = truck(road, 1, 100.0f, false);
    traffic_vehicle_t* wreck = truck(road, 1, 200.0f);
    wreck->wreck = 1;
    draw_at(plain, 10.0f);
    draw_at(wreck, 10.0f);
    ai->group_length = 7;
    measure();
    EXPECT_FLOAT_EQ(ai->group_closeness, 0.0f);
    EXPECT_EQ(ai->group_length, 7u);
}

TEST_F(traffic_group, the_ai_step_measures_only_while_the_player_tows_and_the_hud_is_fed)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = truck(road, 1, 100.0f, true);
    player.front = v->current.position + vec3_t(0, 0, 20);
    ai->accumulator = 0.0f;

    // Without a trailer on the player's truck nothing is measured: 0, and the length kept.
    player.towing = false;
    ai->group_length = 5;
    ai->update(0.05f, frame_with_player(1.0f));
    EXPECT_FLOAT_EQ(ai->group_closeness, 0.0f);
    EXPECT_EQ(ai->group_length, 5u);
    EXPECT_FLOAT_EQ(player.shown_closeness, 0.0f);
    EXPECT_EQ(player.shown_length, 5u);

    player.towing = true;
    ai->update(0.05f, frame_with_player(1.0f));
    EXPECT_GT(ai->group_closeness, 0.9f);
    EXPECT_EQ(ai->group_length, 1u);
    EXPECT_FLOAT_EQ(player.shown_closeness, ai->group_closeness);
    EXPECT_EQ(player.shown_length, 1u);

    // Each AI step starts from 0: the truck gone, the closeness drops and the length stays.
    ai->remove_vehicle(v->pool_index);
    ai->update(0.05f, frame_with_player(1.0f));
    EXPECT_FLOAT_EQ(player.shown_closeness, 0.0f);
    EXPECT_EQ(player.shown_length, 1u);
}

}  // namespace
}  // namespace zelvo
