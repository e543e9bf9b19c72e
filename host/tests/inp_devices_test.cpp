// The input front end's device choice, its process, and the joysticks and force effects
// it passes to the chosen device.
#include "host/inp_frontend.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/process_list.h"
#include "inp_test_util.h"
#include "platform/os/os_window.h"

namespace zelvo {
namespace {

// A device to register before the choice runs. init_succeeds goes to add_device and decides
// whether the device can be started.
struct device_t {
    const char* name;
    bool init_succeeds;
};

// One row of the choice table. The same name may occur twice in devices, so the expected winner is
// given by its index and not by its name.
struct choice_case_t {
    const char* setting;
    std::vector<device_t> devices;
    int chosen;  // index into devices, -1: none
    std::vector<std::string> messages;
};

class inp_device_choice : public input_test, public testing::WithParamInterface<choice_case_t> {};

TEST_P(inp_device_choice, takes_the_first_device_of_the_name_that_starts)
{
    // The pointers are kept in the order of registration, so devices[i] is the device of
    // c.devices[i] and c.chosen indexes both lists.
    const choice_case_t& c = GetParam();
    std::vector<inp_recording_device_t*> devices;
    for (const device_t& d : c.devices) devices.push_back(&add_device(d.name, d.init_succeeds));
    cvar_get("i_device")->set(c.setting);
    // Clearing comes after registration and after the setting, because the messages are compared
    // as a whole list and must come from inp_init_input alone.
    log_.clear();
    inp_init_input(nullptr);

    std::vector<std::string> messages;
    for (const capture_log_t::entry_t& entry : log_.entries) messages.push_back(entry.text);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(os_is_input_claimed(), c.chosen >= 0);
    // With chosen at -1 no index matches, so the loop then demands that none of the registered
    // devices is active.
    for (size_t i = 0; i < devices.size(); ++i) {
        const bool is_chosen = static_cast<int>(i) == c.chosen;
        EXPECT_EQ(devices[i]->state == hw_device_t::STATE_ACTIVE, is_chosen) << i;
    }
    // The shutdown also runs where no device was chosen. Input must then simply stay unclaimed,
    // and the state check is guarded because -1 is no index.
    inp_shutdown_devices();
    EXPECT_FALSE(os_is_input_claimed());
    if (c.chosen >= 0) {
        EXPECT_EQ(devices[c.chosen]->state, hw_device_t::STATE_SHUT_DOWN);
    }
}

// Expected when the setting matches no registered device. The settings "os" and "" choose none
// either, but must do so without a message.
const char* const FALL_BACK = "[inp] Input device 'nosuch' not found, falling back to legacy support.";

// The REC_DEV row shows the search: index 0 has another name, index 1 matches regardless of case
// but fails and is logged, index 2 matches and starts, so chosen is 2. The message spells the name
// in lower case as the device does. When the sole match fails, the failure is followed by the
// fall-back message.
INSTANTIATE_TEST_SUITE_P(
    cases, inp_device_choice,
    testing::Values(choice_case_t{"os", {{"os_dev", true}}, -1, {}}, choice_case_t{"", {{"rec_dev", true}}, -1, {}},
                    choice_case_t{"nosuch", {{"rec_dev", true}}, -1, {FALL_BACK}},
                    choice_case_t{
                        "dinput",
                        {{"dinputin", true}},
                        0,
                        {"[inp] Fix your configuration file - 'dinput' is no longer valid value for i_device variable. "
                         "Use 'dinputin' instead."}},
                    choice_case_t{"REC_DEV",
                                  {{"other", true}, {"rec_dev", false}, {"rec_dev", true}},
                                  2,
                                  {"[inp] Input device 'rec_dev' failed to start"}},
                    choice_case_t{"rec_dev",
                                  {{"rec_dev", false}},
                                  -1,
                                  {"[inp] Input device 'rec_dev' failed to start",
                                   "[inp] Input device 'rec_dev' not found, falling back to legacy support."}}));

class inp_devices : public input_test {};

TEST_F(inp_devices, the_input_process_runs_first_and_shuts_the_device_down_as_it_ends)
{
    // Neither this call nor the repeated set-up may leave a second process behind or lock the
    // first one again: lock_count and process_count both stay at 1.
    inp_recording_device_t& device = start_device();
    inp_init_devices();  // a second call adds nothing
    vprocess_t* process = process_get("__inp_proc");
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->priority, -1500);
    EXPECT_EQ(process->lock_count, 1);
    EXPECT_EQ(process_count(), 1u);
    frame();
    EXPECT_EQ(device.poll_count, 1);

    // Nothing here calls inp_shutdown_devices. Ending the process has to do it, and the exact list
    // shows that the device is shut down once and not twice.
    process_terminate_all();
    process_frame();
    EXPECT_EQ(device.take_calls(), std::vector<std::string>{"shutdown"});
    EXPECT_FALSE(os_is_input_claimed());
    // The extra frames let the terminated process leave the list. They would also raise poll_count
    // if the device were still polled.
    for (int i = 0; i < 3; ++i) process_frame();
    EXPECT_EQ(process_get("__inp_proc"), nullptr);
    EXPECT_EQ(device.poll_count, 1);  // the device was forgotten
}

// The two differ in name, number of axes and capabilities, so mixing up their indices shows in
// whichever of these is checked.
std::vector<inp_recording_device_t::joystick_t> two_sticks()
{
    return {{"Pad", {"x", "y"}, 0x5}, {"Wheel", {"steer", "gas", "brake"}, 0x81}};
}

TEST_F(inp_devices, the_joysticks_are_learnt_into_their_triggers)
{
    start_device(two_sticks());
    EXPECT_EQ(inp_joy_get_count(), 2);
    EXPECT_STREQ(trigger("js1").joystick_name, "Pad");
    EXPECT_EQ(trigger("js1").capabilities, 0x5);
    EXPECT_STREQ(trigger("js2").joystick_name, "Wheel");
    EXPECT_EQ(trigger("js2").capabilities, 0x81);
    EXPECT_STREQ(trigger("js3").joystick_name, "");

    // The buffer starts as "-" so that a call that writes nothing can be told from one that writes
    // an empty name.
    char name[8] = "-";
    inp_joy_get_name(INP_TRIGGER_JOYSTICK + 1, name, sizeof name);
    EXPECT_STREQ(name, "Wheel");
    // A size of 4 leaves room for three characters and the terminator, so "brake" is cut to "bra".
    inp_joy_get_axis_name(INP_TRIGGER_JOYSTICK + 1, 2, name, 4);
    EXPECT_STREQ(name, "bra");
    std::strcpy(name, "-");
    inp_joy_get_name(INP_TRIGGER_JOYSTICK + 2, name, sizeof name);  // no third joystick
    inp_joy_get_axis_name(280, 0, name, sizeof name);
    EXPECT_STREQ(name, "-");
}

TEST_F(inp_devices, joystick_settings_past_the_count_are_cleared_and_switching_sets_dead_zones)
{
    // The settings are made before any joystick is known. With two joysticks the valid indices are
    // 0 and 1, so 2 becomes -1 while 1 is kept.
    run("i_joystick1 2");
    run("i_joystick2 1");
    inp_recording_device_t& device = add_device("rec_dev");
    device.joysticks = two_sticks();
    run("i_device rec_dev");
    inp_init_input(nullptr);
    EXPECT_STREQ(cvar_get("i_joystick1")->get_string(), "-1");
    EXPECT_STREQ(cvar_get("i_joystick2")->get_string(), "1");
    // Just the last call is compared, since starting the device records calls of its own before
    // it.
    std::vector<std::string> calls = device.take_calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 1, calls.end()),
              std::vector<std::string>{"dead zone 1 0.00 -1 1"});

    // The calls made by activation are dropped, so that the first step sees its own calls alone.
    inp_set_active(true);
    device.take_calls();
    // The steps build on one another, starting from the selection -1 and 1. A change first gives
    // the joysticks of the old selection 0.90, then those of the new one 0.00, including one that
    // stays selected. So "i_joystick1 0" sets 1 to 0.90, then 0 and 1 to 0.00.
    const struct {
        const char* line;
        std::vector<std::string> calls;
    } steps[] = {
        {"i_joystick1 0", {"dead zone 1 0.90 -1 1", "dead zone 0 0.00 -1 1", "dead zone 1 0.00 -1 1"}},
        {"i_joystick2 -1", {"dead zone 0 0.90 -1 1", "dead zone 1 0.90 -1 1", "dead zone 0 0.00 -1 1"}},
        {"i_joystick1 1", {"dead zone 0 0.90 -1 1", "dead zone 1 0.00 -1 1"}},
        {"i_joystick1 7", {"dead zone 1 0.90 -1 1"}},  // no such joystick: none
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        run(s.line);
        EXPECT_EQ(device.take_calls(), s.calls);
    }
}

TEST_F(inp_devices, switching_joysticks_lets_go_of_the_hat_directions)
{
    start_device(two_sticks());
    run("i_joystick1 0");
    frame({inp_test_joy_axis(0, -1, 27000)});
    ASSERT_TRUE(trigger("js_left").is_down);
    // No hat event arrives between the two checks, so the switch itself must release the
    // direction. Otherwise it would stay down, as the hat of a deselected joystick no longer moves
    // it.
    inp_joy_switch(INP_TRIGGER_JOYSTICK + 1, -1);
    EXPECT_FALSE(trigger("js_left").is_down);
    frame({inp_test_joy_axis(0, -1, 9000)});  // the first joystick's hat no longer presses
    EXPECT_FALSE(trigger("js_right").is_down);
    EXPECT_EQ(trigger("js1").hat, 9000);
}

TEST_F(inp_devices, force_effects_and_dead_zones_pass_to_the_device_for_joystick_triggers)
{
    inp_recording_device_t& device = start_device(two_sticks());
    // This is the trigger of joystick 0. Adding an index gives the next ones, which is why pad + 1
    // is recorded by the device as joystick 1.
    const int pad = INP_TRIGGER_JOYSTICK;
    const int32_t parameters[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Effect numbers start at 1 and run on across joysticks, so 0 is free to mean that nothing was
    // created.
    EXPECT_EQ(inp_force_create(pad + 1, 73), 1);
    EXPECT_EQ(inp_force_create(pad, 65), 2);
    EXPECT_EQ(inp_force_create(280, 73), 0);      // no joystick
    EXPECT_EQ(inp_force_create(pad + 2, 73), 0);  // past the count
    EXPECT_TRUE(inp_force_change(pad + 1, 1, parameters));
    EXPECT_TRUE(inp_force_play(pad + 1, 1, 1, 0));
    EXPECT_TRUE(inp_force_stop(pad + 1, 1));
    // The device is asked and refuses: "force destroy 0 1" is in the recorded list. The two
    // refused creations above are not, so they are turned down before they reach it.
    EXPECT_FALSE(inp_force_destroy(pad, 1));  // not this joystick's effect
    EXPECT_TRUE(inp_force_destroy(pad + 1, 1));
    _inp_joy_set_dead_zone(pad, 0.25f, 1);
    EXPECT_FLOAT_EQ(inp_joy_get_dead_zone(pad, 1), 0.25f);
    EXPECT_FLOAT_EQ(inp_joy_get_dead_zone(280, 1), -1.0f);
    EXPECT_EQ(device.take_calls(),
              (std::vector<std::string>{"force create 1 73", "force create 0 65",
                                        "force change 1 1 1 2 3 4 5 6 7 8 9 10", "force play 1 1 1 0", "force stop 1 1",
                                        "force destroy 0 1", "force destroy 1 1", "dead zone 0 0.25 1 1"}));

    // Without a device: the joysticks stay known, what is left to undo answers true.
    inp_shutdown_devices();
    // The shutdown's own calls are dropped, so the last check can demand that nothing below
    // reaches the device. Creating now gives -1 for a known joystick, but still 0 for a trigger
    // that is none.
    device.take_calls();
    EXPECT_EQ(inp_force_create(pad, 73), -1);
    EXPECT_EQ(inp_force_create(280, 73), 0);
    EXPECT_TRUE(inp_force_destroy(pad, 2));
    EXPECT_TRUE(inp_force_stop(pad, 2));
    EXPECT_FALSE(inp_force_destroy(280, 2));
    EXPECT_FALSE(inp_force_change(pad, 2, parameters));
    EXPECT_FALSE(inp_force_play(pad, 2, 1, 0));
    EXPECT_FLOAT_EQ(inp_joy_get_dead_zone(pad, 1), -1.0f);
    // For a known joystick without a device the name is overwritten with an empty one, unlike an
    // unknown joystick, which leaves the buffer as it was.
    char name[8] = "-";
    inp_joy_get_name(pad, name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(device.take_calls().empty());
}

TEST_F(inp_devices, the_sensitivity_setter_goes_through_its_variable)
{
    // The value is stored as text with six decimals and read back from there, so the setter and
    // the variable cannot disagree.
    inp_set_mouse_sensitivity(1.5f);
    EXPECT_STREQ(cvar_get("m_sensitivity")->get_string(), "1.500000");
    EXPECT_FLOAT_EQ(inp_get_mouse_sensitivity(), 1.5f);
}

}  // namespace
}  // namespace zelvo
