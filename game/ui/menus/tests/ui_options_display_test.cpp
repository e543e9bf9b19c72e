// The display options screen and its graphics test dialog over the UI harness, with a
// recorded "gl" device listing the screen modes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/menus/ui_handler_dialog_gfxtest.h"
#include "game/ui/menus/ui_handler_menu_options_display.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/testing/ui_harness.h"
#include "host/gfx_front.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Each command sent through the replaced engine entry, as the queue number, a blank and the line,
// so "-1 g_mode ..." means queue -1. It lives outside the fixture because the replacing lambda
// captures nothing. SetUp clears it, and tests clear it again before the part they check.
std::vector<std::string> lines_run;
// Counts calls of the replaced HUD hook. It is global for the same reason as lines_run: a lambda
// without captures can be stored in a plain function pointer.
int hud_adaptations = 0;

// Takes its arguments in the order of the mode text, so mode(1024, 768, 32, 85) is the entry that
// "1024x768x32x85" names.
gfx_mode_info_t mode(uint32_t width, uint32_t height, uint32_t depth, uint32_t refresh)
{
    gfx_mode_info_t m;
    m.width = width;
    m.height = height;
    m.bits_per_pixel = depth;
    m.refresh = refresh;
    return m;
}

// Replaces two process-wide hooks, registers a fake driver and sets variables, all of which
// outlive a single test object. Whatever SetUp changes here therefore needs its counterpart in
// TearDown.
class display_options : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // A fatal assertion or a skip in the base SetUp only returns from that function, so it has
        // to be checked here before the harness is used.
        if (HasFatalFailure() || IsSkipped()) return;
        // Listed out of order, as a device may list them.
        device_.modes = {mode(1024, 768, 32, 85), mode(800, 600, 32, 75),  mode(320, 240, 32, 60),
                         mode(1024, 768, 16, 60), mode(640, 480, 32, 60),  mode(1024, 768, 32, 60),
                         mode(800, 600, 16, 60),  mode(1024, 768, 32, 75), mode(800, 600, 32, 60)};
        ASSERT_TRUE(driver_.add_device(&device_));
        ASSERT_EQ(gfx_driver_register(&driver_), &driver_);
        game_register_variables();
        game_register_gfx_variables();
        // Variables keep their values from one test to the next in the same process, so each test
        // starts from the defaults. Some tests rely on them: r_mode is expected to begin as
        // 800x600x32x0.
        for (cvar_t* v : game_variables) v->set_default();
        for (cvar_t* v : game_gfx_variables) v->set_default();
        engine_api_table.cvar_get("r_texture_detail")->set_default();
        engine_api_table.cvar_get("r_anisotropy_factor")->set_default();
        lines_run.clear();
        hud_adaptations = 0;
        saved_execute_ = engine_api_table._cmd_execute;
        engine_api_table._cmd_execute = [](const string& line, int queue) {
            lines_run.push_back(std::to_string(queue) + " " + line.c_str());
            return true;
        };
        saved_adapt_ = ui_options_adapt_hud_aspect;
        ui_options_adapt_hud_aspect = [](game_ctrl_u*) { ++hud_adaptations; };
        move_pointer(4.0f, 4.0f);
        step();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed or skipped SetUp, when there may be no game process to
        // take down.
        if (game_process_) {
            // The window goes first, then the controller, then a few frames and the garbage pass.
            // The recorder, the variables and the driver stay in place until that is over, because
            // those frames may still use them.
            if (window_) remove(window_);
            game_process_->set_controller(nullptr);
            set_current_controller(nullptr);
            run(0.1);
            unit_system_t::clean_garbage();
            engine_api_table._cmd_execute = saved_execute_;
            for (cvar_t* v : game_variables) engine_api_table.cvar_unregister_variable(v);
            for (cvar_t* v : game_gfx_variables) engine_api_table.cvar_unregister_variable(v);
            gfx_driver_unregister(&driver_);
        }
        // Null means that SetUp never got as far as replacing the hook; writing it back then would
        // wipe out the real one.
        if (saved_adapt_) ui_options_adapt_hud_aspect = saved_adapt_;
        ui_harness::TearDown();
    }

    // Gives null when the item is no window, has no handler or has one of another type. The hold
    // ends on return, so the pointer owns nothing and is good only as long as the window keeps its
    // handler.
    template <class T>
    static T* handler_of(c_item_t* window)
    {
        ui_window_t* w = as<ui_window_t>(window);
        if (!w || !w->get_handler()) return nullptr;
        ui_hold_t hold(w->get_handler());
        return dynamic_cast<T*>(hold.entity());
    }
    // The screen shown, its fade-in ended.
    ui_handler_menu_options_display_t* screen()
    {
        window_ = insert("/ui/options/display_menu.esc", "display", "options");
        if (!window_) return nullptr;
        show(window_);
        run(0.3);
        auto* display = handler_of<ui_handler_menu_options_display_t>(window_);
        // The dialog belongs to the screen's handler, so dialog_ is only a borrowed pointer and
        // has to be dropped together with window_.
        if (display) dialog_ = display->gfxtest_window.get();
        return display;
    }
    ui_handler_dialog_gfxtest_t* dialog() const { return handler_of<ui_handler_dialog_gfxtest_t>(dialog_); }
    // Press and release each get a frame of their own, so a press takes two frames of time, which
    // also count against a running countdown.
    void press(uint16_t code)
    {
        key(code, true);
        step();
        key(code, false);
        step();
    }
    // Clicks the button component directly, without pointer or keys, and lets one frame pass. The
    // assertion leaves only this helper, so after a missing button the calling test goes on with
    // its next line.
    void click(c_item_t* window, int id)
    {
        ui_comp_button_t* b = as<ui_comp_button_t>(view(window, id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
        step();
    }
    std::string shown_text(int id) const { return member(view(window_, id), "value"); }
    static std::string text(const char* variable) { return engine_api_table.cvar_get(variable)->get_string(); }
    static void set(const char* variable, const char* value) { engine_api_table.cvar_get(variable)->set(value); }
    // Asks the UI process for its list of visible windows rather than the window itself.
    static bool is_shown(c_item_t* window) { return ui_proc_t::has(ui_proc()->visible, window); }
    // Returns the controller as the UI finds it, not the one just made, so a null result also
    // tells that the UI does not see the game.
    game_ctrl_u* start_game()
    {
        game_process_->set_controller(game_ctrl_make(unit_system_t::get_default()));
        return ui_game_controller();
    }
    // The screen with the pending mode applied and on trial in the dialog.
    ui_handler_menu_options_display_t* on_trial(const char* applied, const char* pending)
    {
        set("r_mode", applied);
        // r_mode has to be set before the screen opens, because the screen takes its applied mode
        // from it, and that is the mode a revert goes back to.
        ui_handler_menu_options_display_t* display = screen();
        if (!display) return nullptr;
        // Writes the pending mode directly, without stepping, so the row's view has to be
        // refreshed by hand before the mode is applied.
        display->pending_mode.assign(string(pending));
        display->refresh_mode_view(UI_DISPLAY_RESOLUTION_VALUE);
        display->apply_mode(false);
        // A frame of no time, so that the countdown starts at 20 s.
        step(0.0);
        // Drops the g_mode line of the apply itself, so that the lines found later come only from
        // keeping or reverting.
        lines_run.clear();
        return display;
    }

    // Driver and device share the name "gl", which is why the expected commands read "g_mode gl
    // gl". As fixture members they stay alive until TearDown has unregistered the driver.
    fake_driver_t driver_{"gl"};
    fake_device_t device_{"gl"};
    c_item_t* window_ = nullptr;
    c_item_t* dialog_ = nullptr;
    decltype(engine_api_table._cmd_execute) saved_execute_ = nullptr;
    void (*saved_adapt_)(game_ctrl_u*) = nullptr;
};

// --- stepping the pending mode --------------------------------------------------------------

TEST_F(display_options, the_pending_mode_steps_through_the_listed_modes_from_480_lines_keeping_the_depth)
{
    // One click on a row's button: the mode text before it, the button, and the text and view
    // expected after it.
    struct case_t {
        const char* pending;
        int button;
        const char* stepped;
        const char* shown;  // the row's value view afterwards
    };
    // At either end the mode stays as it is: 640x480 does not go down to 320x240, which has fewer
    // than 480 lines. A fixed rate limits the choice too: 800x600x32x75 goes up to 1024x768, which
    // lists 75 Hz, but not down to 640x480, which lists only 60. With 16 bits the step from
    // 1024x768 lands on the 16-bit 800x600.
    const case_t cases[] = {
        {"800x600x32x0", UI_DISPLAY_RESOLUTION_UP, "1024x768x32x0", "1024 x 768"},
        {"800x600x32x0", UI_DISPLAY_RESOLUTION_DOWN, "640x480x32x0", "640 x 480"},
        {"640x480x32x0", UI_DISPLAY_RESOLUTION_DOWN, "640x480x32x0", "640 x 480"},
        {"1024x768x32x60", UI_DISPLAY_REFRESH_UP, "1024x768x32x75", "75 Hz"},
        {"1024x768x32x75", UI_DISPLAY_REFRESH_UP, "1024x768x32x85", "85 Hz"},
        {"1024x768x32x85", UI_DISPLAY_REFRESH_UP, "1024x768x32x85", "85 Hz"},
        {"1024x768x32x85", UI_DISPLAY_REFRESH_DOWN, "1024x768x32x75", "75 Hz"},
        {"1024x768x16x0", UI_DISPLAY_RESOLUTION_DOWN, "800x600x16x0", "800 x 600"},
        {"800x600x32x75", UI_DISPLAY_RESOLUTION_UP, "1024x768x32x75", "1024 x 768"},
        {"800x600x32x75", UI_DISPLAY_RESOLUTION_DOWN, "800x600x32x75", "800 x 600"},
        // Fewer than four fields: the depth reads 0, which no mode has.
        {"800x600", UI_DISPLAY_RESOLUTION_UP, "800x600", "800 x 600"},
        {"800", UI_DISPLAY_RESOLUTION_UP, "800", "800 x 0"},
    };
    ui_handler_menu_options_display_t* display = screen();
    ASSERT_NE(display, nullptr);
    // Discards what opening the screen logged, so that the empty log expected after each click
    // speaks of that click alone.
    take_log();
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.pending) + " " + std::to_string(c.button));
        display->pending_mode.assign(string(c.pending));
        click(window_, c.button);
        EXPECT_EQ(std::string(display->pending_mode.c_str()), c.stepped);
        // Integer division drops the last two digits of the button's id and leaves the base of its
        // row: an id of 312 would give 300. Adding UI_OPTIONS_VALUE then names the value view of
        // the same row.
        EXPECT_EQ(shown_text(c.button / 100 * 100 + UI_OPTIONS_VALUE), c.shown);
        EXPECT_EQ(take_log(), std::vector<std::string>{});
    }
    EXPECT_EQ(lines_run, std::vector<std::string>{}) << "stepping applies nothing";

    // Left and Right on a mode row press its buttons, whose click steps 0.1 s later.
    display->pending_mode.assign(string("800x600x32x0"));
    press(UI_KEY_RIGHT);
    run(0.15);
    EXPECT_STREQ(display->pending_mode.c_str(), "1024x768x32x0");
    // Row 0 steps the resolution and row 1 the refresh rate; the row is set directly instead of
    // moving there by keys.
    display->row = 1;
    press(UI_KEY_LEFT);
    run(0.15);
    EXPECT_STREQ(display->pending_mode.c_str(), "1024x768x32x60") << "from the default rate, the first listed";
    // The device lists 85, 60 and 75 Hz in that order, so going from 60 to 75 shows that the rates
    // are stepped in sorted order.
    press(UI_KEY_RIGHT);
    run(0.15);
    EXPECT_STREQ(display->pending_mode.c_str(), "1024x768x32x75");
    display->row = 0;

    // A fixed rate the device does not list is logged and read as the default rate.
    display->pending_mode.assign(string("1024x768x32x70"));
    // 70 Hz counts as the default rate, and one step up from the default is the lowest listed
    // rate, 60, not the next one above 70.
    click(window_, UI_DISPLAY_REFRESH_UP);
    EXPECT_STREQ(display->pending_mode.c_str(), "1024x768x32x60");
    const std::vector<std::string> log = take_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Given resolution is not supported ! (1024x768x32x70)"), std::string::npos) << log[0];

    // Without the device nothing steps.
    set("r_device", "none");
    display->pending_mode.assign(string("800x600x32x0"));
    click(window_, UI_DISPLAY_RESOLUTION_UP);
    EXPECT_STREQ(display->pending_mode.c_str(), "800x600x32x0");
    set("r_device", "gl");
    set("r_driver", "none");
    // The device name is valid again here, so only the unknown driver can stop the step. Each of
    // the two lookups is thus tested alone.
    click(window_, UI_DISPLAY_RESOLUTION_UP);
    EXPECT_STREQ(display->pending_mode.c_str(), "800x600x32x0");
}

// --- applying ------------------------------------------------------------------------------

TEST_F(display_options, enter_on_the_mode_rows_applies_a_new_mode_and_opens_the_dialog_centred)
{
    ui_handler_menu_options_display_t* display = screen();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(dialog_, nullptr);
    EXPECT_STREQ(display->applied_mode.c_str(), "800x600x32x0");
    EXPECT_EQ(shown_text(UI_DISPLAY_RESOLUTION_VALUE), "800 x 600");
    EXPECT_EQ(shown_text(UI_DISPLAY_REFRESH_VALUE), "0 Hz");
    // The hint is a single blank while the pending mode equals the applied one, and asks for Enter
    // once they differ.
    EXPECT_EQ(shown_text(UI_OPTIONS_HINT), " ");

    // The applied mode itself: nothing.
    press(UI_KEY_ENTER);
    EXPECT_EQ(lines_run, std::vector<std::string>{});
    EXPECT_FALSE(is_shown(dialog_));

    click(window_, UI_DISPLAY_RESOLUTION_UP);
    EXPECT_STREQ(display->pending_mode.c_str(), "1024x768x32x0");
    EXPECT_EQ(shown_text(UI_OPTIONS_HINT), "@@ui_enter_to_apply@@");

    // A key pressed on a given row, and whether it should apply the pending mode. Only rows 0 and
    // 1 hold parts of the mode.
    struct case_t {
        unsigned row;
        uint16_t key;
        bool is_applied;
    };
    const case_t cases[] = {
        {0, UI_KEY_ENTER, true}, {1, UI_KEY_PAD_ENTER, true}, {2, UI_KEY_ENTER, false}, {5, UI_KEY_PAD_ENTER, false}};
    ui_window_t* dialog_window = as<ui_window_t>(dialog_);
    for (const case_t& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " key " + std::to_string(c.key));
        lines_run.clear();
        // Moves the dialog off centre before each case, so that the position checked below can
        // only come from showing it again.
        dialog_window->move_to(0.0f, 0.0f);
        display->row = c.row;
        press(c.key);
        EXPECT_EQ(is_shown(dialog_), c.is_applied);
        // The line holds the queue, the command, the driver and device names, the whole mode text
        // and last the value of r_fullscreen.
        EXPECT_EQ(lines_run, c.is_applied ? std::vector<std::string>{"-1 g_mode gl gl 1024x768x32x0 1"}
                                          : std::vector<std::string>{});
        if (!c.is_applied) continue;
        const ui_rect_t& r = dialog_window->coords;
        // The absolute width and the smaller edge make the check independent of which way round
        // the rectangle stores its sides. The expected place is rounded down on a 1024 by 768
        // area: a width of 301 would give 361.5, so 361.
        const float w = std::fabs(r.right - r.left);
        const float h = std::fabs(r.bottom - r.top);
        EXPECT_EQ(std::min(r.left, r.right), std::floor((1024.0f - w) / 2.0f));
        EXPECT_EQ(std::min(r.top, r.bottom), std::floor((768.0f - h) / 2.0f));
        // Hiding the dialog neither keeps nor reverts the mode. The pending mode therefore still
        // differs from the applied one, and the next case can apply it again.
        ui_whide(dialog_);
        step();
    }
    EXPECT_EQ(text("r_mode"), "800x600x32x0") << "applying alone stores nothing";

    // The mouse menu's apply button takes the same path.
    lines_run.clear();
    // The row was last set to 5, where Enter applied nothing, yet this call applies the mode.
    display->activate_focused();
    EXPECT_EQ(lines_run, std::vector<std::string>{"-1 g_mode gl gl 1024x768x32x0 1"});
}

TEST_F(display_options, a_variable_text_with_blanks_or_references_reaches_the_command_as_one_argument)
{
    ui_handler_menu_options_display_t* display = screen();
    ASSERT_NE(display, nullptr);
    set("r_fullscreen", "1 $r_mode");
    display->pending_mode.assign(string("640x480x32x0"));
    // The blank in the value calls for quotes, and the backslash keeps $r_mode from being read as
    // a reference. The text 1 $r_mode thus arrives as one argument, "1 \$r_mode".
    display->apply_mode(false);
    EXPECT_EQ(lines_run, std::vector<std::string>{"-1 g_mode gl gl 640x480x32x0 \"1 \\$r_mode\""});
    EXPECT_EQ(text("r_fullscreen"), "1 $r_mode") << "read, never written";
    EXPECT_EQ(text("r_driver"), "gl");
    EXPECT_EQ(text("r_device"), "gl");
}

// --- the graphics test dialog --------------------------------------------------------------

TEST_F(display_options, the_dialog_keeps_the_mode_only_when_asked_and_reverts_otherwise)
{
    // One way to end the trial: the input, whether it keeps the new mode, and whether a game is
    // running meanwhile.
    struct case_t {
        const char* what;
        std::function<void()> input;
        bool is_kept;
        bool is_game;
    };
    // Enter alone reverts, so the revert button has the focus when the dialog opens; Left moves to
    // the keep button and Right moves back. The idle case runs 20.1 s, just past the countdown of
    // 20 s.
    const case_t cases[] = {
        {"20 s idle", [this] { run(20.1, 0.1); }, false, false},
        {"Escape", [this] { press(UI_KEY_ESCAPE); }, false, false},
        {"the revert button", [this] { click(dialog_, UI_GFXTEST_REVERT); }, false, false},
        {"Enter on the revert button", [this] { press(UI_KEY_ENTER); }, false, false},
        {"Left, then Enter",
         [this] {
             press(UI_KEY_LEFT);
             press(UI_KEY_PAD_ENTER);
         },
         true, false},
        {"the keep button in a game", [this] { click(dialog_, UI_GFXTEST_KEEP); }, true, true},
        {"Left, Right, then Enter",
         [this] {
             press(UI_KEY_LEFT);
             press(UI_KEY_RIGHT);
             press(UI_KEY_ENTER);
         },
         false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.is_game) {
            ASSERT_NE(start_game(), nullptr);
        }
        ui_handler_menu_options_display_t* display = on_trial("800x600x32x60", "1024x768x32x75");
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(is_shown(dialog_));
        // A marker that shows whether the rate's view gets rewritten. A revert refreshes it to "60
        // Hz", while keeping the mode leaves the view alone, so "stale" is still there.
        set_member(view(window_, UI_DISPLAY_REFRESH_VALUE), "value", "stale");
        // Reset after the trial has begun, so that only adaptations caused by the input are
        // counted.
        hud_adaptations = 0;

        c.input();
        step();
        EXPECT_FALSE(is_shown(dialog_));
        EXPECT_TRUE(is_shown(window_)) << "the screen stays behind the dialog";
        const char* expected = c.is_kept ? "1024x768x32x75" : "800x600x32x60";
        EXPECT_STREQ(display->applied_mode.c_str(), c.is_kept ? "1024x768x32x75" : "800x600x32x60");
        EXPECT_STREQ(display->pending_mode.c_str(), expected);
        EXPECT_EQ(text("r_mode"), expected);
        // A kept mode is already running and needs no command, only r_mode is stored. A revert has
        // to send the old mode to the engine again.
        EXPECT_EQ(lines_run,
                  c.is_kept ? std::vector<std::string>{} : std::vector<std::string>{"-1 g_mode gl gl 800x600x32x60 1"});
        EXPECT_EQ(shown_text(UI_DISPLAY_RESOLUTION_VALUE), c.is_kept ? "1024 x 768" : "800 x 600");
        EXPECT_EQ(shown_text(UI_DISPLAY_REFRESH_VALUE), c.is_kept ? "stale" : "60 Hz");
        EXPECT_EQ(hud_adaptations, c.is_game ? 1 : 0);

        // Every case inserts a fresh screen, so the old one goes first. Clearing both pointers
        // keeps TearDown from removing the window twice, and clearing the controller keeps a game
        // out of the next case.
        ui_whide(window_);
        remove(window_);
        window_ = dialog_ = nullptr;
        game_process_->set_controller(nullptr);
        run(0.1);
    }
}

TEST_F(display_options, the_countdown_shows_the_rounded_seconds_and_runs_only_while_shown)
{
    ui_handler_menu_options_display_t* display = on_trial("800x600x32x0", "640x480x32x0");
    ASSERT_NE(display, nullptr);
    ui_handler_dialog_gfxtest_t* test = dialog();
    ASSERT_NE(test, nullptr);
    // The dialog knows the screen that opened it through this link.
    EXPECT_EQ(test->owner_window, window_);
    const auto countdown = [this] { return member(view(dialog_, UI_GFXTEST_COUNTDOWN), "value"); };
    // Frame length and the text expected after it. The time left runs 19.5, 18.5, 18.25, 17.75,
    // 17.25, shown as 20, 18, 18, 18, 17. These fractions are exact in binary, so the two ties
    // really are ties.
    struct step_t {
        double dt;
        const char* shown;
    };
    // 19.5 rounds to 20 and 18.5 to 18: ties go to the even number.
    for (const step_t& s :
         {step_t{0.5, "@@ui_reverting_in@@ : 20 @@ui_sec@@."}, step_t{1.0, "@@ui_reverting_in@@ : 18 @@ui_sec@@."},
          step_t{0.25, "@@ui_reverting_in@@ : 18 @@ui_sec@@."}, step_t{0.5, "@@ui_reverting_in@@ : 18 @@ui_sec@@."},
          step_t{0.5, "@@ui_reverting_in@@ : 17 @@ui_sec@@."}}) {
        step(s.dt);
        EXPECT_EQ(countdown(), s.shown) << test->remaining;
    }

    // Hidden by something else, the dialog's frames count nothing and revert nothing.
    ui_whide(dialog_);
    step();
    lines_run.clear();
    // Calls the frame handler by hand as well, since a hidden window's handler may get no frames
    // from the UI; even then it must not count.
    for (int i = 0; i < 3; ++i) test->handler();
    // 25 s is longer than the whole countdown, so a timer still running would revert within it.
    run(25.0, 0.5);
    EXPECT_EQ(lines_run, std::vector<std::string>{});
    EXPECT_STREQ(display->pending_mode.c_str(), "640x480x32x0");

    // Shown again, it counts from 20.
    show(dialog_, UI_SHOW_CENTRED);
    // 19.9 s left rounds to 20. Had the countdown gone on from the 17.25 s left earlier, the text
    // would show 17.
    step(0.1);
    EXPECT_EQ(countdown(), "@@ui_reverting_in@@ : 20 @@ui_sec@@.");
}

// --- quality -------------------------------------------------------------------------------

TEST_F(display_options, the_quality_steps_between_user_and_high_and_applies_the_presets)
{
    // The quality before a click, the button, and the quality, settings and text expected after
    // it.
    struct case_t {
        const char* quality;
        int button;
        const char* stepped;
        // g_view_dist, g_reflection, r_texture_detail, r_anisotropy_factor afterwards
        std::vector<std::string> settings;
        const char* shown;
    };
    // Taken as a whole these values match none of the presets, so a preset applied by mistake
    // shows up as a difference.
    const std::vector<std::string> untouched = {"0.77", "0", "1", "0.3"};
    const std::vector<std::string> low = {"0.5", "0", "2", "0"};
    // A preset is written only when the quality really changes. Up at 2 and Down at -1 leave the
    // settings alone, and so does Down at 0, which stays at 0 and does not reach the user quality
    // -1.
    const case_t cases[] = {
        {"-1", UI_DISPLAY_QUALITY_UP, "0", low, "@@ui_low@@"},
        {"-1", UI_DISPLAY_QUALITY_DOWN, "-1", untouched, "@@ui_user@@"},
        {"2", UI_DISPLAY_QUALITY_UP, "2", untouched, "@@ui_high@@"},
        {"1", UI_DISPLAY_QUALITY_DOWN, "0", low, "@@ui_low@@"},
        {"0", UI_DISPLAY_QUALITY_UP, "1", {"1", "0", "0", "0.2"}, "@@ui_medium@@"},
        {"1", UI_DISPLAY_QUALITY_UP, "2", {"1", "1", "0", "0.5"}, "@@ui_high@@"},
        {"0", UI_DISPLAY_QUALITY_DOWN, "0", untouched, "@@ui_low@@"},
    };
    game_ctrl_u* game = start_game();
    ASSERT_NE(game, nullptr);
    ui_handler_menu_options_display_t* display = screen();
    ASSERT_NE(display, nullptr);
    const char* const names[] = {"g_view_dist", "g_reflection", "r_texture_detail", "r_anisotropy_factor"};
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.quality) + " " + std::to_string(c.button));
        for (unsigned i = 0; i < 4; ++i) set(names[i], untouched[i].c_str());
        set("g_quality", c.quality);
        // The variables were just set without the screen's knowledge, so the slider is brought in
        // line with them before the click.
        display->refresh_anisotropy();
        // Starts from the opposite of what most cases expect: with g_reflection at 0 the click has
        // to turn this off, even where the quality itself does not move.
        game->is_reflections_on = true;
        // No view distance used here is 0 (they are 0.5, 0.77 and 1), so any write to the
        // controller by a preset would be seen.
        game->draw_distance = 0.0f;
        click(window_, c.button);
        EXPECT_EQ(text("g_quality"), c.stepped);
        for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(text(names[i]), c.settings[i]) << names[i];
        EXPECT_EQ(shown_text(UI_DISPLAY_QUALITY_VALUE), c.shown);
        EXPECT_EQ(shown_text(UI_DISPLAY_REFLECTION_VALUE), c.settings[1] == "0" ? "@@ui_low@@" : "@@ui_high@@");
        // The texture detail counts downwards: 0 is the finest and 2 the coarsest.
        EXPECT_EQ(shown_text(UI_DISPLAY_TEXTURE_VALUE), c.settings[2] == "0"   ? "@@ui_high@@"
                                                        : c.settings[2] == "1" ? "@@ui_medium@@"
                                                                               : "@@ui_low@@");
        // The factor runs from 0 to 1 and the slider from 0 to 16, with the fraction cut off: 0.3
        // gives 4.8 and so 4, 0.2 gives 3.2 and so 3.
        EXPECT_EQ(as<ui_comp_slider_t>(view(window_, UI_DISPLAY_ANISOTROPY_SLIDER))->get_value(),
                  static_cast<int>(std::stof(c.settings[3]) * 16));
        EXPECT_EQ(game->is_reflections_on, c.settings[1] != "0") << "the game's reflections follow at every step";
        EXPECT_EQ(game->draw_distance, 0.0f) << "a preset leaves the controller's view distance";
    }

    // A quality outside -1..2 is repaired when shown.
    set("g_quality", "5");
    // The repair takes place when the screen is shown, so the open screen has to be hidden and
    // shown once more.
    ui_whide(window_);
    show(window_);
    step();
    EXPECT_EQ(text("g_quality"), "-1");
    EXPECT_EQ(shown_text(UI_DISPLAY_QUALITY_VALUE), "@@ui_user@@");
}

TEST_F(display_options, a_single_setting_changes_alone_and_makes_the_quality_user_defined)
{
    // One setting changed by one input. The quality starts at 2 in each case and is expected to
    // become -1 only if the variable really changes.
    struct case_t {
        const char* what;
        const char* variable;
        const char* before;
        std::function<void()> input;
        const char* after;
        const char* quality;
        int view_id;
        const char* shown;  // null: a slider
    };
    // Builds the input for a button click. The inner lambda copies the id, so it stays valid after
    // this call has returned.
    const auto button = [this](int id) { return [this, id] { click(window_, id); }; };
    // "Lower" raises the texture variable, from 0 to 1, and stops at 2. An anisotropy step is one
    // sixteenth: 0.25 plus 0.0625 gives 0.3125, and slider position 8 gives 0.5. Inputs at a limit
    // change nothing and leave the quality at 2.
    const case_t cases[] = {
        {"reflections off", "g_reflection", "1", button(UI_DISPLAY_REFLECTION_OFF), "0", "-1",
         UI_DISPLAY_REFLECTION_VALUE, "@@ui_low@@"},
        {"reflections on", "g_reflection", "0", button(UI_DISPLAY_REFLECTION_ON), "1", "-1",
         UI_DISPLAY_REFLECTION_VALUE, "@@ui_high@@"},
        {"texture detail lower at 2", "r_texture_detail", "2", button(UI_DISPLAY_TEXTURE_LOWER), "2", "2",
         UI_DISPLAY_TEXTURE_VALUE, "@@ui_low@@"},
        {"texture detail lower at 0", "r_texture_detail", "0", button(UI_DISPLAY_TEXTURE_LOWER), "1", "-1",
         UI_DISPLAY_TEXTURE_VALUE, "@@ui_medium@@"},
        {"texture detail higher at 1", "r_texture_detail", "1", button(UI_DISPLAY_TEXTURE_HIGHER), "0", "-1",
         UI_DISPLAY_TEXTURE_VALUE, "@@ui_high@@"},
        {"anisotropy plus at 16", "r_anisotropy_factor", "1", button(UI_DISPLAY_ANISOTROPY_PLUS), "1", "2",
         UI_DISPLAY_ANISOTROPY_SLIDER, nullptr},
        {"anisotropy minus at 0", "r_anisotropy_factor", "0", button(UI_DISPLAY_ANISOTROPY_MINUS), "0", "2",
         UI_DISPLAY_ANISOTROPY_SLIDER, nullptr},
        {"anisotropy plus at 4", "r_anisotropy_factor", "0.25", button(UI_DISPLAY_ANISOTROPY_PLUS), "0.3125", "-1",
         UI_DISPLAY_ANISOTROPY_SLIDER, nullptr},
        {"the anisotropy slider at 8", "r_anisotropy_factor", "0",
         [this] {
             as<ui_comp_slider_t>(view(window_, UI_DISPLAY_ANISOTROPY_SLIDER))->set_value(8, true);
             step();
         },
         "0.5", "-1", UI_DISPLAY_ANISOTROPY_SLIDER, nullptr},
    };
    ui_handler_menu_options_display_t* display = screen();
    ASSERT_NE(display, nullptr);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        set(c.variable, c.before);
        set("g_quality", "2");
        // Both views are refreshed because the variables were set directly; otherwise they could
        // still show the case before.
        display->refresh_anisotropy();
        display->refresh_quality();
        c.input();
        EXPECT_EQ(text(c.variable), c.after);
        EXPECT_EQ(text("g_quality"), c.quality);
        // Only -1 and 2 occur as expected qualities, so two texts are enough. The std::string
        // makes this a comparison of contents, not of pointers.
        EXPECT_EQ(shown_text(UI_DISPLAY_QUALITY_VALUE), std::string(c.quality) == "-1" ? "@@ui_user@@" : "@@ui_high@@");
        if (c.shown)
            EXPECT_EQ(shown_text(c.view_id), c.shown);
        else
            EXPECT_EQ(as<ui_comp_slider_t>(view(window_, c.view_id))->get_value(),
                      static_cast<int>(std::stof(c.after) * 16));
    }

    // In a game the reflections follow at once.
    game_ctrl_u* game = start_game();
    // The screen was opened without a game, so the clicks below must find the controller at the
    // time they happen.
    ASSERT_NE(game, nullptr);
    // Set to true first, so that it is the Off click that clears it.
    game->is_reflections_on = true;
    click(window_, UI_DISPLAY_REFLECTION_OFF);
    EXPECT_FALSE(game->is_reflections_on);
    click(window_, UI_DISPLAY_REFLECTION_ON);
    EXPECT_TRUE(game->is_reflections_on);

    // Any reflection value but 0 shows as high.
    set("g_reflection", "3");
    // Reads the variable again without a click, so the 3 is only displayed and no button replaces
    // it with 0 or 1.
    display->refresh_reflection();
    EXPECT_EQ(shown_text(UI_DISPLAY_REFLECTION_VALUE), "@@ui_high@@");

    // Without the device the texture detail stays.
    set("r_driver", "none");
    set("r_texture_detail", "1");
    // With the driver present the same click takes 1 to 0, as in the table above, so the unchanged
    // 1 is due to the missing driver.
    click(window_, UI_DISPLAY_TEXTURE_HIGHER);
    EXPECT_EQ(text("r_texture_detail"), "1");
}

}  // namespace
}  // namespace zelvo
