// The conversation of a mission item without the UI (the window tests run over the UI
// harness): the walk over step probabilities as a table of chat graphs and seeded draws,
// the answers that follow the branches and end the conversation, the texts expanded and
// translated.
#include <cstring>

#include "game/management/missions/base_mission_ctrl.h"
#include "mission_fixture.h"
#include "zxcore/runtime/random.h"
#include "zxshared/localize/lcl.h"

namespace zelvo {
namespace {

constexpr unsigned SEED = 77;

// Drives a quest item's conversation directly and reads the result from its fields and the
// journal. Random draws are made repeatable by seeding with SEED right before a walk, so that
// expected steps can be worked out from the draws themselves.
class mission_chat : public mission_test {
protected:
    void SetUp() override
    {
        mission_test::SetUp();
        quest = add_point_item<test_quest_item_u>();
        quest->set_node(0, add_node(vec3_t(0, 0, 0)));
    }
    // The first draws after SEED: v_rand, then v_rand_u(1), then v_rand.
    static void first_draws(float* d1, float* d2)
    {
        v_seed(SEED);
        *d1 = v_rand();
        // Stands for the pick among a step's nexts, which takes one step of the generator even
        // when there is just one to choose from. Without it d2 would be the number the walk spends
        // on that pick, not its second probability draw.
        v_rand_u(1);
        *d2 = v_rand();
    }
    test_quest_item_u* quest = nullptr;
};

TEST_F(mission_chat, the_walk_keeps_a_step_within_its_probability_and_replaces_it_otherwise)
{
    float d1 = 0, d2 = 0;
    first_draws(&d1, &d2);
    // The cases need a first draw strictly between 0 and 1: a probability of 1 must hold, a
    // probability of 0 must fail, and there must be a smaller float to step down to.
    ASSERT_LT(d1, 1.0f);
    ASSERT_GT(d1, 0.0f);
    // The closest float below the draw puts the test right on the boundary. A step stays when the
    // draw is at most its probability, so d1 itself keeps the step and the next smaller value
    // replaces it.
    const float below_d1 = std::nextafter(d1, 0.0f);
    const float below_d2 = std::nextafter(d2, 0.0f);

    struct walk_case_t {
        const char* name;
        float first;       // probability of the first step
        float next;        // of its one positive next
        bool next_alive;   // whether that next is alive
        bool has_next;     // whether the first step has a positive next at all
        const char* shown; // the step shown: "first", "next" or "last" (the next's next)
    };
    // In the case "drawn again, above", the first draw d1 exceeds below_d1 and the walk moves to
    // next. The second draw d2 exceeds below_d2 and it moves to last, whose probability of 1 ends
    // the walk. With no living next to move to, the walk stays on the first step although its
    // probability is 0.
    const walk_case_t cases[] = {
        {"probability 1", 1.0f, 1.0f, true, true, "first"},
        {"above 1", 2.0f, 1.0f, true, true, "first"},
        {"a draw equal to it", d1, 1.0f, true, true, "first"},
        {"a draw above it", below_d1, 1.0f, true, true, "next"},
        {"the next is drawn again, equal", below_d1, d2, true, true, "next"},
        {"the next is drawn again, above", below_d1, below_d2, true, true, "last"},
        {"no positive next", 0.0f, 1.0f, true, false, "first"},
        {"only a dead next", 0.0f, 1.0f, false, true, "first"},
    };
    int n = 0;
    for (const walk_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The units of all cases live until TearDown, so the number gives each case names of its
        // own.
        const std::string tag = std::to_string(n++);
        chat_data_u* first = step("f" + tag, CHAT_PLAIN, c.first);
        chat_data_u* next = step("n" + tag, CHAT_PLAIN, c.next);
        chat_data_u* last = step("l" + tag, CHAT_PLAIN, 1.0f);
        add_link(&next->positive_nexts, last);
        if (c.has_next) add_link(&first->positive_nexts, next);
        // The link and the test's own reference remain after this, so the walk meets a link to a
        // unit that is no longer alive.
        if (!c.next_alive) static_cast<unit_base_t*>(next)->destroy();
        quest->chat.set(first);
        // Seeded only now, after the setup, so that the walk's first draw is d1. Emptying the
        // journal next leaves only what show_chat itself writes for the check below.
        v_seed(SEED);
        journal.take();
        quest->show_chat();
        const chat_data_u* expected = std::strcmp(c.shown, "first") == 0 ? first
                                      : std::strcmp(c.shown, "next") == 0 ? next
                                                                           : last;
        EXPECT_EQ(quest->chat.get(), expected);
        EXPECT_TRUE(quest->in_chat);
        EXPECT_TRUE(player.parking_brake);
        EXPECT_EQ(journal.take(), std::vector<std::string>{"brake 1"});
    }
}

TEST_F(mission_chat, a_walk_that_never_lands_shows_its_step_after_64_draws)
{
    // A probability of -1 lies below every draw, and the only next is the step itself, so nothing
    // but the limit on draws can end this walk.
    chat_data_u* loop = step("loop", CHAT_PLAIN, -1.0f);
    add_link(&loop->positive_nexts, loop);
    quest->chat.set(loop);
    v_seed(SEED);
    quest->show_chat();
    EXPECT_EQ(quest->chat.get(), loop);
    EXPECT_TRUE(quest->in_chat);
    // 64 draws and the 63 picks between them, each one step of the shared generator.
    const float after = v_rand();
    // The same seed is replayed by hand for 2 * 64 - 1 = 127 steps. The number after them equals
    // the one drawn after the walk only if the walk used up exactly as many, so a changed limit or
    // an extra draw shows up here.
    v_seed(SEED);
    for (unsigned i = 0; i < 2 * MISSION_CHAT_MAX_DRAWS - 1; ++i) v_rand();
    EXPECT_EQ(v_rand(), after);
}

TEST_F(mission_chat, answers_follow_their_branches_and_an_end_step_ends_the_conversation)
{
    chat_data_u* end = step("end", CHAT_END);
    chat_data_u* yes = step("yes", CHAT_PLAIN);
    chat_data_u* no = step("no", CHAT_PLAIN);
    chat_data_u* timed = step("timed", CHAT_TIMED);
    chat_data_u* heavy = step("heavy", CHAT_OVERWEIGHT);
    add_link(&end->positive_nexts, yes);
    add_link(&end->negative_nexts, no);
    // From timed, three positive answers run the whole chain: the first leads to heavy, the second
    // to end, and the third, given on end, starts the mission.
    add_link(&timed->positive_nexts, heavy);
    add_link(&heavy->positive_nexts, end);

    // The negative answer of an end step still follows its negative nexts.
    quest->chat.set(end);
    quest->on_negative_answer();
    EXPECT_EQ(quest->chat.get(), no);
    EXPECT_EQ(quest->missions_started, 0);

    // Accepting the time limit and the overweight offer marks them.
    quest->chat.set(timed);
    quest->on_positive_answer();
    EXPECT_TRUE(quest->timed_accepted);
    EXPECT_EQ(quest->chat.get(), heavy);
    quest->on_positive_answer();
    EXPECT_TRUE(quest->overweight_accepted);
    EXPECT_EQ(quest->chat.get(), end);

    // The positive answer of the end step starts the mission and, with one running, its
    // camera.
    // Without an intro camera the mission runs at once.
    set_test_mission(missions, true);
    // Drops what the earlier answers wrote, so the journal below holds the effect of the last
    // answer alone.
    journal.take();
    quest->on_positive_answer();
    EXPECT_EQ(quest->missions_started, 1);
    EXPECT_EQ(journal.take(), std::vector<std::string>{"hud 1"});
    EXPECT_TRUE(missions->current_mission->running);

    // The flag is put back so that a second start would be noticed. With skip_mission_camera set,
    // end_chat still counts a start and writes the hud entry, but the mission is left not running.
    missions->current_mission->running = false;
    quest->skip_mission_camera = true;
    quest->end_chat();
    EXPECT_EQ(quest->missions_started, 2);
    EXPECT_EQ(journal.take(), std::vector<std::string>{"hud 1"});
    EXPECT_FALSE(missions->current_mission->running);
}

TEST_F(mission_chat, a_missing_or_dead_next_step_is_an_error_and_opens_nothing)
{
    chat_data_u* dead = step("dead", CHAT_PLAIN);
    static_cast<unit_base_t*>(dead)->destroy();
    chat_data_u* to_dead = step("to_dead", CHAT_QUESTION);
    add_link(&to_dead->positive_nexts, dead);
    add_link(&to_dead->negative_nexts, dead);
    // Without any links this step covers the missing next, while to_dead covers links that lead
    // only to a dead unit. Each is tried with both answers, four cases in all.
    chat_data_u* nowhere = step("nowhere", CHAT_QUESTION);
    for (chat_data_u* from : {to_dead, nowhere}) {
        for (bool positive : {true, false}) {
            SCOPED_TRACE(positive ? "positive" : "negative");
            quest->chat.set(from);
            // Cleared in each round, as the message of the round before would otherwise satisfy
            // the check.
            log.clear();
            v_seed(SEED);
            if (positive)
                quest->on_positive_answer();
            else
                quest->on_negative_answer();
            EXPECT_TRUE(log.contains("Unable to continue in the communication!"));
            // The conversation stays on the step it could not leave; the failed answer does not
            // clear it.
            EXPECT_EQ(quest->chat.get(), from);
            EXPECT_EQ(mission_item_u::get_window(), nullptr);
        }
    }
}

// Knows a single key and returns null for the rest, which is how a translator reports an unknown
// key here.
const char* translate(const char* key)
{
    return std::strcmp(key, "hello") == 0 ? "Hi there" : nullptr;
}

TEST_F(mission_chat, texts_are_expanded_then_translated)
{
    lcl_api_request();
    lcl_callback(&translate);
    // The amount shows the grouping by thousands, 1234567 becoming 1.234.567. It is below 2^24 =
    // 16777216, so a float holds it exactly and no digit is lost.
    quest->reward_money = 1234567.0f;
    quest->penalty_money = 50.0f;
    struct text_case_t {
        const char* name;
        const char* message;
        std::vector<const char*> lines;
        const char* expected;
    };
    // Each new content line is put on its own row with a leading break and dash, while an empty
    // list makes the placeholder vanish without a trace, as "New:." shows. Text around a
    // placeholder or key is kept as it is.
    const text_case_t cases[] = {
        {"reward", "$REWARD_FINISH_MONEY$", {}, "<color value=ff0000FF>$1.234.567<color value=ffFFffFF>"},
        {"quest reward", "$QUEST_REWARD$!", {}, "<color value=ff0000FF>$1.234.567<color value=ffFFffFF>!"},
        {"penalty", "$REWARD_FINISH_PENALTY$", {}, "<color value=ff0000FF>$50<color value=ffFFffFF>"},
        {"new content",
         "New:$NEW_CONTENT$",
         {"Truck", "Map"},
         "New:<BR>- <color value=ff00ff00>Truck<color value=ffFFffFF><BR>- <color value=ff00ff00>Map<color "
         "value=ffFFffFF>"},
        {"no new content", "New:$NEW_CONTENT$.", {}, "New:."},
        {"no placeholders", "Plain words", {}, "Plain words"},
        {"a key", "@@hello@@, driver", {}, "Hi there, driver"},
    };
    int n = 0;
    for (const text_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The array holds plain pointers, so the lines of the case before are deleted before it is
        // emptied. The last case adds none, so nothing is left to free after the loop.
        for (string_dyn_t* line : quest->new_content) delete line;
        quest->new_content.clear();
        for (const char* line : c.lines) {
            auto* text = new string_dyn_t();
            *text = line;
            quest->new_content.append(text);
        }
        // A probability of 1 keeps the walk on this step, so the texts read below are its own.
        // Only the positive answer is filled in; the negative one must come out empty.
        chat_data_u* shown = step("t" + std::to_string(n++), CHAT_QUESTION, 1.0f, c.message);
        shown->positive_answer = "@@hello@@";
        quest->chat.set(shown);
        quest->show_chat();
        EXPECT_STREQ(quest->message_text.c_str(), c.expected);
        EXPECT_STREQ(quest->positive_text.c_str(), "Hi there");
        EXPECT_STREQ(quest->negative_text.c_str(), "");
    }
    // The callback is global, so it is taken away before the release and does not reach into later
    // tests. The loop uses only EXPECT checks, so a failed one cannot skip this.
    lcl_callback(nullptr);
    lcl_api_release();
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

TEST_F(mission_test, activating_a_point_builds_its_offers_and_opens_the_company_conversation)
{
    player.points = 10;
    cargo_data_u* load = cargo("sand", 0);
    company_data_u* owner = company("acme", {load}, {});
    chat_data_u* hello = step("hello", CHAT_PLAIN, 1.0f, "Welcome to $COMPANY_NAME$");
    mission_point_item_u* point = point_at(vec3_t(0, 0, 0), owner);
    // The yard, 700 away along x, takes in the sand that acme sends out, which makes the single
    // offer expected below.
    point_at(vec3_t(700, 0, 0), company("yard", {}, {load}));

    // A company without a first step opens nothing.
    EXPECT_FALSE(point->on_activate());
    // The offers are built even though the activation returns false for want of a conversation.
    EXPECT_EQ(point->offers.size(), 1u);
    EXPECT_FALSE(point->in_chat);

    add_link(&owner->initial_chat, hello);
    // A leftover choice from an earlier visit; activation has to put it back to -1, or it would
    // point past the one offer there is.
    point->chosen_offer = 3;
    journal.take();
    EXPECT_TRUE(point->on_activate());
    EXPECT_EQ(point->chat.get(), hello);
    EXPECT_EQ(point->chosen_offer, -1);
    EXPECT_STREQ(point->face_text.c_str(), "face_acme");
    EXPECT_STREQ(point->message_text.c_str(), "Welcome to acme");
    EXPECT_TRUE(point->in_chat);
    EXPECT_EQ(journal.take(), std::vector<std::string>{"brake 1"});

    // Not available: nothing.
    player.points = -1;
    // The activation before left this true, so it is cleared first; otherwise the last check could
    // not tell whether a conversation was opened.
    point->in_chat = false;
    EXPECT_FALSE(point->on_activate());
    EXPECT_FALSE(point->in_chat);
}

}  // namespace
}  // namespace zelvo
