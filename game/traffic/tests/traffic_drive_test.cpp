// Driving: the fuzzy sets and controller, the free target speed, the obstacles, lane
// changes, overtaking, making way, drifting and the lights.
#include <cmath>
#include <limits>
#include <vector>

#include "game/traffic/tests/traffic_world.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "game/world/roads/road_flags.h"
#include "soundbase/sound_unit.h"
#include "zxcore/runtime/random.h"

namespace zelvo {
namespace {

using traffic_drive = traffic_world;

// No speed to match: the tests expect this as the obstacle speed of wrecks, lane changers and red
// lights, where a cap taken from it would never bind.
constexpr float FAR = 3.37e38f;

TEST(fuzzy_set, membership_rises_holds_and_falls)
{
    fuzzy_set_t set;
    set.set(1.0f, 2.0f, 4.0f, 6.0f);
    // The corners belong to the set: a and d give 0, b and c give 1. On the slopes 1.5 gives (1.5
    // - 1) / 1 and 5 gives (6 - 5) / 2.
    const float cases[][2] = {{0.5f, 0.0f}, {1.0f, 0.0f}, {1.5f, 0.5f}, {2.0f, 1.0f}, {3.0f, 1.0f},
                              {4.0f, 1.0f}, {5.0f, 0.5f}, {6.0f, 0.0f}, {7.0f, 0.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(set.membership(c[0]), c[1]) << c[0];
}

TEST(fuzzy_set, the_controller_answers_by_gap_and_change)
{
    const fuzzy_speed_t fuzzy;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // (gap in vehicle lengths, change, acceleration)
    const float cases[][3] = {{1.0f, 0.0f, -130.0f}, {5.0f, 1.0f, 500.0f}, {0.2f, -1.0f, -500.0f},
                              {2.5f, 0.0f, 0.0f},    {inf, 0.0f, 0.0f},    {nan, 0.0f, 0.0f},
                              {1.0f, nan, 0.0f}};
    // Gap 1 lies fully in set 1 and change 0 in set 2, so the sum 3 picks -130; (5, 1) gives 4 +
    // 4, the hardest acceleration; (0.2, -1) gives 0 + 0, the hardest braking; (2.5, 0) gives 2 +
    // 2, none. Input that is not finite answers 0.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(fuzzy.acceleration(c[0], c[1]), c[2]) << c[0] << " " << c[1];
    // Between the sets the answer blends: a gap of 3.5 lies in sets 3 and 4.
    const float blended = fuzzy.acceleration(3.5f, 0.0f);
    // At 3.5 set 3 holds 0.5 and set 4 holds 0.25. With change 0 in set 2 the sums 5 and 6 both
    // pick output 3, so the mean is 130 and lies between the bounds.
    EXPECT_GT(blended, 0.0f);
    EXPECT_LT(blended, 500.0f);
}

TEST_F(traffic_drive, an_obstacle_of_no_length_gives_no_acceleration)
{
    traffic_vehicle_t* v = ai->take_vehicle();
    v->speed = 12.0f;
    v->base_speed = 20.0f;
    v->has_obstacle = true;
    v->obstacle_distance_sq = 1600.0f;
    // 40 m over a measure of 0 is an infinite gap, for which the controller answers 0, so the
    // target stays at the present speed of 12.
    v->obstacle_length_measure = 0.0f;
    v->obstacle_speed = 30.0f;
    ai->control_speed(v);
    EXPECT_FLOAT_EQ(v->target_speed, 12.0f);
    // A second step has a previous gap to subtract; infinity minus infinity is not a number, and
    // that too must give no acceleration.
    ai->control_speed(v);
    EXPECT_FLOAT_EQ(v->target_speed, 12.0f) << "nor the step after";
}

TEST_F(traffic_drive, the_free_target_follows_the_road_rules)
{
    traffic_vehicle_t* v = ai->take_vehicle();
    // 5 is lifted to 10, a fast road lifts 12 to 20, a slow road lowers 30 to 15 and an indicator
    // lowers it to 10. With both road flags the slow one decides: 15, not 20.
    const struct {
        float base, offset;
        bool fast, slow, turn;
        float target;
    } cases[] = {
        {12.0f, 0.0f, false, false, false, 12.0f}, {12.0f, 3.0f, false, false, false, 15.0f},
        {5.0f, 0.0f, false, false, false, 10.0f},  {12.0f, 0.0f, true, false, false, 20.0f},
        {30.0f, 0.0f, false, true, false, 15.0f},  {30.0f, 0.0f, false, false, true, 10.0f},
        {8.0f, 0.0f, true, true, false, 15.0f},
    };
    for (const auto& c : cases) {
        v->base_speed = c.base;
        v->speed_offset = c.offset;
        v->is_fast_road = c.fast;
        v->is_slow_road = c.slow;
        v->indicator = c.turn;
        ai->set_free_target_speed(v);
        EXPECT_FLOAT_EQ(v->target_speed, c.target) << c.base << " " << c.fast << c.slow << c.turn;
    }
}

TEST_F(traffic_drive, the_road_class_comes_from_the_flags_and_the_lane_count)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = place(road, 1, 100.0f);
    ai->update_road_class(v);
    EXPECT_TRUE(v->is_fast_road);
    EXPECT_FALSE(v->is_slow_road);
    // The same road with the same lanes changes class through this flag alone, so the flag
    // outweighs the lane count.
    road->item_flags |= ROAD_IN_CITY_AREA;
    ai->update_road_class(v);
    EXPECT_FALSE(v->is_fast_road);
    EXPECT_TRUE(v->is_slow_road);
}

TEST_F(traffic_drive, the_player_blocks_only_in_the_lane_ahead_within_the_cone)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = place(road, 1, 100.0f);
    player.speed = 7.0f;
    const struct {
        vec3_t offset;  // from the vehicle to the player's front wheels
        // The lane may be a fraction: 1.5 still blocks lane 1, 2.0 no longer does.
        float player_lane;
        bool blocks;
    } cases[] = {
        {vec3_t(0, 0, -20), 1.0f, true},    {vec3_t(0, 0, -20), 1.5f, true},
        {vec3_t(0, 0, -20), 2.0f, false},   // another lane, straight ahead all the same
        {vec3_t(10, 0, -20), 1.0f, false},  // outside the cone
        {vec3_t(0, 0, 20), 1.0f, false},    // behind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player_lane);
        player.front = v->position + c.offset;
        player.towing = false;
        v->lane_change_cooldown = 10.0f;  // no overtaking
        drive(v, frame_with_player(c.player_lane));
        EXPECT_EQ(v->has_obstacle, c.blocks);
        if (!c.blocks) continue;
        // The front wheels are 20 m away but the nearest point is 16 m away: 16² = 256. The
        // distance stays squared, and the length measure it is set against is on the same squared
        // scale.
        EXPECT_NEAR(v->obstacle_distance_sq, 256.0f, 0.1f) << "the nearest of the truck's points";
        EXPECT_FLOAT_EQ(v->obstacle_speed, 7.0f);
        EXPECT_FLOAT_EQ(v->obstacle_length_measure, 81.0f * 1.1f);
    }
}

TEST_F(traffic_drive, listed_wrecks_and_lane_changers_block_in_any_lane)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = place(road, 1, 100.0f);
    traffic_vehicle_t* other = place(road, 2, 130.0f);
    // The other vehicle is in lane 2 and this one in lane 1, so the lane queue does not offer it;
    // the entry in the list does.
    ai->listed.push_back(other->pool_index);
    const struct {
        uint32_t wreck;
        bool changing;
        // A lane changer counts 25 × 1.1 = 27.5; a wreck counts 2.25 times that, 61.875, so the
        // same distance makes a gap 1.5 times smaller in vehicle lengths.
        float measure;
    } cases[] = {{1, false, 25.0f * 2.25f * 1.1f}, {0, true, 25.0f * 1.1f}};
    for (const auto& c : cases) {
        other->wreck = c.wreck;
        other->is_changing_lane = c.changing;
        v->lane_change_cooldown = 10.0f;
        drive(v, traffic_frame_t());
        ASSERT_TRUE(v->has_obstacle);
        EXPECT_FLOAT_EQ(v->obstacle_length_measure, c.measure);
        EXPECT_FLOAT_EQ(v->obstacle_speed, FAR);
    }
}

TEST_F(traffic_drive, the_last_vehicle_of_the_next_road_and_a_conflicting_curve_block)
{
    std::vector<road_item_u*> first = add_chain(1, 1, 400.0f);
    // Starts where the first road ends. At 380 m the vehicle has 20 m left and the other stands 10
    // m into the next road: 30 m between them.
    std::vector<road_item_u*> second = add_chain(2, 1, 400.0f, vec3_t(0, 0, -400));
    ai->add_road_item(first[0]);
    ai->add_road_item(second[0]);
    traffic_vehicle_t* v = place(first[0], 1, 380.0f);
    place(second[0], 1, 10.0f, 4.0f);
    v->steps.emplace_back(second[0], 1u);
    v->lane_change_cooldown = 10.0f;
    drive(v, traffic_frame_t());
    ASSERT_TRUE(v->has_obstacle);
    EXPECT_NEAR(v->obstacle_distance_sq, 30.0f * 30.0f, 0.5f);
    EXPECT_FLOAT_EQ(v->obstacle_speed, 4.0f);

    // A vehicle on a conflicting curve blocks when it is nearer its end than this one.
    set_prefabs({prefab_desc_write(prefab_test_junction(4, 2, false))});
    prefab_item_u* prefab = add_prefab(0);
    ai->add_prefab(prefab);
    v->steps.clear();
    traffic_vehicle_t* crossing = ai->take_vehicle();
    ASSERT_TRUE(ai->enter_prefab_route(crossing, prefab, 2));
    crossing->curve_length = 100.0f;
    crossing->speed = 6.0f;
    crossing->length_measure = 25.0f;
    crossing->position = v->position + vec3_t(0, 0, -15);
    v->second_steps.emplace_back(prefab, 2u);
    const struct {
        // Of a 100 m curve, 0.9 leaves 10 m and 0.5 leaves 50 m; this vehicle has about 20 m to
        // its road's end, so the first is nearer and blocks.
        float crossing_t;
        bool blocks;
    } cases[] = {{0.9f, true}, {0.5f, false}};
    for (const auto& c : cases) {
        crossing->t = c.crossing_t;
        drive(v, traffic_frame_t());
        EXPECT_EQ(v->has_obstacle, c.blocks) << c.crossing_t;
    }
}

TEST_F(traffic_drive, a_red_light_and_a_stop_are_obstacles_and_a_green_light_is_none)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = place(road, 1, 300.0f);
    auto* timer = static_cast<traffic_light_timer_u*>(traffic_light_timer_u::create_instance(system));
    // The test's own reference keeps the timer alive past light_timer.reset(); release_link()
    // below gives it back.
    timer->add_ref();
    timer->setup(4, 9.0f, 2.0f);  // approach 0 green, the others red
    v->light_timer.set(timer);
    const struct {
        int32_t approach;
        bool blocks;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        v->light_index = c.approach;
        v->lane_change_cooldown = 10.0f;
        drive(v, traffic_frame_t());
        EXPECT_EQ(v->has_obstacle, c.blocks) << c.approach;
        if (!c.blocks) continue;
        EXPECT_NEAR(v->obstacle_distance_sq, 100.0f * 100.0f, 1.0f);
        EXPECT_FLOAT_EQ(v->obstacle_length_measure, 49.0f);
        EXPECT_FLOAT_EQ(v->obstacle_speed, FAR);
    }
    v->light_timer.reset();
    unit_base_t::release_link(timer);

    v->light_index = -1;
    // A positive mark holds the vehicle with an obstacle at distance 0; the drive takes one
    // TRAFFIC_AI_STEP off it.
    v->leave_mark = 0.05f;
    drive(v, traffic_frame_t());
    EXPECT_TRUE(v->has_obstacle);
    EXPECT_EQ(v->obstacle_distance_sq, 0.0f);
    EXPECT_FLOAT_EQ(v->obstacle_length_measure, 900.0f);
    EXPECT_NEAR(v->leave_mark, 0.05f - TRAFFIC_AI_STEP, 1e-6f);
    EXPECT_FLOAT_EQ(v->target_speed, 0.0f) << "standing at the stop";
}

TEST_F(traffic_drive, the_target_takes_the_speed_of_an_obstacle_within_thirty_metres)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    const struct {
        float gap_m;
        bool capped;
    } cases[] = {{20.0f, true}, {40.0f, false}};
    for (const auto& c : cases) {
        traffic_vehicle_t* ahead = place(road, 1, 100.0f + c.gap_m, 3.0f);
        traffic_vehicle_t* v = place(road, 1, 100.0f, 15.0f);
        v->base_speed = 30.0f;
        v->lane_change_cooldown = 10.0f;
        // Set to the gap the step will work out, sqrt(400 / 27.5) = 3.81 for 20 m, so the change
        // is 0. Left at 0, the whole gap would count as a sudden widening.
        v->previous_gap = std::sqrt(c.gap_m * c.gap_m / (25.0f * 1.1f));
        drive(v, traffic_frame_t());
        ASSERT_TRUE(v->has_obstacle);
        if (c.capped)
            EXPECT_FLOAT_EQ(v->target_speed, 3.0f);
        else
            EXPECT_GT(v->target_speed, 3.0f);
        ai->remove_vehicle(v->pool_index);
        ai->remove_vehicle(ahead->pool_index);
    }
}

TEST_F(traffic_drive, the_speed_control_does_not_depend_on_the_frame_rate)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* ahead = place(road, 1, 160.0f, 5.0f);
    traffic_vehicle_t* v = place(road, 1, 100.0f, 15.0f);
    v->base_speed = 50.0f;
    v->lane_change_cooldown = 10.0f;
    std::vector<float> targets;
    for (float frame_seconds : {1.0f / 30.0f, 1.0f / 60.0f}) {
        // These carry over from one drive to the next; resetting them and repeating the seed
        // leaves the frame time as the difference under test.
        v->previous_gap = 0.0f;
        v->speed_offset = 0.0f;
        ai->frame_seconds = frame_seconds;
        v_seed(5);
        drive(v, traffic_frame_t());
        targets.push_back(v->target_speed);
    }
    EXPECT_FLOAT_EQ(targets[0], targets[1]);
    // 60 m is sqrt(3600 / 27.5) = 11.4 lengths. From a previous gap of 0 the change is 11.4 too,
    // so set 4 meets set 4: 500, applied over one AI step and not over the frame.
    EXPECT_FLOAT_EQ(targets[0], 15.0f + 500.0f * TRAFFIC_AI_STEP);
    (void)ahead;
}

TEST_F(traffic_drive, lane_changes_are_refused_by_cooldown_end_player_and_neighbours)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = place(road, 1, 100.0f);
    EXPECT_TRUE(ai->can_change_lane(v, 2));
    v->lane_change_cooldown = 0.5f;
    EXPECT_FALSE(ai->can_change_lane(v, 2));
    v->lane_change_cooldown = -1.0f;

    move_to(v, 345.0f);  // 55 m before the end
    EXPECT_FALSE(ai->can_change_lane(v, 2));
    move_to(v, 335.0f);
    EXPECT_TRUE(ai->can_change_lane(v, 2));
    move_to(v, 100.0f);

    // About 50 m off. The position stays the same for both frames below; the lane given in the
    // frame decides.
    player.front = v->position + vec3_t(-3.5f, 0, 50);
    ai->frame = frame_with_player(2.0f);
    EXPECT_FALSE(ai->can_change_lane(v, 2)) << "the player within 100 m in that lane";
    ai->frame = frame_with_player(1.0f);
    EXPECT_TRUE(ai->can_change_lane(v, 2));
    ai->frame = traffic_frame_t();

    // Beside a vehicle of the target lane within the length measure of the one ahead.
    traffic_vehicle_t* beside = place(road, 2, 103.0f);
    beside->length_measure = 2.0f;
    EXPECT_TRUE(ai->can_change_lane(v, 2)) << "3 m apart, the one ahead's measure 2";
    // Squared distance against the measure: 3² = 9 is above 2 but below 16.
    beside->length_measure = 16.0f;
    EXPECT_FALSE(ai->can_change_lane(v, 2));
}

TEST_F(traffic_drive, a_lane_change_moves_the_record_lists_it_and_matches_its_neighbours)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* ahead = place(road, 2, 180.0f, 8.0f);
    traffic_vehicle_t* behind = place(road, 2, 20.0f, 14.0f);
    traffic_vehicle_t* v = place(road, 1, 100.0f, 12.0f);
    ahead->target_speed = 9.0f;
    behind->target_speed = 16.0f;
    // The order of the two limits shows in the speeds: min(12, 8) = 8, then max(8, 14) = 14. For
    // the target, the one ahead allows at most 9 and the one behind then lifts it to 16.
    ai->change_lane(v, 2);
    EXPECT_EQ(v->lane, 2);
    EXPECT_TRUE(v->is_changing_lane);
    EXPECT_EQ(v->ahead, ahead->pool_index);
    EXPECT_EQ(v->behind, behind->pool_index);
    // It was the one vehicle in lane 1, so that lane is now empty, while the road's count stays at
    // 3: a change moves the record within the road's queue.
    EXPECT_EQ(ai->get_lane_head(1, 1), TRAFFIC_NO_VEHICLE);
    EXPECT_EQ(ai->find_road_queue(1)->vehicle_count, 3u);
    EXPECT_EQ(ai->listed, std::vector<uint32_t>{v->pool_index});
    EXPECT_EQ(v->indicator_second, 1) << "away from lane 1: the right indicator";
    EXPECT_EQ(v->indicator_first, 0);
    EXPECT_FLOAT_EQ(v->speed_offset, 10.0f);
    EXPECT_FLOAT_EQ(v->lane_change_cooldown, 4.0f);
    EXPECT_FLOAT_EQ(v->speed, 14.0f) << "min with the one ahead, then max with the one behind";
    EXPECT_FLOAT_EQ(v->target_speed, 16.0f);

    // The item ends the change: unlisted, indicators off.
    for (int i = 0; i < 300 && v->is_changing_lane; ++i) road->advance_path(v, TRAFFIC_AI_STEP);
    // The loop has a limit, so a change that never ended would fail here and not hang the test.
    EXPECT_FALSE(v->is_changing_lane);
    EXPECT_TRUE(ai->listed.empty());
    EXPECT_EQ(v->indicator_second, 0);

    // Back towards lane 1: the left indicator.
    v->lane_change_cooldown = -1.0f;
    ai->change_lane(v, 1);
    EXPECT_EQ(v->indicator_first, 1);
}

TEST_F(traffic_drive, a_lane_change_off_the_queues_removes_the_vehicle)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    road_item_u* stray = add_chain(2, 1, 400.0f, vec3_t(50, 0, 0))[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = place(road, 4, 100.0f);
    // The refusal shows as a flag on the vehicle, which still holds its old lane.
    ai->change_lane(v, 5);
    EXPECT_TRUE(v->is_route_end);
    EXPECT_EQ(v->lane, 4) << "no lane beyond 4";

    traffic_vehicle_t* w = ai->take_vehicle();
    // stray was made but never given to add_road_item(), so there is no queue to move the vehicle
    // into.
    w->item.set(stray);
    w->lane = 1;
    move_to(w, 100.0f);
    ai->change_lane(w, 2);
    EXPECT_TRUE(w->is_route_end);
}

TEST_F(traffic_drive, overtaking_needs_the_vehicle_ahead_within_35_length_measures)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    const struct {
        // Squares are compared: 20² = 400 is under 875, 35² = 1225 is over it.
        float gap_m;
        bool overtakes;
    } cases[] = {{20.0f, true}, {35.0f, false}};  // 35 × 25 = 875: 29.6 m
    for (const auto& c : cases) {
        traffic_vehicle_t* ahead = place(road, 1, 100.0f + c.gap_m);
        traffic_vehicle_t* v = place(road, 1, 100.0f);
        v_seed(11);
        // Overtaking is left to chance, so it is tried up to 20 times from a fixed seed; in the
        // second row not one try may succeed.
        for (int i = 0; i < 20 && v->lane == 1; ++i) ai->try_overtake(v);
        EXPECT_EQ(v->lane == 2, c.overtakes) << c.gap_m;
        ai->remove_vehicle(v->pool_index);
        ai->remove_vehicle(ahead->pool_index);
    }
}

TEST_F(traffic_drive, a_slower_class_makes_way_and_drifts_to_the_last_lane)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    const struct {
        // The limit is 3 × 25 = 75 on the squared gap: 8² = 64 moves, 10² = 100 does not. In the
        // last row the gap is short enough, but the classes are equal.
        float gap_m;
        uint32_t own_class, behind_class;
        bool moves;
    } cases[] = {{8.0f, 1, 2, true}, {10.0f, 1, 2, false}, {8.0f, 2, 2, false}};  // 3 × 25: 8.66 m
    for (const auto& c : cases) {
        traffic_vehicle_t* v = place(road, 1, 100.0f);
        traffic_vehicle_t* behind = place(road, 1, 100.0f - c.gap_m);
        v->speed_class = c.own_class;
        behind->speed_class = c.behind_class;
        ai->make_way(v);
        EXPECT_EQ(v->lane == 2, c.moves) << c.gap_m << " " << c.own_class;
        ai->remove_vehicle(v->pool_index);
        ai->remove_vehicle(behind->pool_index);
    }
    // Two lanes: class 1 drifts from lane 1 to 2 and no further; class 2 never drifts.
    const struct {
        uint32_t speed_class;
        // Negative lanes are counted away from 0 as well, so a drift takes -1 to -2.
        int32_t lane, after;
    } drifts[] = {{1, 1, 2}, {1, 2, 2}, {2, 1, 1}, {1, -1, -2}};
    for (const auto& d : drifts) {
        traffic_vehicle_t* v = place(road, d.lane, 100.0f);
        v->speed_class = d.speed_class;
        ai->drift_lane(v);
        EXPECT_EQ(v->lane, d.after) << d.speed_class << " " << d.lane;
        ai->remove_vehicle(v->pool_index);
    }
}

TEST_F(traffic_drive, headlights_by_the_clock_and_fog_staggered_by_pool_index)
{
    traffic_vehicle_t* v = ai->take_vehicle();  // pool index 49
    // The index is added to the minutes and the fog below, so the limits in the table depend on
    // it.
    ASSERT_EQ(v->pool_index, 49u);
    const struct {
        uint32_t minutes;
        // Fog is tried at minute 720, far from both clock limits: 0.0025 + 0.00049 = 0.00299 stays
        // under 0.0031, 0.0027 + 0.00049 = 0.00319 passes it.
        float fog;
        bool on;
    } cases[] = {
        {311, 0.0f, false}, {310, 0.0f, true},    // 310 + 49 = 359: still night
        {1091, 0.0f, false}, {1092, 0.0f, true},  // 1092 + 49 = 1141: evening
        {720, 0.0025f, false}, {720, 0.0027f, true},  // + 49 × 0.00001 against 0.0031
    };
    for (const auto& c : cases) {
        ai->frame.day_minutes = c.minutes;
        ai->frame.fog_density = c.fog;
        ai->update_lights(v);
        EXPECT_EQ((v->light_flags & TRAFFIC_LIGHT_HEAD) != 0, c.on) << c.minutes << " " << c.fog;
    }
}

TEST_F(traffic_drive, indicators_blink_off_above_half_a_phase)
{
    traffic_vehicle_t* v = ai->take_vehicle();
    v->indicator_first = 1;
    const struct {
        float phase;
        // Exactly half a phase is still lit; the bit goes out above it.
        uint32_t bits;
    } cases[] = {{0.2f, TRAFFIC_LIGHT_LEFT}, {0.5f, TRAFFIC_LIGHT_LEFT}, {0.7f, 0}};
    for (const auto& c : cases) {
        ai->blink_phase = c.phase;
        ai->update_lights(v);
        EXPECT_EQ(v->light_flags & (TRAFFIC_LIGHT_LEFT | TRAFFIC_LIGHT_RIGHT), c.bits) << c.phase;
    }
}

TEST_F(traffic_drive, a_blocking_player_within_15_m_is_honked_at_now_and_then)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = place(road, 1, 100.0f);
    auto* horn = static_cast<sound_u*>(sound_u::create_instance(system));
    horn->add_ref();
    horn->state = 0;
    v->horn = horn;
    player.front = v->position + vec3_t(0, 0, -12);
    v_seed(2);
    // The horn is a matter of chance, so the requests of 2000 drives are counted and expected
    // between 6 and 49 instead of at a fixed number.
    unsigned honks = 0;
    for (int i = 0; i < 2000; ++i) {
        // Renewed before each drive, or the vehicle could overtake the player instead of staying
        // behind.
        v->lane_change_cooldown = 10.0f;
        drive(v, frame_with_player(1.0f));
        if (horn->state & SOUND_REQUESTED) {
            ++honks;
            horn->state = 0;
        }
    }
    EXPECT_GT(honks, 5u);
    EXPECT_LT(honks, 50u);
    // Not while it plays; not from 20 m.
    horn->state = SOUND_PLAYING;
    for (int i = 0; i < 500; ++i) drive(v, frame_with_player(1.0f));
    EXPECT_EQ(horn->state & SOUND_REQUESTED, 0u);
    horn->state = 0;
    player.front = v->position + vec3_t(0, 0, -20);
    for (int i = 0; i < 500; ++i) drive(v, frame_with_player(1.0f));
    EXPECT_EQ(horn->state & SOUND_REQUESTED, 0u);
    v->horn = nullptr;
    unit_base_t::release_link(horn);
}

}  // namespace
}  // namespace zelvo
