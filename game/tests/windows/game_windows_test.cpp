// The game process's message box and loading window, with test windows at their paths: the
// box filled through its handler's interface once at a time, the answer read back, the box
// refused without its window; one loading window at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_classes.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/ui/testing/ui_harness.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_handler.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// A box handler that records what it was given; open while its window is shown.
class test_box_t : public ui_handler_t, public ui_msgbox_box_t {
public:
    // Keeps copies of the strings, so a test may read them after the caller's text is gone.
    struct setup_t {
        std::string caption;
        std::string text;
        int buttons;
        int default_button;
    };

    void setup(const char* caption, const char* text, int buttons, int default_button) override
    {
        setups.push_back({caption, text, buttons, default_button});
    }
    // The answer bits and the open bit share one value; the tests expect message_box_result() to
    // give it back unchanged.
    uint32_t get_result() const override { return result; }
    // Assigning, not or-ing, drops the answer of the box before.
    void on_wshow() override { result = UI_MSGBOX_OPEN; }
    // Clears the open bit alone, so an answer set while the box was shown can still be read: NO |
    // OPEN becomes NO.
    void on_whide() override { result &= ~UI_MSGBOX_OPEN; }

    std::vector<setup_t> setups;
    uint32_t result = 0;
};

// The loading window's handler.
class test_loading_t : public ui_handler_t {};

// SetUp() hands out the addresses of these two records, so they live at namespace scope instead of
// on a test's stack.
const entity_reg_t test_box_class = game_entity_reg_of<test_box_t>("test.handler.msgbox");
const entity_reg_t test_loading_class = game_entity_reg_of<test_loading_t>("test.handler.loading");

class game_windows : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // A fatal assertion or a skip leaves the base SetUp() alone, not this one, so it has to be
        // asked for here before going on.
        if (HasFatalFailure() || IsSkipped()) return;
        entity_register(&test_box_class);
        entity_register(&test_loading_class);
    }
    void TearDown() override
    {
        // The process may be null when the harness did not come up. Otherwise its windows are
        // taken down first, and the short run lets their removal happen before the harness goes.
        if (game_process_) {
            game_process_->remove_message_box_window();
            game_process_->show_loading_window(false);
            run(0.1);
        }
        ui_harness::TearDown();
    }

    // Null when the item is no window, has no handler, or has one of another class. The hold ends
    // on return, so the caller gets a plain pointer and nothing to release.
    static test_box_t* box_of(c_item_t* window)
    {
        ui_window_t* w = as<ui_window_t>(window);
        if (!w || !w->get_handler()) return nullptr;
        ui_hold_t hold(w->get_handler());
        return dynamic_cast<test_box_t*>(hold.entity());
    }
    static bool is_shown(c_item_t* window) { return window && ui_proc_t::has(ui_proc()->visible, window); }
    // The windows of that name, hidden or shown.
    static unsigned windows_named(const char* name)
    {
        // Both lists are walked, so a second window that was made but kept hidden is counted as
        // well.
        unsigned count = 0;
        for (const vptrlist_t* list : {&ui_proc()->visible, &ui_proc()->hidden})
            for (const vptrlist_node_t* node = list->get_head(); node; node = node->next)
                if (member(static_cast<c_item_t*>(node->value), "name") == name) ++count;
        return count;
    }
};

TEST_F(game_windows, the_message_box_shows_one_box_at_a_time_and_keeps_its_answer)
{
    game_process_->insert_message_box_window();
    c_item_t* window = game_process_->get_message_box_window();
    ASSERT_NE(window, nullptr);
    test_box_t* box = box_of(window);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(is_shown(window));
    EXPECT_EQ(game_process_->message_box_result(), 0u);
    // Taken while the box is hidden and compared after it has closed: an item that showing or
    // hiding left locked shows up as a difference.
    const std::vector<std::string> locked_hidden = locked_items();

    EXPECT_TRUE(game_process_->show_message_box("@@caption@@", "@@text@@", UI_MSGBOX_YES_NO, UI_MSGBOX_ANSWER_NO));
    step();
    EXPECT_TRUE(is_shown(window));
    EXPECT_EQ(game_process_->message_box_result(), UI_MSGBOX_OPEN);
    // The open bit is still set, so this call must neither be accepted nor reach setup().
    EXPECT_FALSE(game_process_->show_message_box("second", "box", UI_MSGBOX_CLOSE, UI_MSGBOX_ANSWER_CLOSE));
    ASSERT_EQ(box->setups.size(), 1u) << "the open box is left as it is";
    EXPECT_EQ(box->setups[0].caption, "@@caption@@") << "the caption comes first";
    EXPECT_EQ(box->setups[0].text, "@@text@@");
    EXPECT_EQ(box->setups[0].buttons, UI_MSGBOX_YES_NO);
    EXPECT_EQ(box->setups[0].default_button, int(UI_MSGBOX_ANSWER_NO));

    // The player answers No.
    box->result = UI_MSGBOX_ANSWER_NO | UI_MSGBOX_OPEN;
    ui_whide(window);
    step();
    EXPECT_EQ(game_process_->message_box_result(), UI_MSGBOX_ANSWER_NO) << "the answer stays readable";
    EXPECT_EQ(locked_items(), locked_hidden) << "the services hold nothing locked";
    // The answer left from the last box does not keep the next one out.
    EXPECT_TRUE(game_process_->show_message_box("again", "text", UI_MSGBOX_CLOSE, UI_MSGBOX_ANSWER_CLOSE));
    EXPECT_EQ(box->setups.size(), 2u);
}

TEST_F(game_windows, without_its_window_the_box_is_refused_with_an_error)
{
    // The result is dropped on purpose: the call clears what was logged during setup, so the
    // search below sees the messages of this test.
    take_log();
    EXPECT_EQ(game_process_->get_message_box_window(), nullptr);
    EXPECT_FALSE(game_process_->show_message_box("@@ui_money_game_over@@", "text", UI_MSGBOX_CLOSE, 8));
    EXPECT_EQ(game_process_->message_box_result(), 0u);
    const std::vector<std::string> messages = take_log();
    bool is_reported = false;
    for (const std::string& m : messages)
        is_reported |= m.find("There is no message box window; the box '@@ui_money_game_over@@'") != std::string::npos;
    EXPECT_TRUE(is_reported);
}

TEST_F(game_windows, the_loading_window_is_shown_once_and_removed)
{
    game_process_->show_loading_window(true);
    c_item_t* window = game_process_->get_loading_window();
    ASSERT_NE(window, nullptr);
    // A second request while the window exists must keep the same pointer, not make another
    // window.
    game_process_->show_loading_window(true);
    EXPECT_EQ(game_process_->get_loading_window(), window);
    step();
    EXPECT_TRUE(is_shown(window));
    EXPECT_EQ(windows_named("loading"), 1u);
    game_process_->show_loading_window(false);
    // Removal takes effect as the interface runs, so the lists are read after a short run.
    run(0.1);
    EXPECT_EQ(game_process_->get_loading_window(), nullptr);
    EXPECT_EQ(windows_named("loading"), 0u);
    game_process_->show_loading_window(false);  // nothing to remove
}

TEST_F(game_windows, a_game_that_is_over_waits_for_its_box_to_close_before_exit)
{
    game_process_->insert_message_box_window();
    c_item_t* window = game_process_->get_message_box_window();
    ASSERT_NE(window, nullptr);
    game_process_->set_controller(game_ctrl_make(unit_system_t::get_default()));
    auto* game = dynamic_cast<game_ctrl_u*>(game_process_->get_controller());
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game_process_->show_message_box("", "@@ui_money_game_over@@", UI_MSGBOX_CLOSE, UI_MSGBOX_ANSWER_CLOSE));
    step();
    // Set by hand, so the test needs no game that is really lost.
    game->is_game_over = true;
    game->update();
    // More than one update with the box open: neither may queue the exit.
    game->update();
    EXPECT_FALSE(game->is_exit_queued()) << "the box is shown";
    EXPECT_EQ(take_queue_lines(), std::vector<std::string>{});
    ui_whide(window);
    step();
    game->update();
    EXPECT_TRUE(game->is_exit_queued());
    EXPECT_EQ(take_queue_lines(), std::vector<std::string>{"exit"});
    // Both references to the controller are cleared before the fixture goes down, and the step
    // lets the change take effect.
    game_process_->set_controller(nullptr);
    set_current_controller(nullptr);
    step();
}

}  // namespace
}  // namespace zelvo
