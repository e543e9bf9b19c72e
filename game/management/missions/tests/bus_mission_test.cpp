// Bus lines: reaching a stop, counting the stops of a line with and without the special
// model, the lamps, the start (sound, limits, clock, hour, reward, the special model, a
// line without stops) and the end (the passed quest, the own truck given back).
#include <gtest/gtest.h>

#include "game/management/missions/bus_mission_ctrl.h"
#include "game/management/missions/tests/cargo_fixture.h"
#include "game/world/environment/environment.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

using mission_testing::expect_near;
using mission_testing::turned;

// The sounds _snd_create made, "path flags tag", each held by the test.
std::vector<std::string> created_sounds;
// Holding a reference keeps a sound readable whatever the mission does with its own; TearDown
// releases them.
std::vector<sound_u*> held_sounds;

// Takes the place of the engine's sound creation. The sound starts with state 0, so flags found on
// it later were set after it was made.
sound_u* record_create(const string& name, unsigned flags, int tag)
{
    created_sounds.push_back(std::string(name.c_str()) + " " + std::to_string(flags) + " " + std::to_string(tag));
    sound_u* sound = static_cast<sound_u*>(sound_u::create_instance(host_api::get_engine_usystem()));
    sound->state = 0;
    sound->add_ref();  // the mission's
    sound->add_ref();  // the test's
    held_sounds.push_back(sound);
    return sound;
}

// Sets up a line of three stops and records the sounds. The order matters in both directions: the
// base fixture is ready before the points are laid out, and the mission is gone before the base
// fixture is taken down.
class bus_missions : public cargo_test {
protected:
    void SetUp() override
    {
        cargo_test::SetUp();
        // The table is shared by the whole process, so its entry is kept here and put back in
        // TearDown; otherwise later tests would go on recording.
        saved_create_ = engine_api_table._snd_create;
        engine_api_table._snd_create = record_create;
        created_sounds.clear();
        // The quest point's points 0 to 3; the line's stops are points 1 to 3.
        for (const vec3_t& p : {vec3_t(0, 0, 0), vec3_t(100, 0, 0), vec3_t(100, 0, 200), vec3_t(300, 5, 200)})
            points.push_back(p);
        for (unsigned i = 1; i < points.size(); ++i) line.append(points[i]);
    }
    void TearDown() override
    {
        // The mission goes first, since its end still acts on the truck that the base fixture
        // owns.
        manager->destroy_current_mission();
        for (sound_u* sound : held_sounds) unit_base_t::release_link(sound);
        held_sounds.clear();
        cargo_test::TearDown();
        engine_api_table._snd_create = saved_create_;
    }

    // Makes a quest paying 5000. With lends_bus it also names a vehicle, and that is what makes
    // the mission lend a bus in place of the player's own truck.
    quest_data_u* make_bus_quest(bool lends_bus = false)
    {
        quest_data_u* quest = make_cargo_quest(5000.0f, false);
        if (lends_bus) {
            unit_base_t* bus = make_chat();  // any live unit stands for the bus's data
            // The quest's vehicle is assigned as a plain pointer, so its reference is added here.
            bus->add_ref();
            quest->vehicle = bus;
        }
        return quest;
    }
    // The template lets the same line and rotations start either the plain mission or the variant
    // with a model.
    template <class MISSION = bus_mission_ctrl_u>
    MISSION* start_bus(quest_data_u* quest)
    {
        MISSION* made = begin<MISSION>();
        made->start(quest, line, start_rotation, end_rotation);
        return made;
    }
    // The bus drives to position and a frame passes.
    void drive_to(const vec3_t& position)
    {
        // The bus jumps to the spot without driving there; the frame after it is what lets the
        // mission notice the stop.
        truck.vehicle_placement.position = position;
        frame(0.05);
    }
    static vec3_t marker_position(const bus_mission_ctrl_u* mission)
    {
        return mission->stop_marker.get_placement().position;
    }

    std::vector<vec3_t> points;
    array_dyn_t<vec3_t> line;
    // The two rotations differ, so a mix-up of start and end would show.
    quat_t start_rotation = turned(90);
    quat_t end_rotation = turned(30);

private:
    decltype(engine_api_table._snd_create) saved_create_ = nullptr;
};

// The distance includes height: 4 m across and 3 m up is exactly 5 m and arrives, while 3.1 m up
// gives about 5.06 m and does not. Speed matters only with must_stop, where 3 km/h is still slow
// enough and 4 is not.
TEST_F(bus_missions, the_bus_reaches_a_stop_within_5_m_and_with_must_stop_only_at_3_kmh)
{
    const struct {
        const char* what;
        vec3_t offset;
        bool must_stop;
        float speed_kmh;
        bool arrives;
    } cases[] = {
        {"5.0 m", {5.0f, 0, 0}, false, 50, true},
        {"5.01 m", {5.01f, 0, 0}, false, 0, false},
        {"4 m across, 3 m higher", {4, 3, 0}, false, 0, true},
        {"4 m across, 3.1 m higher", {4, 3.1f, 0}, false, 0, false},
        {"must stop: 2 m at 4 km/h", {0, 0, 2}, true, 4, false},
        {"must stop: 2 m at 3.0 km/h", {0, 0, 2}, true, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quest_data_u* quest = make_bus_quest();
        quest->must_stop = c.must_stop;
        // The bus waits far from the line during the start, so the move below alone decides the
        // result.
        truck.vehicle_placement.position = vec3_t(-1000, 0, 0);
        bus_mission_ctrl_u* mission = start_bus(quest);
        EXPECT_EQ(mission->must_stop, c.must_stop);
        truck.vehicle_placement.position = line[0] + c.offset;
        truck.speed_kmh = c.speed_kmh;
        // at_stop only answers the question; the frame that follows does the counting.
        EXPECT_EQ(mission->at_stop(), c.arrives);
        frame(0.05);
        EXPECT_EQ(mission->current_stop, c.arrives ? 1u : 0u);
        manager->destroy_current_mission();
    }
    // Without the player's vehicle no stop is reached.
    bus_mission_ctrl_u* mission = start_bus(make_bus_quest());
    truck.vehicle_placement.position = line[0];
    truck.vehicle = false;
    EXPECT_FALSE(mission->at_stop());
}

// The lent bus is put on the first stop, so one frame passes it without driving. The marker then
// moves to points 2 and 3 in turn, one stop ahead of the bus, and reaching the third stop ends the
// line as a success.
TEST_F(bus_missions, a_lent_bus_passes_the_first_stop_at_once_and_drives_to_the_others_with_the_marker_ahead)
{
    make_quest(MISSION_FINAL_QUEST);
    give_own_vehicle();
    bus_mission_ctrl_u* mission = start_bus(make_bus_quest(true));
    ASSERT_EQ(mission->get_stop_count(), 3u);
    // The lent bus stands at point 1 with the start rotation; the marker is there too.
    expect_near(truck.vehicle_placement.position, points[1]);
    EXPECT_EQ(truck.vehicle_placement.rotation, start_rotation);
    expect_near(marker_position(mission), points[1]);
    EXPECT_EQ(mission->get_target_orientation(), end_rotation);

    frame(0.05);
    EXPECT_EQ(mission->current_stop, 1u);
    expect_near(marker_position(mission), points[2]);
    expect_near(mission->get_target_position(), points[2]);
    // Stopping 4 m beyond the point is enough, being within the 5 m.
    drive_to(points[2] + vec3_t(0, 0, 4));
    EXPECT_EQ(mission->current_stop, 2u);
    expect_near(marker_position(mission), points[3]);
    EXPECT_EQ(mission->state, MISSION_IN_PROGRESS);
    drive_to(points[3]);
    EXPECT_EQ(mission->current_stop, 3u);
    EXPECT_EQ(mission->state, MISSION_FINAL_CHAT);
    EXPECT_FALSE(mission->failed);
    EXPECT_TRUE(truck.brake);
    // After the last stop there is no next one, so the target falls back to the origin.
    expect_near(mission->get_target_position(), vec3_t(0, 0, 0));
}

// A quest point starts a line through bus_mission_link_t: its stops are copied into the
// line, and the start is the line's own.
TEST_F(bus_missions, a_quest_points_start_copies_the_stops_into_the_line)
{
    make_quest(MISSION_FINAL_QUEST);
    give_own_vehicle();
    bus_mission_ctrl_u* mission = begin<bus_mission_ctrl_u>();
    bus_mission_link_t* link = mission;
    // The call takes a plain pointer and a count: points 1 to 3, which makes 3 stops.
    link->start_bus(make_bus_quest(true), &points[1], unsigned(points.size() - 1), start_rotation, end_rotation);
    ASSERT_EQ(mission->get_stop_count(), 3u);
    for (unsigned i = 0; i < 3; ++i) expect_near(mission->stops[i], points[i + 1]);
    expect_near(truck.vehicle_placement.position, points[1]);
    EXPECT_EQ(mission->get_target_orientation(), end_rotation);
}

// The last point belongs to the model and is not driven to, so three points make two stops. The
// first is passed at once under the lent bus, and reaching point 2 already brings the final chat.
TEST_F(bus_missions, a_bus_model_line_counts_one_stop_less_and_holds_its_model_at_the_last_point)
{
    make_quest(MISSION_FINAL_QUEST);
    quest_data_u* quest = make_bus_quest(true);
    // The generic marker and its animation serve as a model pair that can be obtained; their looks
    // do not matter here.
    quest->special_model.set(model_desc_obtain(string(MISSION_GENERIC_MARKER)));
    quest->special_model_anim.set(model_anim_obtain(string(MISSION_GENERIC_MARKER_ANIM)));
    give_own_vehicle();
    auto* mission = start_bus<bus_model_mission_ctrl_u>(quest);
    EXPECT_EQ(mission->get_stop_count(), 2u);
    // The model itself is made as the marker tests show; here it stands.
    const placement_t& stands = mission->special_model.get_placement();
    expect_near(stands.position, points[3]);
    EXPECT_EQ(stands.rotation, end_rotation);
    // The end rotation goes to the model alone, and the stop marker keeps the identity.
    EXPECT_EQ(mission->stop_marker.get_placement().rotation, quat_t());

    frame(0.05);
    EXPECT_EQ(mission->current_stop, 1u);  // point 1 passed at once
    drive_to(points[2]);
    EXPECT_EQ(mission->current_stop, 2u);
    EXPECT_EQ(mission->state, MISSION_FINAL_CHAT);
}

// blink_time runs through two halves of BUS_BLINK_SECONDS each: the first lamp is lit up to and
// including the middle, the second above it. Exactly one of them is lit after each frame.
TEST_F(bus_missions, the_lamps_flash_in_turn_every_tenth_of_a_second_also_while_the_final_chats_are_shown)
{
    make_quest(MISSION_FINAL_QUEST);
    bus_mission_ctrl_u* mission = start_bus(make_bus_quest());
    // Far from the stops, the line cannot end by itself during the sixteen frames.
    truck.vehicle_placement.position = vec3_t(-1000, 0, 0);
    bool second_seen = false, first_seen = false;
    int switches = 0;
    bool last_second = false;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Half of the frames run before this end and half after it, so the loop covers both the
        // drive and the open chat.
        if (i == 8) mission->finish(false, true);  // the fail chat opens and stays open
        frame(0.05);
        // The expected lamp is read from the mission's own clock and not counted in frames, so
        // rounding of the 0.05 s steps cannot upset the comparison.
        const bool is_second = mission->blink_time > BUS_BLINK_SECONDS;
        EXPECT_EQ((truck.light_flags & BUS_LAMP_SECOND) != 0, is_second);
        EXPECT_EQ((truck.light_flags & BUS_LAMP_FIRST) != 0, !is_second);
        EXPECT_LT(mission->blink_time, 2.0f * BUS_BLINK_SECONDS);
        (is_second ? second_seen : first_seen) = true;
        if (i > 0 && is_second != last_second) ++switches;
        last_second = is_second;
    }
    EXPECT_EQ(mission->state, MISSION_FINAL_CHAT);
    EXPECT_TRUE(first_seen && second_seen);
    // The frames cover eight intervals of 0.1 s, hence about seven switches; asking for six leaves
    // room for rounding at the edges.
    EXPECT_GE(switches, 6);  // 0.8 s: at least three on and three off
}

// The quest's values differ from one another and from the state set beforehand, so a field left
// alone or swapped with its neighbour would show.
TEST_F(bus_missions, start_plays_the_quests_sound_and_takes_its_limits_clock_hour_reward_and_points)
{
    environment_u* environment = static_cast<environment_u*>(environment_u::create_instance(system));
    environment->add_ref();
    // The reference and the owned flag taken here are given back together by release_owned at the
    // end.
    environment->set_owned(true);
    environment->set_time_hours(3);
    environment->set_crossfade(0.25f);
    quest_data_u* quest = make_bus_quest();
    quest->quest_sound = "/sound/quest/horn.ogg";
    quest->truck_damage_limit = 1.5f;
    quest->trailer_damage_limit = 0.75f;
    quest->time_limit = 120.0f;
    quest->game_time = 6;
    quest->points_reward = 3.0f;
    quest->must_stop = true;
    // Cleared first, so that the true found below must come from the start.
    truck.time_shown = false;
    truck.vehicle_placement = placement_t(vec3_t(7, 0, 8), turned(10));
    bus_mission_ctrl_u* mission = start_bus(quest);

    EXPECT_EQ(created_sounds, std::vector<std::string>{"/sound/quest/horn.ogg 4 10"});
    ASSERT_EQ(mission->quest_sound, held_sounds.at(0));
    EXPECT_EQ(mission->quest_sound->state & (SOUND_CHANGED | SOUND_REQUESTED), SOUND_CHANGED | SOUND_REQUESTED);
    EXPECT_EQ(mission->truck_damage_limit, 1.5f);
    EXPECT_EQ(mission->cargo_damage_limit, 0.75f);
    EXPECT_TRUE(mission->timed);
    EXPECT_EQ(mission->time_left, 120.0f);
    EXPECT_TRUE(truck.time_shown);
    // The quest's hour 6 replaces the 3 set above and reads as 6 times 60, or 360 minutes.
    EXPECT_EQ(environment->get_day_minutes(), 360u);
    EXPECT_EQ(environment->get_crossfade(), 1.0f);
    EXPECT_EQ(mission->money_reward, 5000.0f);
    EXPECT_EQ(mission->points_reward, 3.0f);
    EXPECT_TRUE(mission->must_stop);
    // The start placement is where the truck stood when the line began, not the first stop.
    expect_near(mission->start_placement.position, vec3_t(7, 0, 8));
    EXPECT_TRUE(truck.calls.empty());  // no vehicle in the quest: nothing lent
    manager->destroy_current_mission();
    unit_base_t::release_owned(environment);
}

// The quest has a model but no animation for it. That is logged, the model is never put at the
// last point and stays at the origin, and the mission goes on with its marker at the first stop.
TEST_F(bus_missions, a_bus_model_quest_without_its_animation_runs_as_a_plain_line_with_an_error)
{
    quest_data_u* quest = make_bus_quest();
    quest->special_model.set(model_desc_obtain(string(MISSION_GENERIC_MARKER)));
    auto* mission = start_bus<bus_model_mission_ctrl_u>(quest);
    EXPECT_TRUE(log.contains("Missing animation for bus model_mission!"));
    expect_near(mission->special_model.get_placement().position, vec3_t(0, 0, 0));
    expect_near(mission->stop_marker.get_placement().position, points[1]);
    EXPECT_EQ(mission->state, MISSION_IN_PROGRESS);
}

// A model line gives its last point to the model, so a single stop leaves 1 - 1 = 0 to count and
// fails just as an empty line does. The mission ends inside start, before a frame has run.
TEST_F(bus_missions, a_line_without_a_stop_to_count_ends_at_once_with_an_error_and_nothing_paid)
{
    const struct {
        const char* what;
        unsigned stops;
        bool is_model;
    } cases[] = {{"bus, no stop", 0, false}, {"bus model, no stop", 0, true}, {"bus model, one stop", 1, true}};
    give_own_vehicle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each case, so the message found below belongs to this one.
        log.clear();
        quest_data_u* quest = make_bus_quest(true);
        string_dyn_t name;
        ASSERT_TRUE(quest->get_name(&name));
        array_dyn_t<vec3_t> few;
        for (unsigned i = 0; i < c.stops; ++i) few.append(points[1]);
        // Both branches are brought to bus_mission_ctrl_u*, since the conditional needs one common
        // type.
        base_mission_ctrl_u* mission = c.is_model ? static_cast<bus_mission_ctrl_u*>(begin<bus_model_mission_ctrl_u>())
                                                  : begin<bus_mission_ctrl_u>();
        static_cast<bus_mission_ctrl_u*>(mission)->start(quest, few, start_rotation, end_rotation);
        EXPECT_TRUE(log.contains("[mission] The bus quest '" + std::string(name.c_str()) + "' has no stop to drive to"));
        EXPECT_EQ(manager->current_mission, nullptr);
        EXPECT_FALSE(mission->is_alive());
        EXPECT_TRUE(truck.payments.empty());
        // The quest lends a bus, yet no call reached the truck: the stops are checked before the
        // vehicle is exchanged.
        EXPECT_TRUE(truck.calls.empty());
        // Ending this way does not use up the quest; it can still be taken again.
        EXPECT_TRUE(manager->is_unfinished(quest));
        // Runs after the last look at the mission, whose memory may be reclaimed here.
        unit_system_t::clean_garbage();
    }
}

// Reaching the last counted stop pays, marks the quest as passed and takes it off the open list;
// destroying the mission afterwards is what returns the own truck.
TEST_F(bus_missions, the_last_stop_passes_the_quest_and_the_own_truck_comes_back_beside_the_bus)
{
    make_quest(MISSION_FINAL_QUEST);
    mission_testing::test_vehicle_u* own = give_own_vehicle();
    // Tank and damage are set before the start, because the mission remembers them when it lends
    // the bus and restores these very values at the end.
    truck.tank = 0.25f;
    truck.damage = 0.5f;
    quest_data_u* quest = make_bus_quest(true);
    quest->special_model.set(model_desc_obtain(string(MISSION_GENERIC_MARKER)));
    quest->special_model_anim.set(model_anim_obtain(string(MISSION_GENERIC_MARKER_ANIM)));
    auto* mission = start_bus<bus_model_mission_ctrl_u>(quest);
    frame(0.05);
    drive_to(points[2]);
    ASSERT_EQ(mission->state, MISSION_FINAL_CHAT);
    EXPECT_EQ(truck.payments, std::vector<float>{5000.0f});
    EXPECT_EQ(final_point()->chat, success_chat);
    EXPECT_EQ(truck.quests_passed, 1);
    EXPECT_EQ(truck.special_income, 5000.0f);
    EXPECT_FALSE(manager->is_unfinished(quest));
    // No second quest was opened here, so passing this one leaves none unfinished.
    EXPECT_TRUE(mission->game_completed);
    // A second finish in the same end counts nothing more.
    mission->finish(true, true);
    EXPECT_EQ(truck.quests_passed, 1);

    // Cleared so that the list below holds just the calls of the return, not those of the lending.
    truck.calls.clear();
    truck.vehicle_placement = placement_t(vec3_t(20, 0, 30), turned(45));
    manager->destroy_current_mission();
    expect_near(mission->special_model.get_placement().position, vec3_t(0, 0, 0));
    expect_near(mission->stop_marker.get_placement().position, vec3_t(0, 0, 0));
    // The end also empties the line and lets go of the quest; the mission object itself is still
    // readable here.
    EXPECT_EQ(mission->stops.count, 0u);
    EXPECT_EQ(mission->quest, nullptr);
    EXPECT_EQ(truck.vehicle_unit, own);
    // The own truck appears 5 m from the bus along the world's x axis, at 25 instead of 20,
    // although the bus is turned by 45 degrees. Tank and damage come last, after the vehicle has
    // been exchanged and placed.
    EXPECT_EQ(truck.calls,
              (std::vector<std::string>{"set vehicle", "relink", "freeze", "placement 25 0 30", "drop", "stop",
                                        "interior", "driver", "relink", "tank 0.250000", "damage 0.500000"}));
    // It takes over the heading of the bus, not the one it had before.
    EXPECT_EQ(own->placed.rotation, turned(45));
}

// The failure shows the fail chat, pays nothing and neither counts the quest as passed nor removes
// it, so the player can try it again.
TEST_F(bus_missions, a_failed_line_keeps_the_quest_open)
{
    make_quest(MISSION_FINAL_QUEST);
    make_bus_quest();  // another quest stays open
    quest_data_u* quest = make_bus_quest();
    bus_mission_ctrl_u* mission = start_bus(quest);
    mission->finish(false, false);
    EXPECT_TRUE(truck.payments.empty());
    EXPECT_EQ(final_point()->chat, fail_chat);
    EXPECT_EQ(truck.quests_passed, 0);
    EXPECT_TRUE(manager->is_unfinished(quest));
}

}  // namespace
}  // namespace zelvo
