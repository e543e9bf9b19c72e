// The conversation windows of the sample data: the typewriter, the plain, question and
// select dialogs' states and answers, the offers' rows and a record that dies while its
// dialog is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/dialogs/tests/mission_dialog_fixture.h"
#include "game/ui/dialogs/ui_mission_dialogs.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/points/mission_item.h"
#include "game/world/points/mission_point_item.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

using mission_dialogs = mission_dialog_test;

// Each case opens a fresh dialog, feeds it frames of the given lengths and compares the visible
// text after each one, then checks the state after the last.
TEST_F(mission_dialogs, the_typewriter_shows_one_character_a_step_and_tags_whole)
{
    struct case_t {
        const char* text;
        std::vector<double> frames;
        std::vector<std::string> shown;  // view 200 after each frame
        int32_t state;                   // after the last frame
    };
    // In the first row the second frame brings "b" together with the tag behind it, so the tag
    // does not appear in pieces. An unclosed tag counts as running to the end: "ab<c" is whole
    // after two frames. An empty text is shown as one space. The 0.3 s frame still adds a single
    // character, so a long frame does not make the text jump.
    const case_t cases[] = {
        {"ab<c>de", {0.05, 0.05, 0.05}, {"a", "ab<c>", "ab<c>d"}, UI_TYPING_MESSAGE},
        {"ab<c", {0.05, 0.05, 0.05, 0.05}, {"a", "ab<c", "ab<c", "ab<c"}, UI_TYPING_MESSAGE_DONE},
        {"", {0.0, 0.05}, {" ", " "}, UI_TYPING_MESSAGE_DONE},
        {"abcdef", {0.3, 0.05}, {"a", "ab"}, UI_TYPING_MESSAGE},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        ui_mission_dialog_t* typing = open(quest, chat_step(CHAT_PLAIN, c.text));
        ASSERT_NE(typing, nullptr);
        EXPECT_EQ(typing->typing_state, UI_TYPING_MESSAGE);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            step(c.frames[i]);
            EXPECT_EQ(value(UI_MISSION_MESSAGE_VIEW), c.shown[i]) << "frame " << i;
        }
        EXPECT_EQ(typing->typing_state, c.state);
        // Picks the last row; the comparison is exact because both sides come from the same
        // literal.
        if (c.frames[0] == 0.3) {
            EXPECT_NEAR(typing->type_timer, 0.05f, 1e-5f) << "the timer keeps its phase";
        }
        // Two more frames follow after the text is whole, and the count stays at its length of 4.
        if (std::string(c.text) == "ab<c") {
            EXPECT_EQ(typing->shown_count, 4u);
        }
        // The dialog is closed between cases so that the next one starts typing from nothing.
        mission_item_u::close_window();
        step(0.0);
    }
}

// Walks one dialog through its states: the first Enter completes the message, the second starts
// the reply, the third completes the reply and the fourth gives the answer. The texts passed to
// branching are the message and then the reply; the positive answer leads on to the step whose
// message is "after yes".
TEST_F(mission_dialogs, plain_completes_on_enter_then_types_the_reply_then_answers)
{
    ui_mission_dialog_t* plain = open(quest, branching(CHAT_PLAIN, "Hello there", "Good"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->get_class_name(), std::string("ui.handler.mission.plain"));
    EXPECT_EQ(value(UI_MISSION_FACE_VIEW), "company");
    EXPECT_TRUE(is_focused(UI_MISSION_FIRST_BUTTON));
    step(0.05);
    press(UI_KEY_ENTER);
    EXPECT_EQ(value(UI_MISSION_MESSAGE_VIEW), "Hello there");
    EXPECT_TRUE(plain->enter_while_typing);
    EXPECT_EQ(plain->typing_state, UI_TYPING_MESSAGE_DONE);
    // The reply's view holds a space, as an empty text does, until the reply starts typing.
    EXPECT_EQ(value(UI_MISSION_ANSWER_VIEW), " ") << "no reply yet";
    press(UI_KEY_ENTER);
    EXPECT_EQ(plain->typing_state, UI_TYPING_ANSWER);
    step(0.05);
    EXPECT_EQ(value(UI_MISSION_ANSWER_VIEW), "G");
    press(UI_KEY_PAD_ENTER);
    EXPECT_EQ(value(UI_MISSION_ANSWER_VIEW), "Good");
    // Completing the reply does not answer yet: the record still has the old message, and one more
    // Enter is needed.
    EXPECT_EQ(quest->message_text.c_str(), std::string("Hello there"));
    press(UI_KEY_ENTER);
    EXPECT_EQ(quest->message_text.c_str(), std::string("after yes")) << "the positive answer";

    // An empty reply: the Enter after the message answers.
    open(quest, branching(CHAT_PLAIN, "Short"));
    // The first Enter completes the message and the second answers, since there is no reply to
    // type in between.
    press(UI_KEY_ENTER);
    press(UI_KEY_ENTER);
    EXPECT_EQ(quest->message_text.c_str(), std::string("after yes"));

    // A press on the continue button moves on as Enter does.
    ui_mission_dialog_t* pressed = open(quest, branching(CHAT_PLAIN, "Click me", "Done"));
    // The click comes while the message is being typed, so it completes the text and goes no
    // further.
    click(UI_MISSION_FIRST_BUTTON);
    EXPECT_EQ(pressed->typing_state, UI_TYPING_MESSAGE_DONE);
    EXPECT_EQ(value(UI_MISSION_MESSAGE_VIEW), "Click me");
}

// The number of Enters chooses the state in which Escape arrives: with 0 the message is still
// typing, with 1 it is complete, and with 2 the reply to the default answer is being typed.
TEST_F(mission_dialogs, escape_in_any_state_ends_the_conversation)
{
    for (int enters = 0; enters < 3; ++enters) {
        SCOPED_TRACE(enters);
        // The record is shared by all passes and its counter keeps growing, so each pass compares
        // with the value it started from.
        const int started = quest->missions_started;
        open(quest, branching(CHAT_QUESTION, "Question", "Yes text", "No text"));
        for (int i = 0; i < enters; ++i) press(UI_KEY_ENTER);
        press(UI_KEY_ESCAPE);
        EXPECT_EQ(quest->missions_started, started + 1);
        EXPECT_EQ(window(), nullptr);
        EXPECT_FALSE(quest->in_chat);
    }
}

// The four Enters after the arrow keys complete the message, choose the focused button, complete
// the reply and send the answer. Left moves the focus from No to Yes and Right moves it back,
// which is why the third case ends like the first.
TEST_F(mission_dialogs, question_answers_no_by_default_and_yes_after_left)
{
    struct case_t {
        std::vector<uint16_t> keys;  // before the Enters
        const char* reply;
        const char* next;
    };
    const case_t cases[] = {
        {{}, "No text", "after no"},
        {{UI_KEY_LEFT}, "Yes text", "after yes"},
        {{UI_KEY_LEFT, UI_KEY_RIGHT}, "No text", "after no"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.next);
        ui_mission_dialog_t* question = open(quest, branching(CHAT_QUESTION, "Take it?", "Yes text", "No text"));
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(is_focused(UI_MISSION_NO_BUTTON));
        EXPECT_TRUE(is_shown(UI_MISSION_FIRST_BUTTON));
        EXPECT_FALSE(is_shown(UI_MISSION_ANSWER_BUTTON));
        for (uint16_t code : c.keys) press(code);
        press(UI_KEY_ENTER);
        press(UI_KEY_ENTER);
        // Once a choice is made, the single answer button takes the place and the focus of the two
        // choice buttons, so the choice cannot be changed while the reply is shown.
        EXPECT_TRUE(is_shown(UI_MISSION_ANSWER_BUTTON));
        EXPECT_TRUE(is_focused(UI_MISSION_ANSWER_BUTTON));
        EXPECT_FALSE(is_shown(UI_MISSION_FIRST_BUTTON));
        EXPECT_FALSE(is_shown(UI_MISSION_NO_BUTTON));
        press(UI_KEY_ENTER);
        EXPECT_EQ(value(UI_MISSION_ANSWER_VIEW), c.reply);
        press(UI_KEY_ENTER);
        EXPECT_EQ(quest->message_text.c_str(), std::string(c.next));
    }
}

TEST_F(mission_dialogs, the_time_limit_question_shows_the_special_face)
{
    open(quest, branching(CHAT_TIMED, "In time?"));
    EXPECT_EQ(value(UI_MISSION_FACE_VIEW), "caution");
    // A plain question opened right after the timed one must bring the usual face back; the
    // special one must not stay behind.
    open(quest, branching(CHAT_QUESTION, "Plain question"));
    EXPECT_EQ(value(UI_MISSION_FACE_VIEW), "company");
}

using mission_select = mission_select_base<ui_harness>;

// Checks the rows as texts. The number after # is the index of the offer in the point's list,
// which need not equal the row number.
TEST_F(mission_select, the_offers_are_listed_with_their_marks_and_row_0_selected)
{
    three_offers();
    ui_mission_dialog_t* select = open(point, branching(CHAT_MSELECT, "Pick one"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Box|Rivertown|Milk|$1234|0|0 #0", "Box|Rivertown|Glass|$800|15|15 #1",
                                                "Box|Rivertown|Steel|$99|30|30 #2"}));
    EXPECT_EQ(list()->selected, 0);
    EXPECT_EQ(value(UI_MISSION_FACE_VIEW), "company");

    // An offer whose cargo or destination is gone is left out, logged; the others keep
    // their indices.
    point->offers.insert(point->offers.begin(), mission_offer_t(nullptr, destination, 5.0f, 1.0f));
    point->offers.emplace_back(cargo("Lost", 2000.0f, 0.0f), nullptr, 5.0f, 1.0f);
    // Empties the log so that the count below covers only the second opening.
    take_log();
    open(point, branching(CHAT_MSELECT, "Pick again"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Box|Rivertown|Milk|$1234|0|0 #1", "Box|Rivertown|Glass|$800|15|15 #2",
                                                "Box|Rivertown|Steel|$99|30|30 #3"}));
    int logged = 0;
    for (const std::string& line : take_log()) logged += line.find("is not listed") != std::string::npos;
    EXPECT_EQ(logged, 2);
}

// A key first presses the arrow button and the selection moves only when that press runs out. The
// rows go 0, 1, 2, 2, 1: Up on the first row and Down on the last one leave the selection where it
// is.
TEST_F(mission_select, the_arrows_press_for_a_tenth_then_move_within_the_ends)
{
    three_offers();
    ui_mission_dialog_t* select = open(point, branching(CHAT_MSELECT, "Pick one"));
    auto* down = as<ui_comp_button_t>(view(window(), UI_MISSION_DOWN_ARROW));
    struct case_t {
        uint16_t code;
        int32_t row;  // after the press has run out
    };
    const case_t cases[] = {{UI_KEY_UP, 0}, {UI_KEY_DOWN, 1}, {UI_KEY_DOWN, 2}, {UI_KEY_DOWN, 2}, {UI_KEY_UP, 1}};
    for (const case_t& c : cases) {
        const int32_t before = list()->selected;
        press(c.code);
        auto* arrows = &static_cast<ui_handler_mission_select_t*>(select)->arrows;
        // The field holds the view id of the arrow being pressed, and -1 when there is none.
        EXPECT_EQ(arrows->pressed_arrow, c.code == UI_KEY_UP ? UI_MISSION_UP_ARROW : UI_MISSION_DOWN_ARROW);
        if (c.code == UI_KEY_DOWN) {
            EXPECT_TRUE(down->pressed != 0);
        }
        step(0.05);
        EXPECT_EQ(list()->selected, before) << "not before 0.1 s";
        // Together with the frame before this makes 0.11 s, just past the 0.1 s limit.
        step(0.06);
        EXPECT_EQ(list()->selected, c.row);
        EXPECT_EQ(arrows->pressed_arrow, -1);
        EXPECT_FALSE(down->pressed != 0);
    }
}

// Covers the two ways to accept, by Enter and by a row chosen in the list, and the guard between
// them: an Enter that only completed the text must not let a choice through along with it.
TEST_F(mission_select, accepting_takes_the_selected_rows_offer_unless_enter_only_completed_the_typing)
{
    three_offers();
    open(point, branching(CHAT_MSELECT, "Pick one"));
    list()->select_item(2, false);
    // Enter while typing completes the message; a row chosen right after is not accepted.
    step(0.05);
    press(UI_KEY_ENTER);
    ui_mission_dialog_t* select = dialog();
    ui_act_param_t none{};
    // Sends the list's action straight to the handler. It is ignored, so no offer is chosen and
    // the conversation stays at the same step.
    select->handle(nullptr, UI_ACTION_ENTRY_CHOSEN, &none);
    EXPECT_EQ(point->chosen_offer, -1);
    EXPECT_EQ(point->message_text.c_str(), std::string("Pick one"));
    // The next Enter accepts.
    press(UI_KEY_ENTER);
    // The offer comes from the row selected before, and the conversation takes the positive
    // branch.
    EXPECT_EQ(point->chosen_offer, 2);
    EXPECT_EQ(point->message_text.c_str(), std::string("after yes"));

    // Chosen with the pointer once the message is complete.
    open(point, branching(CHAT_MSELECT, "Pick by hand"));
    // Here the typing ends by itself, without an Enter, so the choice that follows is accepted at
    // once.
    run(1.0);
    list()->select_item(1, false);
    dialog()->handle(nullptr, UI_ACTION_ENTRY_CHOSEN, &none);
    EXPECT_EQ(point->chosen_offer, 1);
}

// A quest item has no offers to list, so the select dialog stays empty and works like a plain one:
// one Enter completes the message and the next answers.
TEST_F(mission_select, a_record_that_is_no_mission_point_lists_nothing_and_only_answers)
{
    open(quest, branching(CHAT_MSELECT, "Nothing here"));
    EXPECT_EQ(list()->entry_count(), 0u);
    press(UI_KEY_ENTER);
    press(UI_KEY_ENTER);
    EXPECT_EQ(quest->message_text.c_str(), std::string("after yes"));
}

TEST_F(mission_dialogs, a_record_destroyed_while_typing_hides_the_window_and_answers_nothing)
{
    auto* doomed = make<test_quest_item_u>();
    chat_data_u* chat = branching(CHAT_PLAIN, "Goodbye soon", "Reply");
    doomed->chat.set(chat);
    // Set by hand, because this test shows the window itself instead of going through open.
    doomed->message_text = "Goodbye soon";
    // A window of its own, so that the record's end does not close it.
    c_item_t* own = insert("/ui/mission/plain.esc", "mission_plain", "dialog");
    ASSERT_NE(own, nullptr);
    ui_mission_dialog_t* plain = nullptr;
    {
        // The hold ends with the block; the pointer taken from it is used until the window is
        // removed at the end of the test.
        ui_hold_t hold(as<ui_window_t>(own)->get_handler());
        plain = dynamic_cast<ui_mission_dialog_t*>(hold.entity());
    }
    ASSERT_NE(plain, nullptr);
    plain->set_data(doomed);
    show(own);
    step(0.05);
    EXPECT_EQ(member(view(own, UI_MISSION_MESSAGE_VIEW), "value"), "G");
    // The record goes after one typed character, in the middle of the message.
    doomed->destroy();
    // Drops what the destruction itself logged, so that the log checked at the end belongs to the
    // dialog alone.
    take_log();
    step(0.05);
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, own));
    // The dialog has let go of the text, so later frames have nothing to type from.
    EXPECT_EQ(plain->typed_text, nullptr);
    // Moving on by hand must not start a mission or log anything once the record is gone.
    plain->advance();
    plain->advance();
    EXPECT_EQ(doomed->missions_started, 0);
    EXPECT_TRUE(take_log().empty()) << "no answer went to the dead record";
    remove(own);
}

}  // namespace
}  // namespace zelvo
