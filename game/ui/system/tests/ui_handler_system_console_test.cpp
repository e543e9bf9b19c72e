// The console window: its keys, its command line, its version line and the mini console
// that it hides and shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "game/game_vars.h"
#include "game/ui/components/ui_comp_history.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

enum : uint16_t {
    KEY_ENTER = 28,
    KEY_PAGE_UP = 201,
    KEY_PAGE_DOWN = 209,
};

// Modifier bits as the key actions carry them.
constexpr uint8_t SHIFT = 0x01;
constexpr uint8_t CONTROL = 0x10;

// Fixture with an open console over 40 messages. Tests reach the handler in two ways: send_key()
// calls it directly with a chosen source, while key() sends input through the focused view as a
// user would.
class console_window : public console_world {
protected:
    void SetUp() override
    {
        console_world::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // The count sets the numbers in the paging cases: Control steps by 40, and the last valid
        // offset is 39.
        record_messages(40);
        ASSERT_NE(open_console(), nullptr);
        ASSERT_NE(console_handler(), nullptr);
        ASSERT_NE(log_view(), nullptr);
    }

    // A key action at the window itself (or at another source), as the window hands it on.
    bool send_key(ui_action_type type, uint16_t code, uint8_t modifiers, ui_view_t* source = nullptr)
    {
        ui_act_param_t param = {};
        param.key.code = code;
        param.key.modifiers = modifiers;
        // Without a source the action comes from the console window itself, whose page keys the
        // handler acts on.
        return console_handler()->handle(source ? source : as<ui_view_t>(console_), type, &param);
    }
    // Types the text into the focused line, then Enter pressed and released.
    void confirm(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            key(30, true, *c);
            key(30, false, *c);
            // A frame per letter lets the focused line take it before the next one arrives.
            step();
        }
        key(KEY_ENTER, true);
        key(KEY_ENTER, false);
        step();
    }
};

TEST_F(console_window, page_keys_step_the_log_at_once_and_then_every_50_ms)
{
    // The log view lays its page out, and clamps the offset, every 0.05 s too, so the
    // offsets are read in the frames where the console's step is the last change.
    struct case_t {
        const char* name;
        int32_t start;
        uint16_t code;
        uint8_t modifiers;
        int32_t in_the_first_frame;
        int32_t after_a_step;   // 0.05 s later, the key still held; -1: not read
        int32_t after_release;  // the key released, then a page built
    };
    // The step is 2 messages, 5 with Shift and the whole history with Control. Page Up with Shift
    // therefore goes 0, 5, 10. Control gives 0 + 40 = 40, which the next page build pulls back to
    // 39. Page Down with Shift from 1 gives 1 - 5 = -4, which becomes 0.
    const case_t cases[] = {
        {"Page Up", 0, KEY_PAGE_UP, 0, 2, 4, 4},
        {"Page Up with Shift", 0, KEY_PAGE_UP, SHIFT, 5, 10, 10},
        {"Page Up with Control: the count, clamped when the page is built", 0, KEY_PAGE_UP, CONTROL, 40, -1, 39},
        {"Page Down", 10, KEY_PAGE_DOWN, 0, 8, 6, 6},
        {"Page Down below 0", 1, KEY_PAGE_DOWN, SHIFT, -4, -1, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        log_view()->message_offset = c.start;
        EXPECT_TRUE(send_key(UI_ACTION_KEY_PRESSED, c.code, c.modifiers));
        // No time passes, so this frame shows the immediate step without a repeat and before the
        // page build clamps the offset.
        step(0.0);
        EXPECT_EQ(log_view()->message_offset, c.in_the_first_frame) << "the first step in the key's own frame";
        step(0.05);
        if (c.after_a_step >= 0) {
            EXPECT_EQ(log_view()->message_offset, c.after_a_step);
        }
        EXPECT_TRUE(send_key(UI_ACTION_KEY_RELEASED, c.code, c.modifiers));
        // This frame builds a page and so clamps the offset. The second one below would show a
        // further step if the key were still repeating.
        step(0.05);
        const int32_t released = log_view()->message_offset;
        step(0.05);
        EXPECT_EQ(log_view()->message_offset, c.after_release) << "a released key stops";
        EXPECT_EQ(released, c.after_release);
    }
}

TEST_F(console_window, page_down_to_the_newest_takes_the_marker_away)
{
    log_view()->message_offset = 1;
    step(0.05);
    const std::vector<std::string> before = take_layouts();
    EXPECT_NE(std::find(before.begin(), before.end(), LOGVIEW_MORE_MARKER), before.end());
    // From offset 1 a step of 2 leads to -1, so this case also passes through the clamp.
    send_key(UI_ACTION_KEY_PRESSED, KEY_PAGE_DOWN, 0);
    step(0.0);
    // Released before any time passes, so no repeat follows the first step.
    send_key(UI_ACTION_KEY_RELEASED, KEY_PAGE_DOWN, 0);
    take_layouts();
    step(0.05);
    EXPECT_EQ(log_view()->message_offset, 0);
    const std::vector<std::string> after = take_layouts();
    // An empty list would also lack the marker, so the absence below means something only after a
    // real build.
    ASSERT_FALSE(after.empty()) << "the page was built again";
    EXPECT_EQ(std::find(after.begin(), after.end(), LOGVIEW_MORE_MARKER), after.end());
}

TEST_F(console_window, keys_of_other_sources_and_other_keys_go_to_the_base_handler)
{
    ui_view_t* line = as<ui_view_t>(view(console_, 1));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(send_key(UI_ACTION_KEY_PRESSED, KEY_PAGE_UP, 0, line)) << "Page Up of the command line";
    EXPECT_FALSE(send_key(UI_ACTION_KEY_PRESSED, 200, 0)) << "Up at the window";
    // A full interval would let a repeat that had been started by mistake move the offset.
    step(0.05);
    EXPECT_EQ(log_view()->message_offset, 0);
    EXPECT_FALSE(console_handler()->is_repeating);
}

TEST_F(console_window, page_up_typed_while_the_command_line_has_the_focus_pages_the_log)
{
    // This goes through the normal input path: the focused command line does not take the key, so
    // it reaches the window. Press and release in two frames without time give a single step of 2.
    key(KEY_PAGE_UP, true);
    step(0.0);
    key(KEY_PAGE_UP, false);
    step(0.0);
    EXPECT_EQ(log_view()->message_offset, 2);
}

TEST_F(console_window, a_confirmed_line_is_queued_for_queue_1_and_remembered)
{
    // Drops lines queued while the console was being set up.
    take_queue_lines();
    confirm("echo a");
    confirm("");
    // An empty line is queued as well as the typed one.
    EXPECT_EQ(take_queue_lines(), (std::vector<std::string>{"echo a", ""}));
    auto* line = as<ui_comp_historyline_t>(view(console_, 1));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->count, 2u);
    EXPECT_STREQ(line->history[0], "echo a");
    EXPECT_STREQ(line->get_text(), "") << "the line is emptied";
}

using console_windows = console_world;

TEST_F(console_windows, creating_the_console_fills_the_version_and_inserts_the_mini_console)
{
    for (const char* minicon_value : {"1", "0"}) {
        SCOPED_TRACE(std::string("g_minicon ") + minicon_value);
        g_minicon.set(minicon_value);
        // Inserted directly, without open_console(), because the test needs the console created
        // but not yet shown.
        console_ = ui_winsert(CONSOLE_WINDOW_CLASS, CONSOLE_WINDOW_NAME, CONSOLE_WINDOW_FLAGS, CONSOLE_WINDOW_SCRIPT, true);
        ASSERT_NE(console_, nullptr);
        step();
        EXPECT_EQ(member(view(console_, 99), "text"), "<align hstyle=right>ver. 1.02 (14663)</align>");
        ASSERT_NE(minicon(), nullptr);
        EXPECT_EQ(is_visible(minicon()), minicon_value[0] == '1');
        EXPECT_FALSE(is_visible(console_)) << "the console itself waits for its key";
        // Both windows go before the next round, so that creating the console inserts a mini
        // console under the new value of g_minicon.
        remove(console_);
        remove(minicon());
        // The member must not keep pointing at the removed window.
        console_ = nullptr;
    }
}

TEST_F(console_windows, showing_hides_the_mini_console_and_hiding_shows_it_when_allowed)
{
    record_messages(10);
    g_minicon.set("1");
    ASSERT_NE(open_console(), nullptr);
    ASSERT_NE(minicon(), nullptr);
    EXPECT_FALSE(is_visible(minicon()));
    auto* line = as<ui_view_t>(view(console_, 1));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->focused) << "the command line has the focus";

    ui_whide(console_);
    step();
    EXPECT_TRUE(is_visible(minicon()));
    // With ten messages 7 is a valid offset, so clamping would leave it alone. The 0 below
    // therefore comes from showing the window.
    log_view()->message_offset = 7;
    show(console_);
    step();
    EXPECT_EQ(log_view()->message_offset, 0) << "back at the newest message";
    EXPECT_FALSE(is_visible(minicon()));
    EXPECT_TRUE(line->focused);

    g_minicon.set("0");
    ui_whide(console_);
    step();
    EXPECT_FALSE(is_visible(minicon())) << "g_minicon 0 keeps it away";
}

}  // namespace
}  // namespace zelvo
