// The tutorial: its six steps as frames of a test truck, the key hints, the trailer at the
// third place, the delivery at the fourth and the end.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "game/engine_api.h"
#include "game/management/missions/tests/cargo_fixture.h"
#include "game/management/missions/tutorial_mission_ctrl.h"
#include "zxshared/host_api/inp_record.h"

namespace zelvo {
namespace {

using mission_testing::trailer_actor_u;

// The keys bound to impulses, by impulse code.
std::map<unsigned, std::string> bound_keys;
// An impulse carries no code of its own in these tests: its index in this array is the code, which
// first_trigger_of recovers from the pointer.
inp_impulse_t impulses[256];
// One trigger serves all lookups, so a returned name holds until the next lookup overwrites it.
inp_trigger_t key_trigger;

inp_impulse_t* impulse_of(unsigned code)
{
    // The bound matches the array size; a code of 256 or more gives null, as for an impulse that
    // does not exist.
    return code < 256 ? &impulses[code] : nullptr;
}

inp_trigger_t* first_trigger_of(inp_impulse_t* impulse, inp_trigger_t* after)
{
    const auto found = bound_keys.find(unsigned(impulse - impulses));
    // An impulse has at most one trigger here, so a search that continues after an earlier one
    // ends at once.
    if (after || found == bound_keys.end()) return nullptr;
    std::memset(&key_trigger, 0, sizeof key_trigger);
    // strncpy adds no terminator when the name fills the buffer; the zeroed memory and the size
    // less one keep the last byte zero.
    std::strncpy(key_trigger.name, found->second.c_str(), sizeof key_trigger.name - 1);
    return &key_trigger;
}

// The places lie 10 apart along x, so a truck within 2 of one cannot also be near the next, and x
// alone tells which place was used.
const placement_t places[4] = {
    {vec3_t(10, 0, 0), quat_t()},
    {vec3_t(20, 0, 0), quat_t()},
    {vec3_t(30, 0, 0), quat_t()},
    {vec3_t(40, 0, 0), quat_t()},
};

void expect_near_x(const vec3_t& got, float x)
{
    EXPECT_NEAR(got.x, x, 1e-4f);
    EXPECT_NEAR(got.y, 0.0f, 1e-4f);
    EXPECT_NEAR(got.z, 0.0f, 1e-4f);
}

// The fixture puts its own key lookup into the engine table, which is global, so the saved
// functions must be put back after each test.
class tutorial : public cargo_test {
protected:
    void SetUp() override
    {
        cargo_test::SetUp();
        saved_impulse_ = engine_api_table._inp_get_impulse_code;
        saved_search_ = engine_api_table._inp_search_trigger_impulse;
        engine_api_table._inp_get_impulse_code = impulse_of;
        engine_api_table._inp_search_trigger_impulse = first_trigger_of;
        // The map outlives a test and one test erases an entry, so the bindings are set anew each
        // time.
        bound_keys = {{TUTORIAL_IMPULSE_ENGINE, "e"}, {TUTORIAL_IMPULSE_PARKING_BRAKE, "space"},
                      {TUTORIAL_IMPULSE_ATTACH, "t"}};
        // The brake starts engaged; otherwise its step would pass without the player doing
        // anything.
        truck.brake = true;
    }
    void TearDown() override
    {
        engine_api_table._inp_get_impulse_code = saved_impulse_;
        engine_api_table._inp_search_trigger_impulse = saved_search_;
        cargo_test::TearDown();
    }
    // A smaller count hands over fewer places and drives the error path. In that case the mission
    // destroys itself inside start, so the returned pointer must not be used.
    tutorial_mission_ctrl_u* start_tutorial(unsigned count = 4)
    {
        quest = make_cargo_quest();
        EXPECT_TRUE(quest->set_name(string("quest.tutorial")));
        tutorial_mission_ctrl_u* made = begin<tutorial_mission_ctrl_u>();
        made->start(quest, places, count);
        return made;
    }
    // One frame; the HUD messages it showed.
    std::vector<std::string> step_frame(double seconds)
    {
        // Old messages are cleared first, so the result holds what this one frame showed, in
        // order.
        truck.messages.clear();
        frame(seconds);
        return truck.messages;
    }
    void near(unsigned place, float dx)
    {
        truck.vehicle_placement = placement_t(places[place].position + vec3_t(dx, 0, 0), quat_t());
    }

    quest_data_u* quest = nullptr;

private:
    decltype(engine_api_table._inp_get_impulse_code) saved_impulse_ = nullptr;
    decltype(engine_api_table._inp_search_trigger_impulse) saved_search_ = nullptr;
};

// The test truck records a message as its text followed by the seconds it is shown, hence the 8
// and the 4 at the ends.
const char engine_hint[] = "@@tut_start1@@ \"<color value=FF00FF00>e<color value=FFffFFff>\" @@tut_start2@@ 8";
const char brake_hint[] = "@@tut_start1@@ \"<color value=FF00FF00>space<color value=FFffFFff>\" @@tut_park1@@ 4";
const char praise[] = "@@tut_great@@ 8";

TEST_F(tutorial, each_step_waits_4_s_shows_its_hint_in_the_fifth_second_and_checks_from_the_fourth_on)
{
    tutorial_mission_ctrl_u* mission = start_tutorial();
    ASSERT_EQ(manager->current_mission, mission);
    // step_time starts at 4: the first frame is already in the hint second.
    const struct {
        double seconds;
        bool engine, brake;
        uint32_t step;
        std::vector<std::string> shown;
    } frames[] = {
        {0.5, false, true, TUTORIAL_ENGINE, {engine_hint}},  // 4.5 s: hint, engine off
        {0.5, false, true, TUTORIAL_ENGINE, {}},             // 5.0 s: no hint, still checked
        {0.5, true, true, TUTORIAL_PARKING_BRAKE, {praise}},  // the engine runs: praised
        {3.5, true, false, TUTORIAL_PARKING_BRAKE, {}},      // 3.5 s: waits (brake already off)
        {0.5, true, false, TUTORIAL_DRIVE, {brake_hint, praise}},  // 4.0 s: hint and done
        {4.25, true, false, TUTORIAL_DRIVE, {"@@tut_move@@ 4"}},  // away from the place
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << "step " << mission->step << " at " << mission->step_time);
        truck.engine = f.engine;
        truck.brake = f.brake;
        // Five away gives a squared distance of 25 against the limit of 4, so the drive step in
        // the last row shows its hint but does not pass.
        near(0, 5.0f);
        EXPECT_EQ(step_frame(f.seconds), f.shown);
        EXPECT_EQ(mission->step, f.step);
    }
}

TEST_F(tutorial, a_hint_whose_key_is_not_bound_is_left_out_and_so_is_the_check_in_that_frame)
{
    bound_keys.erase(TUTORIAL_IMPULSE_ENGINE);
    tutorial_mission_ctrl_u* mission = start_tutorial();
    truck.engine = true;
    // At 4.5 s the engine already runs, yet the missing key ends the step's work before the check
    // is reached.
    EXPECT_TRUE(step_frame(0.5).empty());
    EXPECT_EQ(mission->step, TUTORIAL_ENGINE);
    // From the fifth second on the step checks without a hint.
    EXPECT_EQ(step_frame(0.5), std::vector<std::string>{praise});
    EXPECT_EQ(mission->step, TUTORIAL_PARKING_BRAKE);
}

TEST_F(tutorial, the_driving_steps_need_the_place_within_2_m_and_the_reverse_gear_then_the_trailer_stands_at_the_third)
{
    tutorial_mission_ctrl_u* mission = start_tutorial();
    mission->step = TUTORIAL_DRIVE;
    // A time of 5 s lies past both the wait and the hint second, so the next frame goes straight
    // to the check.
    mission->step_time = 5.0f;
    const struct {
        uint32_t step;
        unsigned place;
        float dx;
        int gear;
        uint32_t then;
    } frames[] = {
        {TUTORIAL_DRIVE, 0, 2.0f, 1, TUTORIAL_DRIVE},       // squared distance 4: not yet
        {TUTORIAL_DRIVE, 0, 1.9f, 1, TUTORIAL_REVERSE},     // 3.61: done
        {TUTORIAL_REVERSE, 1, 0.5f, 1, TUTORIAL_REVERSE},   // at the place in a forward gear
        {TUTORIAL_REVERSE, 1, 0.5f, -1, TUTORIAL_HITCH},    // in reverse
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << "step " << f.step << " dx " << f.dx << " gear " << f.gear);
        ASSERT_EQ(mission->step, f.step);
        // Each passed step resets the time to 0, and the next row would otherwise just wait.
        mission->step_time = 5.0f;
        near(f.place, f.dx);
        truck.gear = f.gear;
        step_frame(0.1);
        EXPECT_EQ(mission->step, f.then);
    }
    // The drive step moves the index from 0 to 1; the reverse step moves it to 2 for the trailer
    // and then to 3 for the delivery.
    EXPECT_EQ(mission->place_index, 3u);
    ASSERT_NE(trailer(), nullptr);
    EXPECT_NEAR(trailer()->placement.position.x, 30.0f, 1e-4f);
    EXPECT_NEAR(trailer()->placement.position.y, 1.0f, 1e-4f);
    // The trailer belongs to the third place, x 30, but is set 1 higher and 4 back along z rather
    // than on the point itself.
    EXPECT_NEAR(trailer()->placement.position.z, -4.0f, 1e-4f);
    EXPECT_EQ(trailer()->drops, 1);
    EXPECT_EQ(trailer()->data, quest->trailer);
}

TEST_F(tutorial, a_hitched_trailer_leads_to_the_delivery_which_ends_the_tutorial_without_a_bonus)
{
    make_quest(MISSION_FINAL_QUEST);
    tutorial_mission_ctrl_u* mission = start_tutorial();
    // The test enters at the reverse step with its matching index, so that the trailer is made by
    // the mission's own code and the delivery can be checked against it.
    mission->step = TUTORIAL_REVERSE;
    mission->place_index = 1;
    mission->step_time = 5.0f;
    truck.gear = -1;
    near(1, 0.0f);
    step_frame(0.1);
    ASSERT_EQ(mission->step, TUTORIAL_HITCH);
    mission->step_time = 5.0f;
    step_frame(0.1);
    EXPECT_EQ(mission->step, TUTORIAL_HITCH);  // no trailer yet
    truck.trailer = true;
    // With the frame's 0.1 s this gives 4.1 s, inside the hint second, so the hint and the praise
    // come in the same frame.
    mission->step_time = 4.0f;
    EXPECT_EQ(step_frame(0.1), (std::vector<std::string>{
                                   "@@tut_connect@@ \"<color value=FF00FF00>t<color value=FFffFFff>\" @@tut_connect2@@ 4",
                                   praise}));
    ASSERT_EQ(mission->step, TUTORIAL_DELIVER);
    expect_near_x(mission->get_target_position(), 40.0f);

    // The axle is 2.9 from x 40 and 3 above it, and still counts: height is ignored. At 43.0 the
    // distance is exactly 3, which is no longer inside.
    trailer()->axle = placement_t(vec3_t(42.9f, 3, 0), quat_t());
    EXPECT_TRUE(mission->is_at_target());
    EXPECT_FALSE(mission->backing_bonus);
    trailer()->axle = placement_t(vec3_t(43.0f, 0, 0), quat_t());
    EXPECT_FALSE(mission->is_at_target());

    mission->finish(true, true);
    EXPECT_EQ(mission->avatar, string("secretary"));
    EXPECT_EQ(final_point()->avatar, "secretary");
    EXPECT_EQ(final_point()->chat, success_chat);
    EXPECT_EQ(truck.quests_passed, 1);
    EXPECT_FALSE(manager->is_unfinished(quest));
    // The end is closed after the first call, so a second one must not count the quest again.
    mission->finish(true, true);
    EXPECT_EQ(truck.quests_passed, 1);
}

TEST_F(tutorial, three_places_are_too_few_the_error_names_the_quest_and_the_mission_ends_unpaid)
{
    start_tutorial(3);
    EXPECT_EQ(manager->current_mission, nullptr);
    EXPECT_TRUE(log.contains("[mission] The tutorial quest 'quest.tutorial' gives 3 places; it needs 4."));
    // The quest stays unfinished and nothing is paid, so a badly set up tutorial costs the player
    // nothing and is not marked as passed.
    EXPECT_TRUE(truck.payments.empty());
    EXPECT_TRUE(manager->is_unfinished(quest));
}

}  // namespace
}  // namespace zelvo
