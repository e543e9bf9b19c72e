// Cargo and double missions: arrival, start (limits, clock, the trailer's place, the lent
// truck), the end (pay less the damage share, the passed quest) and the marker.
#include <gtest/gtest.h>

#include "game/management/missions/tests/cargo_fixture.h"
#include "game/world/environment/environment.h"

namespace zelvo {
namespace {

using mission_testing::trailer_actor_u;
using mission_testing::turned;
using mission_testing::expect_near;

// Starts missions between two fixed places. The start is turned by 90 degrees, so an offset along
// the trailer's length shows up in x, and the target is the origin without a turn, so an axle
// position is at once its distance from the target.
class cargo_missions : public cargo_test {
protected:
    template <class MISSION = cargo_mission_ctrl_u>
    MISSION* start_cargo(quest_data_u* quest)
    {
        MISSION* made = begin<MISSION>();
        made->start(quest, start_place, target_place);
        return made;
    }

    placement_t start_place{vec3_t(100, 0, 50), turned(90)};
    placement_t target_place{vec3_t(0, 0, 0), quat_t()};
};

// Delivery needs a horizontal distance below 3 m, with exactly 3.0 already too far, while the
// direction decides only the bonus.
TEST_F(cargo_missions, the_trailer_is_delivered_with_its_axle_within_3_m_and_the_bonus_within_5_degrees)
{
    // In the first case the full distance is about 10.4 m and the trailer still counts as
    // delivered, so height plays no part. The 4 and 6 degree cases enclose the bonus limit.
    const struct {
        const char* what;
        vec3_t axle;
        float degrees;
        bool is_double, lost, dead;
        bool delivered, bonus;
    } cases[] = {
        {"2.9 m aside, 10 m higher", {2.9f, 10, 0}, 0, false, false, false, true, true},
        {"3.0 m aside", {3.0f, 0, 0}, 0, false, false, false, false, false},
        {"2.9 m along, in line at 4 degrees", {0, 0, 2.9f}, 4, false, false, false, true, true},
        {"in line at 6 degrees", {0, 0, 1}, 6, false, false, false, true, false},
        {"no live trailer", {0, 0, 0}, 0, false, false, true, false, false},
        {"a double in place", {0, 0, 0}, 0, true, false, false, true, true},
        {"a double that lost its second trailer", {0, 0, 0}, 0, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quest_data_u* quest = make_cargo_quest();
        cargo_mission_ctrl_u* mission = c.is_double ? start_cargo<cargo_double_mission_ctrl_u>(quest)
                                                    : start_cargo(quest);
        trailer_actor_u* made = trailer();
        ASSERT_NE(made, nullptr);
        // The axle and the trailer get the same turn, so the case describes a consistent trailer
        // whichever of the two rotations is read.
        made->axle = placement_t(c.axle, turned(c.degrees));
        made->placement.rotation = turned(c.degrees);
        made->second_lost = c.lost;
        if (c.dead) made->destroy();
        // Only this call runs between placing the trailer and reading backing_bonus, so it is what
        // works out the bonus. The two checks have to stay in this order.
        EXPECT_EQ(mission->is_at_target(), c.delivered);
        EXPECT_EQ(mission->backing_bonus, c.bonus);
        // Ends the round's mission so that the next case starts with a new trailer.
        manager->destroy_current_mission();
    }
}

// Gives the limits values of their own, so that a mix-up between truck and trailer would show.
TEST_F(cargo_missions, start_takes_the_quests_limits_reward_and_points_and_puts_the_trailer_behind_the_start_point)
{
    quest_data_u* quest = make_cargo_quest(12000.0f);
    quest->truck_damage_limit = 1.5f;
    quest->trailer_damage_limit = 0.75f;
    truck.vehicle_placement = placement_t(vec3_t(7, 0, 8), turned(30));
    cargo_mission_ctrl_u* mission = start_cargo(quest);
    EXPECT_EQ(mission->truck_damage_limit, 1.5f);
    EXPECT_EQ(mission->cargo_damage_limit, 0.75f);
    EXPECT_EQ(mission->money_reward, 12000.0f);
    EXPECT_EQ(mission->points_reward, 2.0f);
    EXPECT_FALSE(mission->timed);
    // This is where the player's truck stood, not the start place of (100, 0, 50) handed to
    // start().
    expect_near(mission->start_placement.position, vec3_t(7, 0, 8));
    EXPECT_EQ(mission->state, MISSION_IN_PROGRESS);

    // Turned 90 degrees about y, the trailer's back half (4 m) lies along -x; 1 m up and
    // dropped once; set up in the world's scene with the quest's data only.
    trailer_actor_u* made = trailer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->scene, scene);
    EXPECT_EQ(made->data, quest->trailer);
    EXPECT_EQ(made->second_data, nullptr);
    expect_near(made->placement.position, vec3_t(96, 1, 50));
    EXPECT_EQ(made->placement.rotation, start_place.rotation);
    EXPECT_EQ(made->drops, 1);
}

// Differs from the single trailer in the class created, the second data unit, and the missing lift
// and drop.
TEST_F(cargo_missions, a_double_stands_at_the_same_offset_without_lift_or_drop_and_takes_both_trailers)
{
    quest_data_u* quest = make_cargo_quest();
    unit_base_t* second = make_chat();
    // The quest holds this unit next to its first trailer, so it gets a reference just as
    // make_cargo_quest gives the others.
    second->add_ref();
    quest->trailer_double = second;
    start_cargo<cargo_double_mission_ctrl_u>(quest);
    trailer_actor_u* made = trailer();
    ASSERT_NE(made, nullptr);
    // trailer() returns the base type, so the descriptor is what tells that the double class was
    // created.
    EXPECT_EQ(made->get_descriptor(), &mission_testing::trailer_double_actor_u::unit_descriptor);
    EXPECT_EQ(made->data, quest->trailer);
    EXPECT_EQ(made->second_data, second);
    // The length is again 8 m, so x = 100 - 4 = 96 as for a single trailer, but y stays 0.
    expect_near(made->placement.position, vec3_t(96, 0, 50));
    EXPECT_EQ(made->drops, 0);
}

// The check for the trailer has to come before any other effect of the start: no clock, no marker,
// no call on the truck.
TEST_F(cargo_missions, a_quest_without_a_live_trailer_fails_at_once_and_nothing_is_made)
{
    for (bool dead : {false, true}) {
        SCOPED_TRACE(dead ? "a dead trailer" : "no trailer");
        // The loop variable is also the has_trailer argument: the first round has no trailer data
        // at all, the second has data that is then destroyed.
        quest_data_u* quest = make_cargo_quest(10000.0f, dead);
        if (dead) quest->trailer->destroy();
        // A limit is given on purpose, so that timed staying false means something.
        quest->time_limit = 300.0f;
        cargo_mission_ctrl_u* mission = start_cargo(quest);
        EXPECT_EQ(mission->state, MISSION_FINAL_CHAT);
        EXPECT_TRUE(mission->failed);
        EXPECT_EQ(mission->chat_override, fail_chat);
        // SetUp cleared the pointer and each trailer's constructor sets it, so null proves that
        // none was created in either round.
        EXPECT_EQ(trailer(), nullptr);
        EXPECT_EQ(mission->target_marker.get_object(), nullptr);
        EXPECT_FALSE(mission->timed);
        EXPECT_TRUE(truck.calls.empty());
        // The quest stays listed, so it can still be taken again.
        EXPECT_TRUE(manager->is_unfinished(quest));
        manager->destroy_current_mission();
    }
}

TEST_F(cargo_missions, a_trailer_that_cannot_be_set_up_ends_the_mission_as_a_failure_with_an_error)
{
    // The trailer object is still created here but refuses its set-up, unlike the case above where
    // nothing is made.
    trailer_actor_u::setup_answer = false;
    cargo_mission_ctrl_u* mission = start_cargo(make_cargo_quest());
    EXPECT_TRUE(mission->failed);
    EXPECT_EQ(mission->cargo_trailer, nullptr);
    EXPECT_TRUE(log.contains("[mission] The trailer of class 'trailer_actor' could not be set up."));
}

TEST_F(cargo_missions, a_time_limit_makes_the_mission_timed_and_shows_the_time)
{
    quest_data_u* quest = make_cargo_quest();
    quest->time_limit = 300.0f;
    // Cleared first, so that true afterwards is the work of start().
    truck.time_shown = false;
    cargo_mission_ctrl_u* mission = start_cargo(quest);
    EXPECT_TRUE(mission->timed);
    EXPECT_EQ(mission->time_left, 300.0f);
    EXPECT_TRUE(truck.time_shown);
}

// Each round begins from 3 o'clock and a crossfade of 0.25, values that neither branch would
// produce by itself.
TEST_F(cargo_missions, the_quests_hour_sets_the_clock_and_resets_the_fog_and_the_no_hour_value_leaves_them)
{
    environment_u* environment = static_cast<environment_u*>(environment_u::create_instance(system));
    // The test owns this environment through the reference and the owned flag, and gives both up
    // with release_owned at the end.
    environment->add_ref();
    environment->set_owned(true);
    ASSERT_EQ(current_environment(), environment);
    for (uint32_t hour : {QUEST_KEEP_CLOCK, 14u}) {
        SCOPED_TRACE(hour);
        environment->set_time_hours(3);
        environment->set_crossfade(0.25f);
        quest_data_u* quest = make_cargo_quest();
        quest->game_time = hour;
        start_cargo(quest);
        const bool kept = hour == QUEST_KEEP_CLOCK;
        // 3 hours are 180 minutes and 14 hours are 840. Setting the hour also puts the crossfade
        // to 1.0, while the keep value leaves both alone.
        EXPECT_EQ(environment->get_day_minutes(), kept ? 180u : 840u);
        EXPECT_EQ(environment->get_crossfade(), kept ? 0.25f : 1.0f);
        manager->destroy_current_mission();
    }
    unit_base_t::release_owned(environment);
}

// Follows the whole exchange through the shared call list, so the order of the steps is checked as
// well as their effect.
TEST_F(cargo_missions, a_lent_truck_puts_the_own_aside_and_gives_it_back_5_m_beside_the_lent_one)
{
    mission_testing::test_vehicle_u* own = give_own_vehicle();
    // Tank and damage differ from the 1.0 and 0.0 that the lent truck receives, so the own values
    // can be recognised when they come back.
    truck.tank = 0.25f;
    truck.damage = 0.5f;
    truck.vehicle_placement = placement_t(vec3_t(7, 0, 8), turned(30));
    quest_data_u* quest = make_cargo_quest();
    unit_base_t* lent = make_chat();  // stands for the lent truck's data
    lent->add_ref();
    quest->vehicle = lent;
    cargo_mission_ctrl_u* mission = start_cargo(quest);
    EXPECT_EQ(mission->lent_truck.own_truck, own);
    EXPECT_EQ(truck.lent_data, lent);
    expect_near(truck.vehicle_placement.position, vec3_t(7, 0, 8));
    // The own truck is moved away to a height of 10000 before the lent one replaces it at the same
    // spot, and only then are tank and damage set.
    EXPECT_EQ(truck.calls, (std::vector<std::string>{"take", "position 0 10000 0", "unfreeze", "replace",
                                                     "tank 1.000000", "damage 0.000000"}));

    // The lent truck drove to (20, 0, 30) and stands turned by 45 degrees.
    truck.calls.clear();
    truck.vehicle_placement = placement_t(vec3_t(20, 0, 30), turned(45));
    manager->destroy_current_mission();
    EXPECT_EQ(truck.vehicle_unit, own);
    // The 5 m go along the world's x, from 20 to 25, although the truck is turned by 45 degrees;
    // along its own side axis x would come to about 23.5. The own truck is the current vehicle
    // again before its tank and damage are restored.
    EXPECT_EQ(truck.calls,
              (std::vector<std::string>{"set vehicle", "relink", "freeze", "placement 25 0 30", "drop", "stop",
                                        "interior", "driver", "relink", "tank 0.250000", "damage 0.500000"}));
    // The call list carries no rotation, so it is read from the placement the vehicle kept.
    EXPECT_EQ(own->placed.rotation, turned(45));
    EXPECT_TRUE(own->is_alive());
}

// Covers both ends of the mission: without a lent truck nothing is taken at the start, and so
// nothing may be given back when it is destroyed.
TEST_F(cargo_missions, a_quest_without_a_vehicle_leaves_the_players_truck_alone)
{
    give_own_vehicle();
    cargo_mission_ctrl_u* mission = start_cargo(make_cargo_quest());
    EXPECT_EQ(mission->lent_truck.own_truck, nullptr);
    manager->destroy_current_mission();
    EXPECT_TRUE(truck.calls.empty());
}

TEST_F(cargo_missions, a_damaged_trailer_pays_the_reward_less_its_damage_share_and_the_quest_is_passed)
{
    make_quest(MISSION_FINAL_QUEST);
    quest_data_u* quest = make_cargo_quest(10000.0f);
    cargo_mission_ctrl_u* mission = start_cargo(quest);
    // A damage of 0.25 takes a quarter of 10000, which leaves 7500 to pay and 2500 to show as the
    // penalty.
    trailer()->damage = 0.25f;
    mission->finish(true, true);
    EXPECT_EQ(truck.payments, std::vector<float>{7500.0f});
    ASSERT_NE(final_point(), nullptr);
    EXPECT_EQ(final_point()->paid, 7500.0f);
    EXPECT_EQ(final_point()->penalty, 2500.0f);
    EXPECT_EQ(final_point()->chat, success_chat);
    EXPECT_EQ(truck.quests_passed, 1);
    // The special income counts the full reward of 10000, not the reduced payment.
    EXPECT_EQ(truck.special_income, 10000.0f);
    EXPECT_FALSE(manager->is_unfinished(quest));
    // This was the only quest that make_cargo_quest had listed as unfinished, so passing it
    // completes the game.
    EXPECT_TRUE(mission->game_completed);
    EXPECT_TRUE(truck.brake);
    EXPECT_EQ(mission->cargo_trailer, nullptr);
    EXPECT_EQ(mission->target_marker.get_object(), nullptr);

    // A second finish in the same end pays and counts nothing more.
    mission->finish(true, true);
    // Payment, passed count and income have to be guarded together, since a second finish could
    // otherwise repeat each of them.
    EXPECT_EQ(truck.payments.size(), 1u);
    EXPECT_EQ(truck.quests_passed, 1);
    EXPECT_EQ(truck.special_income, 10000.0f);
}

// A failed end still cleans up like a successful one, but leaves the quest, the money and the
// passed count as they were.
TEST_F(cargo_missions, a_failure_pays_nothing_keeps_the_quest_open_and_removes_trailer_and_marker)
{
    make_quest(MISSION_FINAL_QUEST);
    quest_data_u* quest = make_cargo_quest();
    make_cargo_quest();  // another quest stays open
    cargo_mission_ctrl_u* mission = start_cargo(quest);
    mission->finish(false, false);
    EXPECT_TRUE(truck.payments.empty());
    EXPECT_EQ(final_point()->chat, fail_chat);
    EXPECT_EQ(truck.quests_passed, 0);
    EXPECT_TRUE(manager->is_unfinished(quest));
    EXPECT_FALSE(mission->game_completed);
    EXPECT_EQ(mission->cargo_trailer, nullptr);
    EXPECT_EQ(mission->target_marker.get_object(), nullptr);
}

TEST_F(cargo_missions, a_passed_quest_with_others_left_does_not_complete_the_game)
{
    // Stays in the unfinished list after the started quest is passed, which is the one thing that
    // keeps game_completed false.
    make_cargo_quest();
    cargo_mission_ctrl_u* mission = start_cargo(make_cargo_quest());
    mission->finish(true, true);
    EXPECT_FALSE(mission->game_completed);
}

// The marker leads first to the trailer and then, once it is hitched, to the place of delivery.
TEST_F(cargo_missions, the_marker_shows_the_trailer_until_it_is_hitched_then_the_target)
{
    cargo_mission_ctrl_u* mission = start_cargo(make_cargo_quest());
    trailer_actor_u* made = trailer();
    expect_near(mission->get_marker_position(), made->placement.position);
    expect_near(mission->get_subject_position(), made->placement.position);
    made->hitched = true;
    expect_near(mission->get_marker_position(), target_place.position);
    // A destroyed trailer must not be used as the marker's position, so the target serves here
    // too.
    made->destroy();
    expect_near(mission->get_marker_position(), target_place.position);
}

TEST_F(cargo_missions, the_trailers_damage_is_the_cargo_damage_and_fails_the_mission_above_the_limit)
{
    quest_data_u* quest = make_cargo_quest();
    quest->trailer_damage_limit = 0.5f;
    cargo_mission_ctrl_u* mission = start_cargo(quest);
    // Damage equal to the limit is still allowed; only 0.6, above the 0.5, ends the mission.
    trailer()->damage = 0.5f;
    frame();
    EXPECT_FALSE(mission->failed);
    EXPECT_EQ(trailer()->updates, 1);
    trailer()->damage = 0.6f;
    frame();
    EXPECT_TRUE(mission->failed);
    EXPECT_EQ(mission->get_cargo_damage(), 0.0f);  // the trailer went with the end
}

TEST_F(cargo_missions, render_draws_the_trailer_and_the_extra_pass_its_extra)
{
    cargo_mission_ctrl_u* mission = start_cargo(make_cargo_quest());
    mission->render();
    mission->render_extra();
    EXPECT_EQ(trailer()->renders, 1);
    EXPECT_EQ(trailer()->extra_renders, 1);
}

}  // namespace
}  // namespace zelvo
