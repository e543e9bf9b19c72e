// The base mission: its countdown and damage limits, its end with the payment and the two
// closing conversations, the retry question, the backing bonus and the completed game.
#include <gtest/gtest.h>

#include "game/management/missions/tests/mission_fixture.h"
#include "game/ui/ui_msgbox_box.h"

namespace zelvo {

namespace {

// Adds one shortcut to mission_test, whose truck, manager and records the cases below read and
// change directly.
class base_mission : public mission_test {
protected:
    // A running mission with the default limits.
    test_mission_u* running_mission()
    {
        test_mission_u* m = start_mission();
        // start_mission leaves the mission waiting as if its intro still played, and the countdown
        // does not move until this flag is set.
        m->running = true;
        return m;
    }
};

// Two frames of 0.1 s use up the 0.2 s and leave exactly 0, which is still in time; the third goes
// below and fails. The equality check can hold because 0.2f is exactly twice 0.1f in binary.
TEST_F(base_mission, the_countdown_fails_the_mission_only_below_zero_with_the_brake_engaged)
{
    make_quest(MISSION_FINAL_QUEST);
    test_mission_u* m = running_mission();
    m->timed = true;
    m->time_left = 0.2f;
    frame(0.1);
    frame(0.1);
    EXPECT_EQ(m->time_left, 0.0f);
    EXPECT_FALSE(m->failed) << "exactly 0 does not fail yet";
    EXPECT_EQ(truck.mission_time, 0.0f) << "the HUD shows the time left";
    frame(0.1);
    EXPECT_TRUE(m->failed);
    EXPECT_FALSE(m->running);
    EXPECT_TRUE(truck.brake);
    EXPECT_EQ(m->state, MISSION_FINAL_CHAT);
}

// The frame of 1 s leaves the 100 s alone because the mission is not running, whereas reduce_time
// works regardless: 100 less 30 gives 70, and 70 less 120 is held at 0 instead of going negative.
TEST_F(base_mission, a_timed_mission_counts_down_only_while_running_and_reduce_time_stops_at_zero)
{
    test_mission_u* m = start_mission();
    m->timed = true;
    m->time_left = 100.0f;
    frame(1.0);
    EXPECT_EQ(m->time_left, 100.0f) << "not running yet: the intro plays";
    m->reduce_time(30.0f);
    EXPECT_EQ(m->time_left, 70.0f);
    m->reduce_time(120.0f);
    EXPECT_EQ(m->time_left, 0.0f);
}

TEST_F(base_mission, damage_fails_the_mission_strictly_above_a_limit_without_the_brake_and_ends_it_once)
{
    struct damage_case_t {
        const char* name;
        float truck_damage;
        float cargo_damage;
        bool fails;
    };
    // Both default limits are 2, so 2.0 passes and 2.01 fails. The last case breaks both limits in
    // one frame, which must still count as a single end.
    const damage_case_t cases[] = {
        {"both at the limit", 2.0f, 2.0f, false},
        {"truck above", 2.01f, 0.0f, true},
        {"cargo above", 0.0f, 2.01f, true},
        {"both above in one frame", 3.0f, 3.0f, true},
    };
    for (const damage_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The sound list and the brake belong to the fixture and outlive a case, so both are reset
        // before the next mission.
        mission_records.sounds.clear();
        truck.brake = false;
        test_mission_u* m = running_mission();
        truck.damage = c.truck_damage;
        m->cargo_damage = c.cargo_damage;
        frame();
        EXPECT_EQ(m->failed, c.fails);
        // Unlike a run-out countdown, a failure through damage leaves the brake alone.
        EXPECT_FALSE(truck.brake);
        EXPECT_EQ(mission_records.sounds.size(), c.fails ? 1u : 0u) << "one end, one failure sound";
    }
}

TEST_F(base_mission, a_failure_plays_its_sound_once_and_shows_the_final_chat)
{
    quest_data_u* final_quest = make_quest(MISSION_FINAL_QUEST);
    test_mission_u* m = running_mission();
    chat_data_u* fail_chat = make_chat();
    // The field below is a plain pointer, so the reference that goes with it is added by hand.
    fail_chat->add_ref();
    m->chat_override = fail_chat;
    m->avatar = "boss";
    // The first argument is the outcome, the second whether the brake is engaged.
    m->finish(false, true);
    EXPECT_EQ(mission_records.sounds, (std::vector<std::string>{"/sound/ui/uaa.ogg 0 10"}));
    ASSERT_EQ(mission_records.made.size(), 1u);
    EXPECT_TRUE(mission_records.made[0]->state & SOUND_REQUESTED) << "the sound is played";
    EXPECT_TRUE(m->failed);
    EXPECT_TRUE(truck.brake);
    test_quest_point_u* point = final_point();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->quest, final_quest);
    EXPECT_EQ(point->chat, fail_chat) << "the override opens the conversation";
    EXPECT_EQ(point->avatar, "boss");
    EXPECT_TRUE(point->final);
    EXPECT_EQ(point->shows, 1);
    EXPECT_TRUE(truck.payments.empty());
}

// With skip_final_on_failure the end goes directly to the summary state and makes no final point.
// The next frame then asks the retry question instead of showing a summary.
TEST_F(base_mission, a_failure_that_skips_the_final_chat_goes_straight_to_the_retry_question)
{
    make_quest(MISSION_FINAL_QUEST);
    test_mission_u* m = running_mission();
    m->skip_final_on_failure = true;
    m->finish(false, false);
    EXPECT_EQ(m->state, MISSION_SUMMARY);
    EXPECT_EQ(final_point(), nullptr);
    frame();
    EXPECT_EQ(mission_records.boxes, (std::vector<std::string>{" |@@ui_want_retry@@|3|2"}));
    EXPECT_TRUE(m->retry_pending);
    // The state goes back to in progress while the question is open, so retry_pending is what
    // marks the wait.
    EXPECT_EQ(m->state, MISSION_IN_PROGRESS);
}

// A quarter of 1000 is held back: 750 is paid and 250 shown as the penalty. The quest point must
// carry the same figures as the payment.
TEST_F(base_mission, a_success_pays_the_reward_less_the_penalty_and_shows_both_amounts)
{
    quest_data_u* final_quest = make_quest(MISSION_FINAL_QUEST, 0, true, 2);
    test_mission_u* m = running_mission();
    m->money_reward = 1000.0f;
    m->penalty_fraction = 0.25f;
    m->finish(true, true);
    EXPECT_EQ(truck.payments, (std::vector<float>{750.0f}));
    test_quest_point_u* point = final_point();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->paid, 750.0f);
    EXPECT_EQ(point->penalty, 250.0f);
    // The quest is made with two chats and either may be picked, so the check accepts both.
    EXPECT_TRUE(point->chat == final_quest->initial_chat.data[0] || point->chat == final_quest->initial_chat.data[1])
        << "one of the quest's initial chats";
    EXPECT_EQ(point->avatar, "quest");
    EXPECT_TRUE(mission_records.sounds.empty());

    // Neither a repeated success nor a late failure changes the end: there is no second payment
    // and no failure sound. The brake step comes before that guard, hence three brake calls for
    // three finishes.
    m->finish(true, true);
    m->finish(false, true);
    EXPECT_EQ(truck.payments.size(), 1u) << "a second finish in the same end only engages the brake";
    EXPECT_EQ(truck.brake_calls, 3);
    EXPECT_TRUE(mission_records.sounds.empty());
}

// Payment must not depend on the conversation. Whether the final quest is missing or has no chats,
// the 400 is paid and the state moves on, with no point shown.
TEST_F(base_mission, a_success_is_paid_even_when_its_final_conversation_cannot_be_made)
{
    struct final_case_t {
        const char* name;
        bool has_quest;
        unsigned chats;
    };
    const final_case_t cases[] = {{"no final quest", false, 0}, {"a final quest without chats", true, 0}};
    for (const final_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The case without a quest comes first, before this test has made one.
        if (c.has_quest) make_quest(MISSION_FINAL_QUEST, 0, true, c.chats);
        truck.payments.clear();
        test_mission_u* m = running_mission();
        m->money_reward = 400.0f;
        m->finish(true, false);
        EXPECT_EQ(truck.payments, (std::vector<float>{400.0f}));
        EXPECT_EQ(m->state, MISSION_FINAL_CHAT);
        EXPECT_TRUE(final_point() == nullptr || final_point()->shows == 0);
    }
}

TEST_F(base_mission, without_a_truck_finish_does_nothing_after_the_brake_step)
{
    make_quest(MISSION_FINAL_QUEST);
    test_mission_u* m = running_mission();
    // The truck is taken away after the start, so that finish alone has to cope with its absence.
    manager->truck = nullptr;
    m->finish(false, true);
    EXPECT_FALSE(m->failed);
    EXPECT_EQ(m->state, MISSION_IN_PROGRESS);
    EXPECT_TRUE(mission_records.sounds.empty());
}

// Walks through the whole end of a success. The truck goes from 10 to 15 points, which just
// reaches the quest at 15 and gives the secretary one line. Each conversation holds its state
// until it is closed, and closing the summary ends the mission.
TEST_F(base_mission, the_final_chat_is_waited_for_then_the_summary_then_the_end)
{
    make_quest(MISSION_FINAL_QUEST);
    make_quest(MISSION_SECRETARY_QUEST);
    quest_data_u* unlocked = make_quest("", 15);
    unlocked->name = "Big Job";
    // The list is filled directly here, so the reference for its entry is added by hand.
    unlocked->add_ref();
    manager->unfinished_quests.append(unlocked);
    truck.points = 10.0f;
    test_mission_u* m = running_mission();
    m->points_reward = 5.0f;
    m->finish(true, true);
    test_quest_point_u* first = final_point();
    ASSERT_NE(first, nullptr);
    frame();
    EXPECT_EQ(final_point(), first) << "state 1 waits while the chat is open";
    // Clearing the flag stands for the player closing the conversation; the next frame notices it.
    first->chat_open = false;
    frame();
    EXPECT_EQ(m->state, MISSION_SUMMARY);
    test_quest_point_u* summary = final_point();
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(summary, first);
    EXPECT_EQ(summary->avatar, "secretary");
    EXPECT_EQ(summary->lines, (std::vector<std::string>{"Quest - Big Job"}));
    EXPECT_EQ(summary->shows, 1);
    // The points are added on entering the summary, not in finish.
    EXPECT_EQ(truck.added_points, (std::vector<float>{5.0f}));
    frame();
    EXPECT_EQ(mission(), m) << "state 2 waits for the summary";
    summary->chat_open = false;
    frame();
    EXPECT_EQ(mission(), nullptr) << "the mission destroyed itself";
    // The mission object is still read after its end, so its memory must outlast its destruction.
    EXPECT_FALSE(m->is_alive());
    EXPECT_TRUE(mission_records.boxes.empty());
}

// The first case raises 10 points to 11, short of the quest at 15. The second would reach 20, but
// a failure brings no points, so nothing unlocks. Both make the secretary's point without ever
// showing it.
TEST_F(base_mission, a_summary_without_lines_is_not_shown_and_a_failure_makes_no_lines_nor_points)
{
    make_quest(MISSION_SECRETARY_QUEST);
    quest_data_u* unlockable = make_quest("", 15);
    unlockable->add_ref();
    manager->unfinished_quests.append(unlockable);
    truck.points = 10.0f;
    struct summary_case_t {
        const char* name;
        float points_reward;
        bool fails;
    };
    const summary_case_t cases[] = {{"nothing unlocked", 1.0f, false}, {"failed", 10.0f, true}};
    for (const summary_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        truck.added_points.clear();
        test_mission_u* m = running_mission();
        m->points_reward = c.points_reward;
        m->finish(!c.fails, false);
        frame();
        ASSERT_EQ(m->state, MISSION_SUMMARY);
        test_quest_point_u* summary = final_point();
        ASSERT_NE(summary, nullptr);
        EXPECT_TRUE(summary->lines.empty());
        EXPECT_EQ(summary->shows, 0) << "no line, no secretary";
        // A success adds its points even when they unlock nothing.
        EXPECT_EQ(truck.added_points.size(), c.fails ? 0u : 1u);
    }
}

TEST_F(base_mission, the_retry_question_waits_then_yes_puts_the_truck_back_and_any_answer_ends_the_mission)
{
    struct retry_case_t {
        const char* name;
        uint32_t result;
        bool placed;
    };
    const retry_case_t cases[] = {{"yes", 2, true}, {"no", 4, false}, {"closed", 8, false}};
    for (const retry_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        truck.placements = 0;
        test_mission_u* m = running_mission();
        m->skip_final_on_failure = true;
        m->start_placement.position = vec3_t(1, 2, 3);
        m->finish(false, false);
        frame();
        ASSERT_TRUE(m->retry_pending);
        // The answer is already present along with the open flag, which proves that the mission
        // waits for the flag to go and not for an answer to appear.
        mission_records.box_result = c.result | UI_MSGBOX_OPEN;
        frame();
        EXPECT_EQ(mission(), m) << "still open: waiting";
        mission_records.box_result = c.result;
        frame();
        EXPECT_EQ(mission(), nullptr);
        // Just the answer 2 puts the truck back at the start placement; 4 and 8 end the mission
        // without moving it.
        EXPECT_EQ(truck.placements, c.placed ? 1 : 0);
        if (c.placed) {
            EXPECT_EQ(truck.placement.position.x, 1.0f);
        }
    }
}

// Both flags are set by hand, so this covers just what the end does with them. The bonus adds its
// one point even though no points_reward is set and no secretary quest exists.
TEST_F(base_mission, a_success_with_the_backing_bonus_gives_a_point_and_the_last_quest_completes_the_game)
{
    test_mission_u* m = running_mission();
    m->backing_bonus = true;
    m->game_completed = true;
    m->finish(true, false);
    frame();  // state 1: no final point to wait for, no secretary quest
    frame();  // state 2
    EXPECT_EQ(mission(), nullptr);
    EXPECT_EQ(truck.added_points, (std::vector<float>{1.0f}));
    EXPECT_EQ(truck.messages, (std::vector<std::string>{"@@ui_great_backing_bonus@@ 5", "@@ui_game_completed@@ 10"}));
    EXPECT_EQ(mission_records.sounds, (std::vector<std::string>{"/sound/ui/aplaus.ogg 0 10"}));
    EXPECT_FALSE(truck.time_shown) << "the destroyed mission hid its time";
}

// The base class answers these four calls itself with a zero vector or the identity rotation. Four
// log entries mean that each call reported once.
TEST_F(base_mission, the_position_slots_report_a_pure_method_and_answer_zero_and_the_identity)
{
    test_mission_u* m = start_mission();
    EXPECT_EQ(m->get_subject_position().x, 0.0f);
    EXPECT_EQ(m->get_marker_position().z, 0.0f);
    EXPECT_EQ(m->get_target_orientation().w, 1.0f);
    EXPECT_EQ(m->get_subject_orientation().w, 1.0f);
    EXPECT_EQ(log.count(), 4u);
    EXPECT_TRUE(log.contains("base_mission_ctrl.cpp"));
    EXPECT_TRUE(log.contains("Pure method called!"));
}

}  // namespace

}  // namespace zelvo
