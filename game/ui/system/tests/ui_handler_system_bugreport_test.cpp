// The bug report window: the line each report appends to "/home/bugs.txt", the ways the
// window closes, what showing and hiding it change, and a file that cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "console_fixture.h"
#include "game/game_proc.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_input.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

enum : uint16_t {
    KEY_ESCAPE = 1,
    KEY_ENTER = 28,
};

// 3 February 2007, 09:05 UTC.
std::time_t fixed_clock()
{
    return std::time_t(1170493500);
}

// The remark stands between two blanks, the time follows in brackets, then x, y and z separated by
// semicolons. The line ends in CR LF.
const char* const REPORT_LINE = " bridge gap ; [03/02/2007  09:05] ;1.5;0;-20\r\n";

// Fixture that makes the report line repeatable: the clock is fixed and the time zone is UTC,
// since the line holds local time. Both are process-wide, so TearDown must restore them. Child
// views used here are 100 (position label), 110 (remark line), 120 (cancel) and 130 (send).
class bug_report : public console_world {
protected:
    void SetUp() override
    {
        console_world::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        const char* tz = std::getenv("TZ");
        had_tz_ = tz != nullptr;
        // Copied because the pointer from getenv may become invalid once setenv changes the
        // variable.
        if (tz) saved_tz_ = tz;
        setenv("TZ", "UTC", 1);
        // The C library takes up the changed TZ when tzset is called.
        tzset();
        bugreport_clock = fixed_clock;
        // The window shows this pointer while it is open, so it has to exist before a test opens
        // the window.
        ASSERT_NE(ui_pinsert(0, "/ui/pointer.esc"), nullptr);
        ASSERT_NE(insert_bugreport(), nullptr);
        ASSERT_NE(bugreport_handler(), nullptr);
        step();
    }
    void TearDown() override
    {
        ui_premove(0);
        bugreport_clock = [] { return std::time(nullptr); };
        // A variable that was not set is removed again, since an empty TZ is not the same as none.
        if (had_tz_)
            setenv("TZ", saved_tz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        console_world::TearDown();
    }

    void open_at(const vec3_t& position)
    {
        // The position is handed over before the window is shown, because showing it fills in the
        // position label.
        bugreport_handler()->set_position(position);
        show(bugreport_, UI_SHOW_CENTRED);
        step();
    }
    ui_comp_inputline_t* remark_line() const { return as<ui_comp_inputline_t>(view(bugreport_, 110)); }
    // The action at the view of that id (0: the window itself), as the window hands it on.
    bool act(int id, ui_action_type type, uint16_t key_code = 0)
    {
        // Zeroed first, so the fields of the action that a case does not use have a defined value.
        ui_act_param_t param = {};
        param.key.code = key_code;
        ui_view_t* source = id ? as<ui_view_t>(view(bugreport_, id)) : as<ui_view_t>(bugreport_);
        return bugreport_handler()->handle(source, type, &param);
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            // The same key code serves for each letter, since the text comes from the character
            // argument. A frame after each press and release lets the line take the letters one at
            // a time.
            key(30, true, *c);
            key(30, false, *c);
            step();
        }
    }
    std::string bug_file() const { return home() + "/bugs.txt"; }
    std::string report() const
    {
        // A missing file reads as an empty string, so a comparison with "" also holds when nothing
        // was ever written.
        return std::filesystem::exists(bug_file()) ? documents_.read("Sample Hauler/bugs.txt") : std::string();
    }

    bool had_tz_ = false;
    std::string saved_tz_;
};

TEST_F(bug_report, send_and_enter_append_one_line_each_and_hide_the_window)
{
    open_at(vec3_t(1.5f, 0.0f, -20.0f));
    type("bridge gap");
    key(KEY_ENTER, true);
    key(KEY_ENTER, false);
    step();
    EXPECT_EQ(report(), REPORT_LINE) << "Enter in the remark line sends";
    EXPECT_FALSE(is_visible(bugreport_));

    open_at(vec3_t(1.5f, 0.0f, -20.0f));
    // The first remark was sent from this same line, so finding it empty shows that opening the
    // window cleared it.
    EXPECT_STREQ(remark_line()->get_text(), "") << "every report starts empty";
    EXPECT_TRUE(act(130, UI_ACTION_ACTIVATED));
    step();
    EXPECT_EQ(report(), std::string(REPORT_LINE) + "  ; [03/02/2007  09:05] ;1.5;0;-20\r\n")
        << "an empty remark still writes its line (a blank, then \" ; [\"), after the first, which stays as it was";
    EXPECT_FALSE(is_visible(bugreport_));
}

TEST_F(bug_report, cancel_and_escape_released_at_the_window_hide_it_without_writing)
{
    struct case_t {
        const char* name;
        int id;
        ui_action_type type;
        uint16_t key;
        bool is_taken;
        bool is_hidden;
    };
    // Both the source and the kind of action count: Escape acts when it is released at the window
    // itself, not when pressed there and not when released in the remark line.
    const case_t cases[] = {
        {"cancel", 120, UI_ACTION_ACTIVATED, 0, true, true},
        {"Escape released", 0, UI_ACTION_KEY_RELEASED, KEY_ESCAPE, true, true},
        {"Escape pressed", 0, UI_ACTION_KEY_PRESSED, KEY_ESCAPE, false, false},
        {"Escape released in the line", 110, UI_ACTION_KEY_RELEASED, KEY_ESCAPE, false, false},
        {"Enter released at the window", 0, UI_ACTION_KEY_RELEASED, KEY_ENTER, false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        open_at(vec3_t(1.0f, 2.0f, 3.0f));
        // Any report written by mistake would carry this text into the file checked at the end.
        remark_line()->set_text("not sent", false);
        EXPECT_EQ(act(c.id, c.type, c.key), c.is_taken);
        step();
        EXPECT_EQ(is_visible(bugreport_), !c.is_hidden);
        // The cases that leave the window open hide it here, so the next open_at() really shows it
        // again.
        if (!c.is_hidden) ui_whide(bugreport_);
        step();
    }
    EXPECT_EQ(report(), "") << "nothing written";
}

TEST_F(bug_report, showing_pauses_the_game_and_shows_the_position_and_an_empty_focused_line)
{
    // Set while the window is hidden, so the empty line seen later must come from showing it.
    remark_line()->set_text("old remark", false);
    open_at(vec3_t(1.5f, 0.0f, -20.0f));
    EXPECT_EQ(ui_pindex(), 0) << "the main pointer";
    EXPECT_TRUE(game_process_->is_update_paused());
    EXPECT_EQ(member(view(bugreport_, 100), "value"), "Position : < 1.5 0 -20 >");
    EXPECT_STREQ(remark_line()->get_text(), "");
    EXPECT_TRUE(remark_line()->focused);

    ui_whide(bugreport_);
    step();
    EXPECT_EQ(ui_pindex(), -1) << "the pointer hidden again";
    EXPECT_FALSE(game_process_->is_update_paused());
}

TEST_F(bug_report, a_report_before_any_position_is_at_the_origin)
{
    // Shows the window without open_at(), which would have set a position.
    show(bugreport_, UI_SHOW_CENTRED);
    step();
    EXPECT_EQ(member(view(bugreport_, 100), "value"), "Position : < 0 0 0 >");
    act(130, UI_ACTION_ACTIVATED);
    EXPECT_EQ(report(), "  ; [03/02/2007  09:05] ;0;0;0\r\n");
}

TEST_F(bug_report, a_file_that_cannot_be_written_keeps_the_window_and_the_remark)
{
    // Opening a path for writing fails when it names a directory, whatever rights the user has.
    std::filesystem::create_directories(bug_file());  // a folder where the file would be
    open_at(vec3_t(1.5f, 0.0f, -20.0f));
    // Has to follow open_at(), since showing the window empties the line.
    remark_line()->set_text("bridge gap", false);
    // Drops the log lines so far, so the message found below belongs to this attempt.
    take_log();
    EXPECT_TRUE(act(130, UI_ACTION_ACTIVATED));
    step();
    bool is_reported = false;
    for (const std::string& line : take_log())
        is_reported = is_reported || line.find("BUGREPORT: cannot open '/home/bugs.txt' file") != std::string::npos;
    EXPECT_TRUE(is_reported);
    EXPECT_TRUE(is_visible(bugreport_)) << "the window stays open";
    EXPECT_STREQ(remark_line()->get_text(), "bridge gap") << "with the remark";
}

}  // namespace
}  // namespace zelvo
