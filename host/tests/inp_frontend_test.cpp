// The input front end's frames against the recording device: the events of each frame and
// the triggers, impulses, key codes and commands that follow.
#include "host/inp_frontend.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/inp_state.h"
#include "host/oswindow.h"
#include "host/process_list.h"
#include "inp_test_util.h"

namespace zelvo {
namespace {

// The codes that key events carry for the triggers looked up below as "f1", "f2", "a" and "d".
constexpr int F1 = 59;
constexpr int F2 = 60;
constexpr int KEY_A = 30;
constexpr int KEY_D = 32;

class inp_frames : public input_test {};

TEST_F(inp_frames, a_key_pressed_and_released_in_one_frame_acts_once_in_that_frame)
{
    start_device();
    _inp_bind_command(&trigger("f1"), "rec f1", false, 0);
    _inp_bind_impulse(&trigger("f1"), _inp_get_impulse_code(5), 0);

    // The release must not undo the press before the frame has acted on it. It is held back as
    // pending, so the command runs and the impulse reads 1 in this frame.
    frame({inp_test_key(true, F1, 'x'), inp_test_key(false, F1)});
    EXPECT_EQ(take_commands(), std::vector<std::string>{"rec f1"});
    EXPECT_FLOAT_EQ(inp_impulse_value(5), 1.0f);
    EXPECT_TRUE(inp_impulse_is_activated(5));
    EXPECT_FALSE(inp_impulse_is_activated(5));  // asking clears it
    EXPECT_TRUE(trigger("f1").is_release_pending);

    // A frame without events carries out the pending release. The command must not run a second
    // time here.
    frame();
    EXPECT_TRUE(take_commands().empty());
    EXPECT_FLOAT_EQ(inp_impulse_value(5), 0.0f);
    EXPECT_FALSE(trigger("f1").is_down);
    EXPECT_FLOAT_EQ(trigger("f1").value, 0.0f);
}

TEST_F(inp_frames, a_held_key_runs_its_command_once_and_feeds_its_impulse_every_frame)
{
    start_device();
    _inp_bind_command(&trigger("f1"), "rec f1", false, 0);
    _inp_bind_impulse(&trigger("f1"), _inp_get_impulse_code(5), 0);
    // The frames follow one another on the same trigger, so each row depends on the state the row
    // before it left. The impulse is fed anew in the empty frame, while the command needs a change
    // from up to down: it runs in the first and last rows.
    const struct {
        std::vector<inp_event_t> events;
        std::vector<std::string> commands;
        float impulse;
        bool is_down;
    } frames[] = {
        {{inp_test_key(true, F1)}, {"rec f1"}, 1.0f, true}, {{}, {}, 1.0f, true},
        {{inp_test_key(true, F1)}, {}, 1.0f, true},  // the key repeats
        {{inp_test_key(false, F1)}, {}, 0.0f, false},       {{inp_test_key(true, F1)}, {"rec f1"}, 1.0f, true},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << (&f - frames));
        frame(f.events);
        EXPECT_EQ(take_commands(), f.commands);
        EXPECT_FLOAT_EQ(inp_impulse_value(5), f.impulse);
        EXPECT_EQ(trigger("f1").is_down, f.is_down);
    }
}

TEST_F(inp_frames, the_frame_number_skips_0_so_a_press_in_the_wrapping_frame_still_acts)
{
    start_device();
    _inp_bind_command(&trigger("f1"), "rec f1", false, 0);
    // The next increment wraps to 0, which is skipped, so the frame becomes 1. The press is
    // stamped with that same number, and the command runs as in any other frame.
    inp_state().frame = 0xFFFFFFFFu;
    frame({inp_test_key(true, F1), inp_test_key(false, F1)});
    EXPECT_EQ(inp_state().frame, 1u);
    EXPECT_EQ(trigger("f1").press_stamp, 1u);
    EXPECT_EQ(take_commands(), std::vector<std::string>{"rec f1"});
    // The pending release also has to survive the wrap and take effect in the following frame.
    frame();
    EXPECT_FALSE(trigger("f1").is_down);
}

TEST_F(inp_frames, a_command_may_bind_its_own_trigger_anew)
{
    start_device();
    // The inner single quotes keep 'rec again' together as one argument when the bound command
    // runs. That command replaces the very string it is being run from, so the front end must cope
    // with the binding changing under it.
    run("bind_cmd f1 \"bind_cmd f1 'rec again'\"");
    frame({inp_test_key(true, F1), inp_test_key(false, F1)});
    EXPECT_STREQ(trigger("f1").command, "rec again");
    // The pending release is carried out here. Without this frame the next key down would be a
    // repeat of a held key and would run nothing.
    frame();
    frame({inp_test_key(true, F1)});
    EXPECT_EQ(take_commands(), std::vector<std::string>{"rec again"});
}

TEST_F(inp_frames, without_impulse_handling_only_privileged_commands_run_and_other_keys_type)
{
    start_device();
    _inp_bind_command(&trigger("f1"), "rec plain", false, 0);
    // The third argument marks the command as privileged, the one difference in how f1 and f2 have
    // their commands bound.
    _inp_bind_command(&trigger("f2"), "rec privileged", true, 0);
    _inp_bind_impulse(&trigger("f2"), _inp_get_impulse_code(9), 0);
    inp_handle_impulses(false);

    // With handling off, f1's plain command is passed over and the key types 'p'. f2 runs its
    // command and therefore does not type 'q', while its impulse stays at 0 although the key is
    // held. KEY_A has no binding and types.
    frame({inp_test_key(true, F1, 'p'), inp_test_key(true, F2, 'q'), inp_test_key(true, KEY_A, 'a', INP_MOD_SHIFT)});
    EXPECT_EQ(take_commands(), std::vector<std::string>{"rec privileged"});
    EXPECT_EQ(keycodes(), (std::vector<std::string>{"key down 59 'p' 0", "key down 30 'a' 3"}));
    EXPECT_FLOAT_EQ(inp_impulse_value(9), 0.0f);
    EXPECT_FALSE(inp_impulse_is_activated(9));

    // With handling back on, the bound key runs its command and no longer types.
    inp_handle_impulses(true);
    // f1 is still down from the earlier frame, so it is released first to make the second event a
    // new press. Neither of the two events may leave a key code.
    frame({inp_test_key(false, F1), inp_test_key(true, F1, 'p')});
    EXPECT_EQ(take_commands(), std::vector<std::string>{"rec plain"});
    EXPECT_TRUE(keycodes().empty());
    EXPECT_FLOAT_EQ(inp_impulse_value(9), 1.0f);  // f2 is still held
}

TEST_F(inp_frames, mouse_movements_add_sensitivity_times_distance_for_one_frame)
{
    start_device();
    _inp_bind_impulse(&trigger("mouseleft"), _inp_get_impulse_code(1), 0);
    run("m_sensitivity 0.5");
    EXPECT_FLOAT_EQ(inp_get_mouse_sensitivity(), 0.5f);

    // Both movements are summed before scaling: (6 + 4) * 0.5 = 5. A movement to the left gives
    // mouseleft a positive value and leaves mouseright at 0.
    frame({inp_test_motion(-6.0f, 0.0f), inp_test_motion(-4.0f, 0.0f)});
    EXPECT_FLOAT_EQ(trigger("mouseleft").value, 5.0f);
    EXPECT_FLOAT_EQ(trigger("mouseright").value, 0.0f);
    EXPECT_FLOAT_EQ(inp_impulse_value(1), 5.0f);

    // A mouse movement has no release event, so the values must fall back to 0 by themselves in
    // the next frame.
    frame();
    EXPECT_FLOAT_EQ(trigger("mouseleft").value, 0.0f);
    EXPECT_FLOAT_EQ(trigger("mouseright").value, 0.0f);
    EXPECT_FLOAT_EQ(inp_impulse_value(1), 0.0f);
}

TEST_F(inp_frames, invert_swaps_up_and_down_and_the_filter_averages_with_the_last_movement)
{
    start_device();
    struct frame_t {
        float dx, dy;
        float left, right, up, down;
    };
    // The filter halves the sum of this movement and the one before, unfiltered: -8 after nothing
    // gives 4 left, -8 after -8 gives 8, 4 after -8 gives 2 left, and 4 after 4 gives 4 right. The
    // vertical -2 that ends the preceding case must not leak in, as up and down are expected to be
    // 0.
    const struct {
        const char* settings;
        std::vector<frame_t> frames;
    } cases[] = {
        {"m_invert 0", {{0, 4, 0, 0, 4, 0}, {0, -2, 0, 0, 0, 2}}},
        {"m_invert 1", {{0, 4, 0, 0, 0, 4}, {0, -2, 0, 0, 2, 0}}},
        {"m_filter 1", {{-8, 0, 4, 0, 0, 0}, {-8, 0, 8, 0, 0, 0}, {4, 0, 2, 0, 0, 0}, {4, 0, 0, 4, 0, 0}}},
    };
    run("m_sensitivity 1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // Both settings are reset first, so that a case does not inherit what the one before it
        // switched on.
        run("m_invert 0");
        run("m_filter 0");
        run(c.settings);
        for (const frame_t& f : c.frames) {
            frame({inp_test_motion(f.dx, f.dy)});
            EXPECT_FLOAT_EQ(trigger("mouseleft").value, f.left);
            EXPECT_FLOAT_EQ(trigger("mouseright").value, f.right);
            EXPECT_FLOAT_EQ(trigger("mouseup").value, f.up);
            EXPECT_FLOAT_EQ(trigger("mousedown").value, f.down);
        }
    }
}

TEST_F(inp_frames, the_cursor_stays_inside_the_window_and_keeps_its_place_without_one)
{
    start_device();
    inp_cursor_info_set(0.25f, -0.5f);
    frame({inp_test_motion(10.0f, 10.0f)});  // no rendering window: nothing to divide by
    float x = 0, y = 0;
    inp_cursor_info(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, -0.5f);

    open_window();
    inp_init_input(nullptr);  // centres the cursor: 200, 150
    // The window is 400 by 300. Positions count pixels down from the top left, whereas the cursor
    // info runs from -1 to 1 with up positive, and so does dy. So 300, 75 gives 300 / 400 * 2 - 1
    // = 0.5 and 1 - 75 / 300 * 2 = 0.5.
    const struct {
        float dx, dy;
        float x, y;
    } moves[] = {
        {100, 75, 0.5f, 0.5f},       // 300, 75
        {1000, -1000, 1.0f, -1.0f},  // clamped to 400, 300
        {-2000, 2000, -1.0f, 1.0f},  // clamped to 0, 0
    };
    // Each move starts where the last one ended. The third therefore leaves from the clamped
    // corner 400, 300, not from where the unclamped second move would have led.
    for (const auto& m : moves) {
        frame({inp_test_motion(m.dx, m.dy)});
        inp_cursor_info(&x, &y);
        EXPECT_FLOAT_EQ(x, m.x);
        EXPECT_FLOAT_EQ(y, m.y);
    }
    // A cursor event brings its own scaled position. That pair is taken as it is: working y out
    // from pixel 50 would give about 0.67, not 0.75.
    frame({inp_test_cursor(100, 50, -0.5f, 0.75f)});
    inp_cursor_info(&x, &y);
    EXPECT_FLOAT_EQ(x, -0.5f);
    EXPECT_FLOAT_EQ(y, 0.75f);
    // The pixel position of the event was kept as well: 100 + 100 = 200 is the middle of the
    // window, hence 0.
    frame({inp_test_motion(100, 0)});  // from the position the event gave
    inp_cursor_info(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.0f);
}

TEST_F(inp_frames, triggers_bound_to_one_impulse_add_up)
{
    start_device();
    inp_impulse_t* steer = _inp_get_impulse_code(3);
    _inp_bind_impulse(&trigger("a"), steer, 0);
    _inp_bind_impulse(&trigger("d"), steer, 0);
    _inp_bind_impulse(&trigger("mouseright"), steer, 0);
    run("m_sensitivity 0.25");
    // Two held keys give 1 each and the mouse gives 2 * 0.25 = 0.5, in all 2.5.
    frame({inp_test_key(true, KEY_A), inp_test_key(true, KEY_D), inp_test_motion(2.0f, 0.0f)});
    EXPECT_FLOAT_EQ(inp_impulse_value(3), 2.5f);
    // Releasing one key takes away 1, and the mouse part has lapsed with its frame, so what is
    // left is the 1 of the other key.
    frame({inp_test_key(false, KEY_D)});
    EXPECT_FLOAT_EQ(inp_impulse_value(3), 1.0f);
}

TEST_F(inp_frames, the_wheel_acts_for_one_frame)
{
    start_device();
    _inp_bind_impulse(&trigger("mousewheelup"), _inp_get_impulse_code(7), 0);
    // Up and down in the same frame do not cancel out. Both triggers go down, and the key codes
    // keep the order of the events.
    frame({inp_test_wheel(true), inp_test_wheel(false)});
    EXPECT_FLOAT_EQ(inp_impulse_value(7), 1.0f);
    EXPECT_TRUE(trigger("mousewheeldown").is_down);
    EXPECT_EQ(keycodes(), (std::vector<std::string>{"wheel up", "wheel down"}));
    // The wheel sends no release, so a frame without events has to let go of both triggers.
    frame();
    EXPECT_FLOAT_EQ(inp_impulse_value(7), 0.0f);
    EXPECT_FALSE(trigger("mousewheelup").is_down);
    EXPECT_FALSE(trigger("mousewheeldown").is_down);
}

TEST_F(inp_frames, mouse_buttons_press_their_trigger_and_queue_their_mask)
{
    start_device();
    // Button numbers start at 0, trigger names at 1, and the key code holds 1 shifted by the
    // number: button 7 is mouse8 with mask 128. Number 8 is past the last button and leaves no key
    // code.
    frame({inp_test_button(true, INP_BUTTON_RIGHT), inp_test_button(true, 7), inp_test_button(true, 8)});
    EXPECT_TRUE(trigger("mouse2").is_down);
    EXPECT_TRUE(trigger("mouse8").is_down);
    EXPECT_EQ(keycodes(), (std::vector<std::string>{"mouse down 2 0", "mouse down 128 0"}));
    frame({inp_test_button(false, INP_BUTTON_RIGHT)});
    EXPECT_FALSE(trigger("mouse2").is_down);
    EXPECT_EQ(keycodes(), (std::vector<std::string>{"mouse up 2 0"}));
}

// Builds a joystick that has three axes, so that an axis number of 3 or more is one it lacks.
inp_recording_device_t::joystick_t stick(const char* name, uint8_t capabilities = 0)
{
    return {name, {"x", "y", "throttle"}, capabilities};
}

TEST_F(inp_frames, a_hat_presses_its_directions_and_a_diagonal_both_neighbours)
{
    start_device({stick("pad")});
    run("i_joystick1 0");
    _inp_bind_command(&trigger("js_up"), "rec up", false, 0);

    // The hat's angle is in hundredths of a degree, clockwise from up. 4500 lies halfway between
    // up at 0 and right at 9000, so both go down; in the key code the second digit is right and
    // the third is up.
    frame({inp_test_joy_axis(0, -1, 4500)});
    EXPECT_TRUE(trigger("js_up").is_down);
    EXPECT_TRUE(trigger("js_right").is_down);
    EXPECT_FALSE(trigger("js_left").is_down);
    EXPECT_FALSE(trigger("js_down").is_down);
    EXPECT_EQ(trigger("js1").hat, 4500);
    EXPECT_EQ(keycodes(), std::vector<std::string>{"hat 0110"});
    EXPECT_EQ(take_commands(), std::vector<std::string>{"rec up"});

    frame({inp_test_joy_axis(0, -1, 0)});
    EXPECT_TRUE(trigger("js_up").is_down);
    EXPECT_FALSE(trigger("js_right").is_down);
    EXPECT_EQ(keycodes(), std::vector<std::string>{"hat 0010"});
    EXPECT_TRUE(take_commands().empty());  // still held: it does not act again

    // The rows run on from each other, so each one also checks that directions of the previous
    // position were released. -1 is the hat at rest and lets go of all four.
    const struct {
        int position;
        bool left, right, up, down;
    } positions[] = {
        {9000, false, true, false, false}, {13500, false, true, false, true},  {18000, false, false, false, true},
        {22500, true, false, false, true}, {27000, true, false, false, false}, {31500, true, false, true, false},
        {-1, false, false, false, false},
    };
    for (const auto& p : positions) {
        SCOPED_TRACE(p.position);
        frame({inp_test_joy_axis(0, -1, p.position)});
        EXPECT_EQ(trigger("js_left").is_down, p.left);
        EXPECT_EQ(trigger("js_right").is_down, p.right);
        EXPECT_EQ(trigger("js_up").is_down, p.up);
        EXPECT_EQ(trigger("js_down").is_down, p.down);
    }
}

TEST_F(inp_frames, joystick_axes_and_buttons_land_in_the_joystick_trigger)
{
    start_device({stick("pad"), stick("wheel")});
    // The settings are crossed on purpose. js_b1 follows the joystick chosen by i_joystick1 and
    // js2_b13 the one chosen by i_joystick2, whereas js1 and js2 stay tied to the device's own
    // order.
    run("i_joystick1 1");
    run("i_joystick2 0");
    // Axis 7 is one the joystick does not have, so its event must be ignored and the axis still
    // read 0. Axis values are scaled by 65535, which puts the end of the range just under 0.5.
    frame({inp_test_joy_axis(1, 2, 32767), inp_test_joy_axis(1, 7, 100), inp_test_joy_button(true, 1, 0),
           inp_test_joy_button(true, 0, 12), inp_test_joy_button(true, 1, 13)});
    const inp_trigger_t& wheel = trigger("js2");
    EXPECT_FLOAT_EQ(wheel.axis(2), 32767.0f / 65535.0f);
    EXPECT_FLOAT_EQ(wheel.axis(7), 0.0f);
    EXPECT_FLOAT_EQ(wheel.axis(16), 0.0f);
    EXPECT_EQ(wheel.buttons[0], 1);
    EXPECT_TRUE(trigger("js_b1").is_down);    // the first joystick is js2
    EXPECT_TRUE(trigger("js2_b13").is_down);  // the second is js1
    // Button 13 has no trigger: it is only in the state bytes.
    EXPECT_EQ(wheel.buttons[13], 1);
    EXPECT_FALSE(trigger("js_left").is_down);
    // Masks are again 1 shifted by the button number: 1 for button 0 and 4096 for button 12.
    // Button 13 queues no key code.
    EXPECT_EQ(keycodes(), (std::vector<std::string>{"joystick down 1", "joystick down 4096"}));

    frame({inp_test_joy_button(false, 1, 0), inp_test_joy_button(false, 1, 13)});
    EXPECT_EQ(wheel.buttons[0], 0);
    EXPECT_EQ(wheel.buttons[13], 0);
    EXPECT_FALSE(trigger("js_b1").is_down);
}

TEST_F(inp_frames, the_256th_event_and_the_257th_key_code_of_a_frame_are_dropped)
{
    start_device();
    std::vector<inp_event_t> events;
    // These are 256 events, one more than a frame takes. Each accepted event queues one key code,
    // so 255 codes remain and the last of them is a press.
    for (int i = 0; i < 128; ++i) {
        events.push_back(inp_test_key(true, KEY_A, 'a'));
        events.push_back(inp_test_key(false, KEY_A));
    }
    frame(events);
    const std::vector<std::string> typed = keycodes();
    ASSERT_EQ(typed.size(), 255u);
    EXPECT_EQ(typed.back(), "key down 30 'a' 0");  // the last release was dropped

    // The queue is emptied first, so its own limit is counted from zero and independently of the
    // limit on events.
    inp_reset_keycode_queue();
    inp_keycode_t record = {};
    for (int i = 0; i < 257; ++i) {
        record.key.code = static_cast<uint16_t>(i);
        inp_queue_keycode(record);
    }
    unsigned count = 0;
    while (inp_fetch_keycode()) ++count;
    EXPECT_EQ(count, 256u);
}

TEST_F(inp_frames, presses_are_ignored_while_input_is_inactive)
{
    start_device();
    _inp_bind_command(&trigger("f1"), "rec f1", false, 0);
    frame({inp_test_key(true, KEY_A)});
    // Letting go happens within this call, before another frame runs, so a held key cannot keep
    // acting while the input is inactive.
    inp_set_active(false);
    EXPECT_FALSE(trigger("a").is_down);  // deactivating lets go of everything
    EXPECT_FLOAT_EQ(trigger("a").value, 0.0f);
    // The three presses leave no trigger down and no key code. The release of KEY_A is still
    // queued, although its trigger was already let go.
    frame({inp_test_key(true, F1), inp_test_button(true, 0), inp_test_wheel(true), inp_test_key(false, KEY_A)});
    EXPECT_TRUE(take_commands().empty());
    EXPECT_FALSE(trigger("f1").is_down);
    EXPECT_FALSE(trigger("mouse1").is_down);
    EXPECT_FALSE(trigger("mousewheelup").is_down);
    EXPECT_EQ(keycodes(), std::vector<std::string>{"key up 30 ' ' 0"});  // releases still count
    inp_set_active(true);
    // The ignored press of f1 must not have counted as a held key, or this one would be a repeat
    // and run nothing.
    frame({inp_test_key(true, F1)});
    EXPECT_EQ(take_commands(), std::vector<std::string>{"rec f1"});
}

TEST_F(inp_frames, activity_and_the_mouse_mode_capture_and_release_the_cursor)
{
    open_window();
    start_device();  // inactive at the choice, so only now captured
    // Capturing first moves the pointer to the middle of the client area, then captures it and
    // hides it. Releasing, in the steps below, ends the capture first and shows the cursor last.
    EXPECT_EQ(fake_.take_calls(),
              (std::vector<std::string>{"client pos 'Test' 200,150", "capture 'Test' on", "cursor hidden"}));
    // The cursor is captured while the input is active and the mouse reports deltas, so turning on
    // just one of the two makes no calls. Repeating a state that already holds makes none either.
    const struct {
        const char* step;
        std::vector<std::string> calls;
    } steps[] = {
        {"inactive", {"capture 'Test' off", "screen pos 0,0", "cursor shown"}},
        {"positions", {}},
        {"active", {}},  // positions: no capture
        {"deltas", {"capture 'Test' on", "cursor hidden"}},
        {"deltas", {}},
        {"active", {}},
        {"freeze", {"capture 'Test' off", "screen pos 0,0", "cursor shown"}},
        {"thaw", {"capture 'Test' on", "cursor hidden"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // A std::string makes the comparisons below compare text. With the plain pointers they
        // would compare addresses.
        const std::string step = s.step;
        if (step == "inactive") inp_set_active(false);
        if (step == "active") inp_set_active(true);
        if (step == "positions") {
            EXPECT_TRUE(inp_set_mouse_reports_delta(false));
        }
        if (step == "deltas") inp_set_mouse_reports_delta(true);
        if (step == "freeze") inp_freeze_input();
        if (step == "thaw") {
            EXPECT_TRUE(inp_thaw_input());
        }
        EXPECT_EQ(fake_.take_calls(), s.calls);
    }
    // The device's calls are collected over all the steps. Freezing and thawing mirror each other:
    // suspend comes before the last switch off, revive after the last switch on.
    EXPECT_EQ(device_->take_calls(), (std::vector<std::string>{"active off", "active on", "active on", "suspend",
                                                               "active off", "active on", "revive"}));
    EXPECT_TRUE(inp_is_active());
    EXPECT_TRUE(inp_mouse_reports_delta());
}

TEST_F(inp_frames, legacy_input_runs_a_bound_command_from_a_window_message_once)
{
    oswindow_t* window = open_window();
    // With "os" no input device is started, so the key has to arrive as a window message instead.
    run("i_device os");
    inp_init_devices();
    inp_init_input(nullptr);
    EXPECT_FALSE(log_.contains("falling back"));
    run("bind_cmd f1 \"echo legacy_f1\"");
    // The focus change is handled when the processes run, so a frame must pass before the input
    // counts as active. Keys sent earlier would be ignored.
    fake_.set_focus(window->native);  // activation switches the input on
    process_frame();
    ASSERT_TRUE(inp_is_active());

    os_message_t key;
    key.window = window->native;
    // The same message is sent twice with just its type changed, so the press and the release
    // agree in window and code.
    key.code = F1;
    key.type = OS_MSG_KEY_DOWN;
    fake_.inject(key);
    key.type = OS_MSG_KEY_UP;
    fake_.inject(key);
    // Clearing leaves the lines of the next two frames alone to be counted. The second frame is
    // there to catch a command that runs again after the release.
    log_.clear();
    process_frame();
    process_frame();
    size_t lines = 0;
    for (const capture_log_t::entry_t& entry : log_.entries) lines += entry.text == "legacy_f1" ? 1 : 0;
    EXPECT_EQ(lines, 1u);
}

}  // namespace
}  // namespace zelvo
