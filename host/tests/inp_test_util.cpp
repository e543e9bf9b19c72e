/*
 * Builds the world an input test runs in and turns what the front end does into plain strings a
 * test can compare. SetUp starts the scheduler and clocks and registers the commands, after which
 * start_device chooses a recording device and activates input. From then on frame() queues events
 * for that device's next poll and runs the scheduler once. The effects are read back through
 * take_commands(), which empties a list shared with the "rec" handler, and keycodes(), which
 * drains the front end's records.
 */
#include "inp_test_util.h"

#include <cstdio>

#include "host/cmd_builtin.h"
#include "host/hw_device_table.h"
#include "host/oswindow.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "inputbase/inp_shared.h"

namespace zelvo {

namespace {

// At namespace scope because the handler is a plain function that gets no fixture pointer. SetUp
// clears it, so lines left by one test do not reach the next.
std::vector<std::string> commands_run;

int rec_handler(cmd_call_t* call)
{
    std::string line;
    for (unsigned i = 0; i < call->args.count; ++i) line += (i ? " " : "") + std::string(call->args[i].c_str());
    commands_run.push_back(line);
    return CMD_DONE;
}

cmd_record_t rec_record = {"rec", rec_handler};

// One field picks the variant: a nonzero wheel makes a mouse record a wheel line, and a joystick
// record without buttons is printed as a hat.
std::string describe(const inp_keycode_t& record)
{
    char line[64];
    const char* pressed = record.pressed ? "down" : "up";
    switch (record.kind) {
    case INP_KEYCODE_KEY:
        // A zero character is printed as a space, since a NUL from %c would cut the returned
        // string short.
        std::snprintf(line, sizeof line, "key %s %u '%c' %u", pressed, record.key.code,
                      record.key.character ? record.key.character : ' ', record.key.modifiers);
        break;
    case INP_KEYCODE_MOUSE:
        if (record.mouse.wheel)
            std::snprintf(line, sizeof line, "wheel %s", record.pressed ? "up" : "down");
        else
            std::snprintf(line, sizeof line, "mouse %s %u %u", pressed, record.mouse.buttons, record.mouse.extra);
        break;
    case INP_KEYCODE_JOYSTICK:
        if (record.joystick.buttons)
            std::snprintf(line, sizeof line, "joystick %s %u", pressed, record.joystick.buttons);
        else
            std::snprintf(line, sizeof line, "hat %u%u%u%u", record.joystick.hat[INP_HAT_LEFT],
                          record.joystick.hat[INP_HAT_RIGHT], record.joystick.hat[INP_HAT_UP],
                          record.joystick.hat[INP_HAT_DOWN]);
        break;
    default:
        std::snprintf(line, sizeof line, "kind %d", record.kind);
        break;
    }
    return line;
}

}  // namespace

void input_test::SetUp()
{
    console_test::SetUp();
    ASSERT_TRUE(process_list_init());
    ASSERT_TRUE(sys_clocks_create());
    inp_shared_init(os_library_open_program());
    commands_run.clear();
    cmd_register_builtin();
    _cmd_register_command(&rec_record, CMD_NO_QUEUE);
    inp_register();
}

void input_test::TearDown()
{
    inp_shutdown_devices();
    process_terminate_all();
    // Terminated processes get up to ten frames to finish; the bound keeps a process that will not
    // end from hanging the test, and the next check then reports it.
    for (int i = 0; i < 10 && process_frame() != 0; ++i) {}
    EXPECT_EQ(process_count(), 0u);
    // The table holds pointers into devices_, so they are taken out before the fixture destroys
    // the deque.
    for (inp_recording_device_t& device : devices_) hw_device_remove(&device);
    inp_unregister();
    oswindow_shutdown();
    sys_clocks_destroy();
    console_test::TearDown();
}

inp_recording_device_t& input_test::add_device(const char* name, bool init_succeeds)
{
    // Appending to a deque leaves references to its earlier elements valid, so devices handed out
    // before stay usable.
    inp_recording_device_t& device = devices_.emplace_back(name, init_succeeds);
    hw_device_insert(&device);
    return device;
}

inp_recording_device_t& input_test::start_device(std::vector<inp_recording_device_t::joystick_t> joysticks)
{
    inp_recording_device_t& device = add_device("rec_dev");
    device.joysticks = std::move(joysticks);
    // The variable is set before the devices are initialised, which is when the choice takes
    // effect.
    run("i_device rec_dev");
    inp_init_devices();
    inp_init_input(impulse_names_);
    inp_set_active(true);
    // Drops the calls made by the start-up, so that a test sees just those it causes itself.
    device.take_calls();
    device_ = &device;
    return device;
}

oswindow_t* input_test::open_window()
{
    EXPECT_TRUE(oswindow_init("Test", "", 0));
    oswindow_t* window = oswindow_create(OSWINDOW_RENDER, "", 0, 400, 300, false);
    EXPECT_NE(window, nullptr);
    fake_.take_calls();
    return window;
}

void input_test::frame(std::vector<inp_event_t> events)
{
    // Without a started device the events are dropped and the frame still runs.
    if (device_) device_->polls.push_back(std::move(events));
    process_frame();
}

std::vector<std::string> input_test::take_commands()
{
    std::vector<std::string> taken;
    taken.swap(commands_run);
    return taken;
}

std::vector<std::string> input_test::keycodes()
{
    std::vector<std::string> lines;
    while (const inp_keycode_t* record = inp_fetch_keycode()) lines.push_back(describe(*record));
    return lines;
}

inp_trigger_t& input_test::trigger(const char* name)
{
    inp_trigger_t* found = _inp_get_trigger_name(name);
    EXPECT_NE(found, nullptr) << name;
    // EXPECT lets the function go on after a failure, so a missing name needs something to refer
    // to; the static object outlives the call.
    static inp_trigger_t none = {};
    return found ? *found : none;
}

void input_test::run(const char* line)
{
    _cmd_execute(line, CMD_NO_QUEUE);
}

}  // namespace zelvo
