// The input line: its edits as a table, the actions it reports, the key repeat and the
// caret's blink on the harness clock, the caret by pointer, the clipboard, the fit of the
// text into the view and a failing block.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/ui/components/tests/ui_input_fixture.h"
#include "platform/os/os_clipboard.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/pml/pml.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {
namespace {

using input_line = input_fixture;

// Drives an input line inside a small window and compares its text, caret and reported actions
// with expected values. Events reach the line in two ways: built by hand and passed to
// handle_event, which acts at once, or sent through the window with key(), type() and the pointer
// helpers, which take effect when a frame runs. The fixture records the line's actions until
// take_edits() drains them, so a block drains before the step it wants to observe. A press passed
// straight to handle_event has no release after it, so repeat_armed is cleared by hand. Tests that
// swap a host function put the old one back before they check results.
const int A2 = UI_ACTION_ACTIVATED;
// Comes before the edit and carries the text as it would read afterwards. If the handler refuses,
// the edit ends here, so a refused edit leaves A3 without A4.
const int A3 = UI_ACTION_TEXT_CHANGING;
const int A4 = UI_ACTION_TEXT_CHANGED;

// Keeps just the kinds, in order, for checks where the text carried by the actions does not
// matter.
std::vector<int> types_of(const std::vector<edit_action_t>& actions)
{
    std::vector<int> types;
    for (const edit_action_t& action : actions) types.push_back(action.type);
    return types;
}

// One line serves all rows, so every row sets limit, text, caret and mode anew, sends a single
// event and compares all the effects at once.
TEST_F(input_line, edits_change_the_text_and_the_caret_as_their_keys_say)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_inputline_t* line = line_of(window, 1);
    ASSERT_NE(line, nullptr);
    struct case_t {
        const char* name;
        const char* text;
        unsigned caret;
        bool insert;
        // Zero means no limit: "ab" with limit 0 still grows to "abx".
        unsigned limit;
        uint16_t code;
        char character;
        uint8_t modifiers;
        bool pressed;
        const char* result;
        unsigned result_caret;
        std::vector<int> actions;
        // The line marks an event as used by setting its kind to UI_EVENT_NONE. Keys that find
        // nothing to do, such as Left at 0 or Backspace at 0, are used up as well, while the press
        // of Enter, a key without a character and a character's release pass through.
        bool consumed;
    };
    const uint8_t CTRL = 0x10;  // the left Ctrl key's bit
    // With "abcde" at limit 5, inserting would make six characters and is refused; overwriting at
    // 2 keeps five and gives "abxde"; overwriting at 5 would append, so the limit stops it too.
    // Ctrl+Right stops at the end of a word and again at the start of the next: in "abc  def" it
    // goes from 3 over both blanks to 5. Ctrl+Left in "abc def" goes from 7 to 6, and from 6 to 3.
    const case_t cases[] = {
        {"Backspace at 0", "abc", 0, true, 0, UI_KEY_BACKSPACE, 0, 0, true, "abc", 0, {}, true},
        {"Backspace in the middle", "abc", 2, true, 0, UI_KEY_BACKSPACE, 0, 0, true, "ac", 1, {A3, A4}, true},
        {"Delete at the end", "abc", 3, true, 0, UI_KEY_DELETE, 0, 0, true, "abc", 3, {}, true},
        {"keypad Delete at 0", "abc", 0, true, 0, UI_KEY_PAD_DELETE, 0, 0, true, "bc", 0, {A3, A4}, true},
        {"typing in the middle", "abc", 1, true, 0, 45, 'x', 0, true, "axbc", 2, {A3, A4}, true},
        {"limit 5 full, insert mode", "abcde", 2, true, 5, 45, 'x', 0, true, "abcde", 2, {}, true},
        {"limit 5 full, overwrite at 2", "abcde", 2, false, 5, 45, 'x', 0, true, "abxde", 3, {A3, A4}, true},
        {"limit 5 full, overwrite at 5", "abcde", 5, false, 5, 45, 'x', 0, true, "abcde", 5, {}, true},
        {"overwrite at the end appends", "ab", 2, false, 0, 45, 'x', 0, true, "abx", 3, {A3, A4}, true},
        {"Home", "abc", 2, true, 0, UI_KEY_HOME, 0, 0, true, "abc", 0, {}, true},
        {"End", "abc", 1, true, 0, UI_KEY_END, 0, 0, true, "abc", 3, {}, true},
        {"Left at 0", "abc", 0, true, 0, UI_KEY_LEFT, 0, 0, true, "abc", 0, {}, true},
        {"Left", "abc", 2, true, 0, UI_KEY_LEFT, 0, 0, true, "abc", 1, {}, true},
        {"Right at the end", "abc", 3, true, 0, UI_KEY_RIGHT, 0, 0, true, "abc", 3, {}, true},
        {"Right", "abc", 1, true, 0, UI_KEY_RIGHT, 0, 0, true, "abc", 2, {}, true},
        {"Ctrl+Left from the end", "abc def", 7, true, 0, UI_KEY_LEFT, 0, CTRL, true, "abc def", 6, {}, true},
        {"Ctrl+Left inside a word", "abc def", 6, true, 0, UI_KEY_LEFT, 0, CTRL, true, "abc def", 3, {}, true},
        {"Ctrl+Right from 0", "abc def", 0, true, 0, UI_KEY_RIGHT, 0, CTRL, true, "abc def", 3, {}, true},
        {"Ctrl+Right over blanks", "abc  def", 3, true, 0, UI_KEY_RIGHT, 0, CTRL, true, "abc  def", 5, {}, true},
        {"a key without a character", "abc", 1, true, 0, 59, 0, 0, true, "abc", 1, {}, false},
        {"Enter pressed", "abc", 1, true, 0, UI_KEY_ENTER, 0, 0, true, "abc", 1, {}, false},
        {"Enter released", "abc", 1, true, 0, UI_KEY_ENTER, 0, 0, false, "abc", 1, {A2}, true},
        {"a character's release", "abc", 1, true, 0, 45, 'x', 0, false, "abc", 1, {}, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Set ahead of the text, so that the row's text is not stored under the limit of the row
        // before.
        line->limit = c.limit;
        line->set_text(c.text, false);
        // Placed after set_text, so the row does not depend on where set_text leaves the caret.
        line->caret = c.caret;
        line->insert_mode = c.insert;
        // Drops whatever the preparation recorded, so the check below sees only the actions of
        // this one event.
        take_edits();
        ui_event_t event = key_event(c.code, c.pressed, c.character, c.modifiers);
        line->handle_event(&event);
        EXPECT_STREQ(line->get_text(), c.result);
        EXPECT_EQ(line->caret, c.result_caret);
        EXPECT_EQ(types_of(take_edits()), c.actions);
        // Comparing the two truth values catches an event wrongly swallowed as well as one wrongly
        // passed on.
        EXPECT_EQ(event.kind == UI_EVENT_NONE, c.consumed);
        // No release follows the press, so without this the repeat would stay armed into the next
        // row.
        line->repeat_armed = 0;
    }
    {
        SCOPED_TRACE("Insert toggles the mode");
        ui_event_t event = key_event(UI_KEY_INSERT, true);
        line->insert_mode = 1;
        line->handle_event(&event);
        EXPECT_FALSE(line->insert_mode);
        EXPECT_EQ(event.kind, UI_EVENT_NONE);
        // The first event came back with kind UI_EVENT_NONE and cannot be sent again, so a new one
        // is built.
        event = key_event(UI_KEY_INSERT, true);
        line->handle_event(&event);
        EXPECT_TRUE(line->insert_mode);
    }
    remove(window);
}

TEST_F(input_line, a_handler_sees_every_edit_and_may_refuse_it)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_inputline_t* line = line_of(window, 1);
    // type() and key() go through the window, so the line needs the focus here; the table above
    // calls handle_event directly and does without it.
    focus(window, 1);
    {
        SCOPED_TRACE("typing x offers the proposal, then reports the new text");
        type("x");
        EXPECT_STREQ(line->get_text(), "x");
        // Both records carry the finished text "x"; the flag is true for the proposal and false
        // for the report.
        EXPECT_EQ(take_edits(), (std::vector<edit_action_t>{{A3, "x", true}, {A4, "x", false}}));
    }
    {
        SCOPED_TRACE("a refused edit leaves text and caret, and is consumed");
        // Makes the fixture's handler turn down each proposal until the flag is cleared at the end
        // of the block.
        refuse_edits = true;
        const char* keys[] = {"type", "Backspace", "Delete"};
        for (const char* which : keys) {
            SCOPED_TRACE(which);
            line->set_text("ab", false);
            // In the middle of "ab" all three keys have something to change: typing would give
            // "ayb", Backspace "b" and Delete "a". An unchanged text therefore proves the refusal.
            line->caret = 1;
            take_edits();
            ui_event_t event = std::string(which) == "type"        ? key_event(45, true, 'y')
                               : std::string(which) == "Backspace" ? key_event(UI_KEY_BACKSPACE, true)
                                                                   : key_event(UI_KEY_DELETE, true);
            line->handle_event(&event);
            EXPECT_STREQ(line->get_text(), "ab");
            EXPECT_EQ(line->caret, 1u);
            EXPECT_EQ(types_of(take_edits()), std::vector<int>{A3});
            EXPECT_EQ(event.kind, UI_EVENT_NONE);
            line->repeat_armed = 0;
        }
        refuse_edits = false;
    }
    {
        SCOPED_TRACE("set_text, insert_text, clear and paste report nothing");
        // Nothing is drained from here to the end of the block, so the one empty check there
        // covers set_text, insert_text, clear and the paste together. The second argument is true
        // here, and even then no action is due.
        line->set_text("abc", true);
        line->insert_text(1, "zz");
        EXPECT_STREQ(line->get_text(), "azzbc");
        line->clear();
        EXPECT_STREQ(line->get_text(), "");
        EXPECT_EQ(line->caret, 0u);
        os_clipboard_set_text("pasted");
        // Press and release go out before the same frame, so the held key does not go on to paste
        // again.
        key(UI_KEY_V, true, 0, 0x10);
        key(UI_KEY_V, false, 0, 0x10);
        step();
        EXPECT_STREQ(line->get_text(), "pasted");
        EXPECT_EQ(take_edits(), std::vector<edit_action_t>{});
    }
    {
        SCOPED_TRACE("set_caret");
        line->set_text("abcd", false);
        // With true the position counts back from the end: 4 - 1 = 3. Positions beyond the text
        // are clamped, to 0 when counted from the end and to the length 4 when counted from the
        // start.
        line->set_caret(1, true);
        EXPECT_EQ(line->caret, 3u);
        line->set_caret(9, true);
        EXPECT_EQ(line->caret, 0u) << "from the end past the length";
        line->set_caret(9, false);
        EXPECT_EQ(line->caret, 4u);
    }
    {
        SCOPED_TRACE("Enter released confirms the line");
        // The press gets a frame of its own, to show that it reports nothing and that the
        // confirmation comes with the release.
        key(UI_KEY_ENTER, true);
        step();
        EXPECT_EQ(take_edits(), std::vector<edit_action_t>{});
        key(UI_KEY_ENTER, false);
        step();
        EXPECT_EQ(types_of(take_edits()), std::vector<int>{A2});
    }
    remove(window);
}

// The seconds after the press at which the held key typed again.
std::vector<double> repeat_times(std::vector<unsigned> lengths, double press_time, double first_time, double dt)
{
    // The first length is taken right after the press and length i is taken i frames later, so
    // growth between samples i - 1 and i is dated to frame i. With frames of 1/64 s, growth at
    // sample 49 counts as 0.765625 s.
    std::vector<double> times;
    for (size_t i = 1; i < lengths.size(); ++i)
        if (lengths[i] > lengths[i - 1]) times.push_back(first_time + double(i) * dt - press_time);
    return times;
}

// Samples the text length after each frame, turns the growth into times with repeat_times and
// compares these with the schedule, then checks the two ways in which the repeat ends.
TEST_F(input_line, a_held_key_repeats_after_0_75_s_then_every_0_05_s)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_inputline_t* line = line_of(window, 1);
    focus(window, 1);
    // A power of two is exact in binary, so adding up frames brings no rounding of its own. It is
    // also shorter than the 0.05 s between repeats, so two repeats need not share a frame.
    const double dt = 1.0 / 64.0;
    key(45, true, 'x');
    step(dt);
    const double press_time = clock();
    ASSERT_STREQ(line->get_text(), "x");
    std::vector<unsigned> lengths = {line->get_length()};
    // No frame runs between the two clock reads, so both times are the same and the delay counts
    // from the frame that typed the first character.
    const double first_time = clock();
    // 80 frames are 1.25 s, which leaves room for about ten repeats after the first 0.75 s.
    for (int i = 0; i < 80; ++i) {
        step(dt);
        lengths.push_back(line->get_length());
    }
    const std::vector<double> times = repeat_times(lengths, press_time, first_time, dt);
    ASSERT_GE(times.size(), 5u);
    for (size_t k = 0; k < times.size(); ++k) {
        SCOPED_TRACE(k);
        // Computed from the press and not from the previous repeat, so a repeat that comes late
        // within its frame must not push back the ones after it.
        const double due = 0.75 + 0.05 * double(k);
        // The bound is strict: 0.75 s is exactly 48 frames, and the character is expected one
        // frame later, at 49/64 s. The second repeat, due at 0.80 s, falls on frame 52, at 0.8125
        // s.
        EXPECT_GT(times[k], due);
        EXPECT_LE(times[k], due + dt + 1e-9) << "within one frame";
    }
    {
        SCOPED_TRACE("any release stops it");
        // Releases key 30 while key 45 is the one held, since the release of a different key ends
        // the repeat too.
        key(30, false);
        step(dt);
        const unsigned length = line->get_length();
        // One second is longer than the initial 0.75 s, so a repeat that was still armed, or had
        // started over, would show in the length.
        run(1.0, dt);
        EXPECT_EQ(line->get_length(), length);
    }
    {
        SCOPED_TRACE("losing the focus stops it");
        key(45, true, 'x');
        step(dt);
        const unsigned length = line->get_length();
        focus(window, 2);
        run(1.0, dt);
        EXPECT_EQ(line->get_length(), length);
        EXPECT_FALSE(line->repeat_armed);
        // Lets go of the key that is still down from the press above.
        key(45, false, 'x');
        step(dt);
    }
    remove(window);
}

TEST_F(input_line, the_caret_blinks_in_insert_mode_and_stays_on_in_overwrite_mode)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_inputline_t* line = line_of(window, 1);
    focus(window, 1);
    const double dt = 1.0 / 64.0;
    std::vector<double> toggles;
    // Recording starts from the present state, so a toggle is a change seen between two frames.
    uint8_t shown = line->caret_shown;
    for (int i = 0; i < 200; ++i) {
        step(dt);
        if (line->caret_shown != shown) toggles.push_back(clock());
        shown = line->caret_shown;
    }
    ASSERT_GE(toggles.size(), 5u);
    // The first toggle has no earlier one to measure from, so the loop starts at 1. The period of
    // 0.35 s is 22.4 frames, so the gaps are 22 or 23 frames long, 0.344 or 0.359 s, which is why
    // one frame of tolerance is needed.
    for (size_t i = 1; i < toggles.size(); ++i) EXPECT_NEAR(toggles[i] - toggles[i - 1], 0.35, dt + 1e-9);

    line->insert_mode = 0;
    // 60 frames are about 0.94 s, more than two blink phases, so a caret that still blinked would
    // be caught in its off phase.
    for (int i = 0; i < 60; ++i) {
        step(dt);
        ASSERT_TRUE(line->caret_shown) << "steady in overwrite mode, frame " << i;
    }
    // The line is still in overwrite mode here, so being inactive outranks the steady caret.
    line->activate(false);
    step(dt);
    EXPECT_FALSE(line->caret_shown) << "off while inactive";
    line->activate(true);
    remove(window);
}

TEST_F(input_line, a_pointer_press_puts_the_caret_on_the_nearest_glyph_of_its_row)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_inputline_t* line = line_of(window, 1);
    line->set_text("abcd", false);
    // The frame lays out the text; the cells read below come from that layout.
    step();
    // The cells of the laid-out glyphs.
    std::vector<pml_item_t> cells;
    line->text_layout.set_position(0);
    while (const pml_item_t* item = line->text_layout.get()) cells.push_back(*item);
    // Reading moved the layout's position to its end, so it is set back to the start before the
    // line uses the layout again.
    line->text_layout.set_position(0);
    ASSERT_EQ(cells.size(), 4u);
    // A cell holds left, right, top and bottom in this order, and y grows upwards, so the mean of
    // the last two lies inside the row.
    const float row_y = (cells[1].cell[2] + cells[1].cell[3]) * 0.5f;
    struct case_t {
        const char* name;
        float x, y;
        unsigned caret_before;
        unsigned caret;
    };
    // A press right of the text gives 3, the last character, and not 4, the position behind it. In
    // the first three rows the caret starts somewhere else than expected, so a press that did
    // nothing would fail. The last two point at the second glyph's column but outside its row: a
    // wrong hit would give 1, while the caret has to stay at 2.
    const case_t cases[] = {
        {"on the second glyph", (cells[1].cell[0] + cells[1].cell[1]) * 0.5f, row_y, 3, 1},
        {"right of the last character", cells[3].cell[1] + 100.0f, row_y, 0, 3},
        {"left of the first character", cells[0].cell[0] - 50.0f, row_y, 2, 0},
        {"above every row", cells[1].cell[0] + 1.0f, cells[1].cell[2] + 5.0f, 2, 2},
        {"below every row", cells[1].cell[0] + 1.0f, cells[1].cell[3] - 5.0f, 2, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        line->caret = c.caret_before;
        ui_event_t event = {};
        event.kind = UI_EVENT_MOUSE;
        event.mouse.x = c.x;
        event.mouse.y = c.y;
        event.mouse.buttons = 1;
        event.mouse.pressed = 1;
        line->handle_event(&event);
        EXPECT_EQ(line->caret, c.caret);
    }
    {
        SCOPED_TRACE("through the window's routing");
        // Starts away from the expected 1, so only the click can bring the caret there.
        line->caret = 3;
        move_pointer((cells[1].cell[0] + cells[1].cell[1]) * 0.5f, row_y);
        step();
        pointer_button(0, true);
        step();
        pointer_button(0, false);
        step();
        EXPECT_EQ(line->caret, 1u);
    }
    remove(window);
}

TEST_F(input_line, copy_and_paste_go_through_the_clipboard)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_inputline_t* line = line_of(window, 1);
    focus(window, 1);
    const uint8_t CTRL = 0x20;  // the right Ctrl key's bit
    // Sends the release before the frame runs, so one call pastes once and leaves no key held.
    auto paste = [&] {
        key(UI_KEY_V, true, 0, CTRL);
        key(UI_KEY_V, false, 0, CTRL);
        step();
    };
    {
        SCOPED_TRACE("Ctrl+C, then Ctrl+V round trip");
        line->set_text("copied text", false);
        key(UI_KEY_C, true, 0, CTRL);
        key(UI_KEY_C, false, 0, CTRL);
        step();
        char buffer[64] = {};
        ASSERT_TRUE(os_clipboard_get_text(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "copied text");
        // Replaces the text first, so the match below can only come from the clipboard.
        line->set_text("other", false);
        paste();
        EXPECT_STREQ(line->get_text(), "copied text");
    }
    struct case_t {
        const char* name;
        std::string clipboard;
        std::string result;
    };
    // Each character that cannot be shown turns into one blank, so the length stays the same:
    // "\r\n" gives two blanks and the byte 1 gives one, which makes "a  b c". The literal is split
    // because a "c" right after \x01 would be read as part of the hex number.
    const case_t cases[] = {
        {"a tab between two letters", "a\tb", "a b"},
        {"line ends and control characters", "a\r\nb\x01" "c", "a  b c"},
        {"a byte above 127", "caf\xE9", "caf "},
        {"punctuation stays", "x=1; y!", "x=1; y!"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        os_clipboard_set_text(c.clipboard.c_str());
        line->set_text("before", false);
        // A paste replaces the whole line instead of inserting at the caret, and puts the caret at
        // 0; starting from 3 makes that visible.
        line->caret = 3;
        paste();
        EXPECT_EQ(std::string(line->get_text()), c.result);
        EXPECT_EQ(line->caret, 0u);
    }
    {
        SCOPED_TRACE("3000 characters: the first 2047, then the limit");
        std::string long_text;
        for (int i = 0; i < 3000; ++i) long_text += static_cast<char>('a' + i % 26);
        os_clipboard_set_text(long_text.c_str());
        line->set_text("", false);
        // Pasted text is cut to the view when laid out: read it before the next frame.
        key(UI_KEY_V, true, 0, CTRL);
        ui_event_t event = key_event(UI_KEY_V, true, 0, CTRL);
        line->handle_event(&event);
        // The paste stops at 2047 characters even though limit 0 sets no bound of its own.
        EXPECT_EQ(std::string(line->get_text()), long_text.substr(0, 2047));
        line->limit = 10;
        line->handle_event(&event);
        EXPECT_EQ(std::string(line->get_text()), long_text.substr(0, 10));
        // Lifts the limit of ten, so that it does not reach into the next block.
        line->limit = 0;
        key(UI_KEY_V, false, 0, CTRL);
        step();
    }
    {
        SCOPED_TRACE("an empty clipboard changes nothing");
        os_clipboard_set_text("");
        line->set_text("kept", false);
        paste();
        EXPECT_STREQ(line->get_text(), "kept");
    }
    remove(window);
}

TEST_F(input_line, the_text_never_shows_more_than_fits_and_typing_stops_at_the_edge)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_inputline_t* line = line_of(window, 2);  // 60 units wide
    focus(window, 2);
    const std::string wide = "abcdefghijklmnopqrstuvwxyz";
    {
        SCOPED_TRACE("set_text keeps the longest prefix that fits");
        line->set_text(wide.c_str(), false);
        // Lies beyond what is likely to fit, so cutting the text must also pull the caret back.
        line->caret = 20;
        step();
        // How many letters fit depends on the font, so the number is measured; the next two checks
        // make sure that something was cut and something was left.
        const unsigned fitted = line->get_length();
        ASSERT_GT(fitted, 0u);
        ASSERT_LT(fitted, wide.size());
        EXPECT_EQ(std::string(line->get_text()), wide.substr(0, fitted));
        EXPECT_EQ(line->shown_length, fitted);
        EXPECT_LE(line->caret, fitted);
        // One more character would not have fitted.
        line->set_text(wide.substr(0, fitted + 1).c_str(), false);
        step();
        EXPECT_EQ(line->get_length(), fitted);
    }
    // Holds the text that exactly fills the view; both refusals below must leave it as it is.
    const std::string full = line->get_text();
    {
        SCOPED_TRACE("typing at the end of a full line is refused");
        line->caret = line->get_length();
        take_edits();
        type("W");  // wider than the letter that did not fit
        EXPECT_EQ(std::string(line->get_text()), full);
        // An edit that does not fit is dropped before the handler is asked, unlike one the handler
        // refuses, which still shows its proposal.
        EXPECT_EQ(take_edits(), std::vector<edit_action_t>{}) << "neither offered nor reported";
    }
    {
        SCOPED_TRACE("typing in its middle is refused and keeps the last character");
        // A letter inserted here would push the last one out of the view, so the whole edit is
        // refused and no character is lost.
        line->caret = 2;
        ui_event_t event = key_event(45, true, 'W');
        line->handle_event(&event);
        EXPECT_EQ(std::string(line->get_text()), full);
        EXPECT_EQ(line->caret, 2u);
        EXPECT_EQ(event.kind, UI_EVENT_NONE) << "consumed";
        line->repeat_armed = 0;
    }
    {
        SCOPED_TRACE("a narrower view shows fewer characters and keeps the stored text");
        // When the view shrinks, only shown_length falls and the stored text stays whole, unlike
        // the text cut by set_text above. The line must show all of its text at first for the
        // comparison to mean anything.
        ui_comp_inputline_t* wide_line = line_of(window, 1);
        wide_line->set_text("the stored text stays whole", false);
        wide_line->caret = wide_line->get_length();
        step();
        ASSERT_EQ(wide_line->shown_length, wide_line->get_length());
        // 160 - 100 leaves the view 60 units wide.
        ASSERT_TRUE(set_member(view(window, 1), "coords", "100 600 160 620"));
        step();
        step();
        EXPECT_STREQ(wide_line->get_text(), "the stored text stays whole");
        EXPECT_LT(wide_line->shown_length, wide_line->get_length());
        EXPECT_GT(wide_line->shown_length, 0u);
        EXPECT_LE(wide_line->caret, wide_line->shown_length);
        // Home goes first, so that End has to travel from 0 and cannot pass by leaving the caret
        // where it was.
        for (uint16_t code : {UI_KEY_HOME, UI_KEY_END}) {
            ui_event_t event = key_event(code, true);
            wide_line->handle_event(&event);
        }
        EXPECT_EQ(wide_line->caret, wide_line->shown_length) << "End stops at the shown end";
        ui_event_t right = key_event(UI_KEY_RIGHT, true);
        wide_line->handle_event(&right);
        EXPECT_EQ(wide_line->caret, wide_line->shown_length);
        wide_line->repeat_armed = 0;
        ASSERT_TRUE(set_member(view(window, 1), "coords", "100 600 900 620"));
        step();
        step();
        EXPECT_EQ(wide_line->shown_length, wide_line->get_length()) << "wide again, all of it shows";
    }
    remove(window);
}

TEST_F(input_line, the_style_takes_the_text_at_its_first_percent_s_and_translates_only_itself)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_inputline_t* line = line_of(window, 1);
    {
        SCOPED_TRACE("a style from a window file is no format of its own");
        // Only the first %s takes the text and %% becomes a single percent sign; %d, the second %s
        // and %x must come out unchanged.
        ASSERT_TRUE(set_member(view(window, 1), "style", "%d 100%% %s %s %x"));
        line->set_text("abc", false);
        // Forgets earlier layouts, so that a match has to come from the frame that follows.
        take_layouts();
        step();
        const std::string expected = "%d 100% <VERBATIM>abc</VERBATIM> %s %x";
        std::vector<std::string> layouts = take_layouts();
        // Searched for among all layouts, since the same frame also lays out the sample "Aa_" in
        // the same style.
        EXPECT_NE(std::find(layouts.begin(), layouts.end(), expected), layouts.end()) << expected;
        EXPECT_NE(std::find(layouts.begin(), layouts.end(), "%d 100% Aa_ %s %x"), layouts.end()) << "the sample";
    }
    {
        SCOPED_TRACE("the typed text is never translated");
        ASSERT_TRUE(set_member(view(window, 1), "style", "%s"));
        const bool was_localized = pml_is_localized();
        // Translation is switched on for the check, because with it off the text would stay
        // unchanged in any case. The setting is shared, so the old value is kept and put back.
        pml_localized(true);
        line->set_text("@@ui_yes@@", false);
        step();
        EXPECT_TRUE(pml_is_localized()) << "the setting restored";
        pml_localized(was_localized);
        EXPECT_STREQ(line->get_text(), "@@ui_yes@@") << "every character shown, none cut";
        EXPECT_EQ(line->shown_length, 10u);
    }
    remove(window);
}

// Takes the place of the engine's realloc and leaves the old block untouched, as a failed realloc
// does.
void* failing_realloc(void*, size_t)
{
    return nullptr;
}

TEST_F(input_line, a_block_that_cannot_grow_caps_the_limit)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_inputline_t* line = line_of(window, 1);
    line->set_text("keep", false);
    // Pointer and capacity are noted to show that the line still holds its old block after the
    // failure.
    char* block = line->text;
    const unsigned capacity = line->capacity;
    take_log();
    auto bound = engine_api_table.mem_sys_realloc;
    // Replaced for the single reserve call and restored before any check, so no other allocation
    // meets the failing function.
    engine_api_table.mem_sys_realloc = failing_realloc;
    // One more than the capacity is the smallest request that forces the block to grow.
    const bool is_grown = line->reserve(capacity + 1);
    engine_api_table.mem_sys_realloc = bound;
    EXPECT_FALSE(is_grown);
    EXPECT_EQ(line->text, block);
    EXPECT_EQ(line->capacity, capacity);
    // One place of the block is kept for the closing zero: a capacity of 64 would cap the limit at
    // 63.
    EXPECT_EQ(line->limit, capacity - 1);
    EXPECT_STREQ(line->get_text(), "keep");
    // The block grows by doubling, so the message names twice the capacity although only one more
    // was asked for.
    const std::string expected = "[line] cannot realloc buffer to size " + std::to_string(capacity * 2) + " (capped to " +
                                 std::to_string(capacity) + ")";
    bool is_logged = false;
    for (const std::string& text : take_log()) is_logged = is_logged || text.find(expected) != std::string::npos;
    EXPECT_TRUE(is_logged) << expected;
    {
        SCOPED_TRACE("a limit set by a script grows the block");
        ASSERT_TRUE(set_member(view(window, 1), "limit", "200"));
        step();
        // 200 characters and the closing zero need 201 places. The earlier failure does not keep
        // the block from growing once the allocator works again.
        EXPECT_GE(line->capacity, 201u);
    }
    remove(window);
}

// A global, because the host's function pointer has no room for a context of its own.
unsigned glyph_batches = 0;

r_proto_t* count_batch(const gfx_cache_desc_t*)
{
    ++glyph_batches;
    return nullptr;
}

// The glyph batches the line's draw hands to the immediate cache.
unsigned caret_batches(ui_comp_inputline_t* line)
{
    // Calls the line's draw directly with the host's cache function replaced by a counter, then
    // puts the function back. The counter starts at zero on every call, so results do not add up.
    auto bound = host_api::gfx_cache_data;
    host_api::gfx_cache_data = count_batch;
    glyph_batches = 0;
    r_queue_t* queue = gfx_queue_alloc();
    line->draw(queue);
    gfx_queue_free(queue);
    host_api::gfx_cache_data = bound;
    return glyph_batches;
}

TEST_F(input_line, the_caret_is_drawn_only_while_the_line_holds_the_input_grab)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_inputline_t* line = line_of(window, 1);
    line->set_text("abc", false);
    line->insert_mode = 0;
    focus(window, 1);
    step();
    ASSERT_TRUE(line->caret_shown);
    EXPECT_GT(caret_batches(line), 0u) << "focused, holding the grab";
    line->caret_shown = 0;
    // The text "abc" is still in the line and adds no batches, so the count measures the caret
    // alone.
    EXPECT_EQ(caret_batches(line), 0u) << "in the blink's off phase";
    focus(window, 2);  // the other line takes the input grab
    // The flag cleared by hand above is on again, so the zero that follows is due to the lost grab
    // and not to the blink.
    ASSERT_TRUE(line->caret_shown) << "still active, still steady";
    EXPECT_EQ(caret_batches(line), 0u) << "without the input grab";
    {
        SCOPED_TRACE("an empty line places its caret by the sample layout");
        focus(window, 1);
        // With no glyph left to stand on, the caret needs another layout to get its place and
        // height.
        line->clear();
        step();
        EXPECT_GT(caret_batches(line), 0u);
    }
    remove(window);
}

}  // namespace
}  // namespace zelvo
