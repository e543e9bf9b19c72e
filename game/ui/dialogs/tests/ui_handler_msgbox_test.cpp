// The message box of the sample data: its button sets, the answers of Enter, Left, Right
// and a click, Escape ignored, one box at a time, and what showing it resets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/dialogs/ui_handler_msgbox.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Drives the message box window with simulated keys and pointer moves and checks the answer that
// game_process_ reports. The fixture inserts the window for each test, keeps its item and its
// handler, and removes the window before the harness goes down. A test shows a box with a button
// set and a default button, steps, sends input and reads message_box_result(), which stays
// UI_MSGBOX_OPEN until an answer replaces it. An open box refuses the next one, so every box has
// to be answered before another is shown.
int keycode_resets = 0;

class msgbox : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // A fatal failure or a skip in the base SetUp() only returns from that call, so it has to
        // be asked for here before game_process_ is used.
        if (HasFatalFailure() || IsSkipped()) return;
        game_process_->insert_message_box_window();
        window_ = game_process_->get_message_box_window();
        ASSERT_NE(window_, nullptr);
        // The hold ends with SetUp(), while box_ stays behind as a plain pointer that does not own
        // the handler.
        ui_hold_t hold(as<ui_window_t>(window_)->get_handler());
        box_ = dynamic_cast<ui_handler_msgbox_t*>(hold.entity());
        ASSERT_NE(box_, nullptr);
    }
    void TearDown() override
    {
        // TearDown() also runs after a SetUp() that failed or skipped, when there may be no game
        // process.
        if (game_process_) {
            game_process_->remove_message_box_window();
            run(0.1);
        }
        ui_harness::TearDown();
    }

    // Down and up get a step each, so the box handles them one after the other and the result can
    // be read on return.
    void press(uint16_t code)
    {
        key(code, true);
        step();
        key(code, false);
        step();
    }
    void click(int id)
    {
        // Aims at the middle of the view: edges at 100 and 180 give 140. The move has its own
        // step, so the pointer is over the button before it goes down.
        ui_view_t* v = as<ui_view_t>(view(window_, id));
        ASSERT_NE(v, nullptr);
        move_pointer(0.5f * (v->coords.left + v->coords.right), 0.5f * (v->coords.top + v->coords.bottom));
        step();
        pointer_button(0, true);
        step();
        pointer_button(0, false);
        step();
    }
    // The id has to name a view of this window, since the result of the lookup is used directly.
    bool is_shown(int id) { return as<ui_view_t>(view(window_, id))->shown != 0; }
    bool is_focused(int id) { return as<ui_view_t>(view(window_, id))->focused != 0; }
    std::string value(int id) { return member(view(window_, id), "value"); }

    c_item_t* window_ = nullptr;
    ui_handler_msgbox_t* box_ = nullptr;
};

TEST_F(msgbox, each_set_answers_its_keys_with_one_answer_bit)
{
    struct case_t {
        int buttons;
        int default_button;
        std::vector<uint16_t> keys;
        uint32_t answer;
    };
    // Default 2 is the first button and 4 the second. With YES_NO and 4, Enter answers NO, Left
    // moves to YES first, and Right has nowhere to go and stays on NO. OK_CANCEL answers with the
    // same YES and NO bits, and CLOSE gives CLOSE whatever the default or arrow.
    const case_t cases[] = {
        {UI_MSGBOX_YES_NO, 4, {UI_KEY_ENTER}, UI_MSGBOX_ANSWER_NO},
        {UI_MSGBOX_YES_NO, 4, {UI_KEY_LEFT, UI_KEY_ENTER}, UI_MSGBOX_ANSWER_YES},
        {UI_MSGBOX_YES_NO, 4, {UI_KEY_RIGHT, UI_KEY_ENTER}, UI_MSGBOX_ANSWER_NO},
        {UI_MSGBOX_YES_NO, 2, {UI_KEY_PAD_ENTER}, UI_MSGBOX_ANSWER_YES},
        {UI_MSGBOX_CLOSE, 8, {UI_KEY_ENTER}, UI_MSGBOX_ANSWER_CLOSE},
        {UI_MSGBOX_CLOSE, 2, {UI_KEY_LEFT, UI_KEY_ENTER}, UI_MSGBOX_ANSWER_CLOSE},
        {UI_MSGBOX_CLOSE, 4, {UI_KEY_RIGHT, UI_KEY_ENTER}, UI_MSGBOX_ANSWER_CLOSE},
        {UI_MSGBOX_OK_CANCEL, 2, {UI_KEY_ENTER}, UI_MSGBOX_ANSWER_YES},
        {UI_MSGBOX_OK_CANCEL, 2, {UI_KEY_ESCAPE, UI_KEY_RIGHT, UI_KEY_ENTER}, UI_MSGBOX_ANSWER_NO},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " default " << c.default_button << " keys "
                                        << c.keys.size());
        ASSERT_TRUE(game_process_->show_message_box("Caption", "Text", c.buttons, c.default_button));
        step();
        EXPECT_EQ(game_process_->message_box_result(), UI_MSGBOX_OPEN);
        // Presses all keys but the last: none for {Enter}, two for {Escape, Right, Enter}. Writing
        // i + 1 < size() avoids the unsigned wrap of size() - 1.
        for (size_t i = 0; i + 1 < c.keys.size(); ++i) {
            press(c.keys[i]);
            EXPECT_EQ(game_process_->message_box_result(), UI_MSGBOX_OPEN) << "only Enter ends the box";
        }
        press(c.keys.back());
        EXPECT_EQ(game_process_->message_box_result(), c.answer);
        EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, window_));
    }
}

TEST_F(msgbox, the_sets_show_their_buttons_and_texts_and_focus_the_default)
{
    struct case_t {
        int buttons;
        int default_button;
        bool first_shown, single_shown, second_shown;
        const char* first_text;
        const char* second_text;
        int focused;
    };
    // The last case asks for default 8, the single button, which YES_NO does not show; the focus
    // then falls on the second button.
    const case_t cases[] = {
        {UI_MSGBOX_OK_CANCEL, 2, true, false, true, "@@ui_ok@@", "@@ui_cancel@@", UI_MSGBOX_FIRST_BUTTON},
        {UI_MSGBOX_CLOSE, 8, false, true, false, nullptr, nullptr, UI_MSGBOX_SINGLE_BUTTON},
        {UI_MSGBOX_YES_NO, 4, true, false, true, "@@ui_yes@@", "@@ui_no@@", UI_MSGBOX_SECOND_BUTTON},
        {UI_MSGBOX_YES_NO, 8, true, false, true, "@@ui_yes@@", "@@ui_no@@", UI_MSGBOX_SECOND_BUTTON},
    };
    for (const case_t& c : cases) {
        // The defaults are below 10, so the last digit of the trace is the default and the digits
        // before it are the set.
        SCOPED_TRACE(c.buttons * 10 + c.default_button);
        ASSERT_TRUE(game_process_->show_message_box("@@caption@@", "@@text@@", c.buttons, c.default_button));
        step();
        EXPECT_EQ(value(UI_MSGBOX_CAPTION_VIEW), "@@caption@@");
        EXPECT_EQ(value(UI_MSGBOX_TEXT_VIEW), "@@text@@");
        EXPECT_EQ(is_shown(UI_MSGBOX_FIRST_BUTTON), c.first_shown);
        EXPECT_EQ(is_shown(UI_MSGBOX_SINGLE_BUTTON), c.single_shown);
        EXPECT_EQ(is_shown(UI_MSGBOX_SECOND_BUTTON), c.second_shown);
        if (c.first_text) {
            EXPECT_EQ(value(UI_MSGBOX_FIRST_BUTTON), c.first_text);
            EXPECT_EQ(value(UI_MSGBOX_SECOND_BUTTON), c.second_text);
        }
        for (int id : {UI_MSGBOX_FIRST_BUTTON, UI_MSGBOX_SINGLE_BUTTON, UI_MSGBOX_SECOND_BUTTON})
            EXPECT_EQ(is_focused(id), id == c.focused) << id;
        // Answers the box, as the next show_message_box() would be refused while it is open.
        press(UI_KEY_ENTER);
    }

    // Another set leaves the buttons as they were and focuses none.
    ASSERT_TRUE(game_process_->show_message_box("Odd", "Set", 7, 2));
    step();
    EXPECT_EQ(value(UI_MSGBOX_TEXT_VIEW), "Set");
    // These are the leftovers of the last case of the loop, YES_NO: two buttons shown, the single
    // one hidden, and the second still reading no.
    EXPECT_TRUE(is_shown(UI_MSGBOX_FIRST_BUTTON));
    EXPECT_FALSE(is_shown(UI_MSGBOX_SINGLE_BUTTON));
    EXPECT_EQ(value(UI_MSGBOX_SECOND_BUTTON), "@@ui_no@@");
    for (int id : {UI_MSGBOX_FIRST_BUTTON, UI_MSGBOX_SINGLE_BUTTON, UI_MSGBOX_SECOND_BUTTON})
        EXPECT_FALSE(is_focused(id)) << id;
}

TEST_F(msgbox, a_click_answers_escape_does_not_and_a_second_box_is_refused)
{
    ASSERT_TRUE(game_process_->show_message_box("First", "Question", UI_MSGBOX_YES_NO, 4));
    step();
    press(UI_KEY_ESCAPE);
    EXPECT_EQ(game_process_->message_box_result(), UI_MSGBOX_OPEN) << "Escape does not close the box";
    EXPECT_FALSE(game_process_->show_message_box("Second", "Other", UI_MSGBOX_CLOSE, 8));
    EXPECT_EQ(value(UI_MSGBOX_CAPTION_VIEW), "First");
    EXPECT_EQ(value(UI_MSGBOX_TEXT_VIEW), "Question");
    // The refused CLOSE set would have hidden this button, so seeing it proves that the second
    // call changed nothing.
    EXPECT_TRUE(is_shown(UI_MSGBOX_SECOND_BUTTON));
    click(UI_MSGBOX_SECOND_BUTTON);
    EXPECT_EQ(game_process_->message_box_result(), UI_MSGBOX_ANSWER_NO);
    run(0.2);
    EXPECT_EQ(game_process_->message_box_result(), UI_MSGBOX_ANSWER_NO) << "the answer stays until the next box";
}

TEST_F(msgbox, showing_empties_the_key_codes_and_shows_the_normal_pointer)
{
    game_process_->insert_pointers();
    // Starts from pointer index -1, so the 0 expected below can only come from showing the box.
    ui_pshow(-1);
    keycode_resets = 0;
    // The table is shared by the whole program, so the hook is in place for one call only. It is
    // put back before the ASSERT, which could leave the test early. A lambda without captures
    // converts to the plain function pointer, which is why the counter lives outside the test.
    auto reset = engine_api_table.inp_reset_keycode_queue;
    engine_api_table.inp_reset_keycode_queue = [] { ++keycode_resets; };
    const bool is_shown = game_process_->show_message_box(" ", "Text", UI_MSGBOX_CLOSE, 8);
    engine_api_table.inp_reset_keycode_queue = reset;
    ASSERT_TRUE(is_shown);
    EXPECT_EQ(keycode_resets, 1);
    EXPECT_EQ(ui_pindex(), 0);
    EXPECT_EQ(box_->get_class_name(), std::string("ui.handler.msgbox"));
    press(UI_KEY_ENTER);
    ui_premove(0);
    ui_premove(1);
}

}  // namespace
}  // namespace zelvo
