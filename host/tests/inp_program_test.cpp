// The input front end in the running program, driven through the test plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_test_util.h"
#include "program_runner.h"

namespace zelvo {
namespace {

// The script binds F1, sends the key and waits three frames' worth of tp_wait before the run ends.
// The unknown device name in the same run makes the front end report its fallback, so the echo
// also proves that keys still arrive on that path.
TEST(inp_program, a_key_sent_to_the_input_runs_its_bound_echo_once)
{
    temp_folder_t work;
    // Checked before the run, so that an unbuilt plug-in fails here and not later as a puzzling
    // lack of echoes.
    ASSERT_TRUE(file_exists(bin_dir() + "/testplug.so"));
    work.write("script.cfg",
               "tp_bind_f1 f1_was_pressed\n"
               "tp_key 59\n"
               "tp_wait 3\n");
    const std::string log_path = work.path() + "/run.log";
    // SDL's dummy video driver lets the program run without a display. The exit code is asserted
    // because the log of a failed run would say little.
    ASSERT_EQ(run_zelvox({"-log", log_path, "-exec", "testplug", "-lenv", "tp_file=" + work.path() + "/script.cfg",
                          "i_device=nosuch"},
                         work.path(), {{"SDL_VIDEODRIVER", "dummy"}}),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_NE(
        std::find(texts.begin(), texts.end(), "[inp] Input device 'nosuch' not found, falling back to legacy support."),
        texts.end())
        << log;
    // The count compares whole messages, so a logged "tp_bind_f1 f1_was_pressed" would not match.
    // Exactly one is wanted: zero means a lost key, two a binding run twice.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "f1_was_pressed"), 1) << log;
    EXPECT_EQ(texts.back(), "[sys] process shutdown");
    EXPECT_EQ(log.find("is missing"), std::string::npos) << log;
}

TEST(inp_program, pointer_and_button_commands_refuse_what_is_not_a_number_in_range)
{
    // No input device is named here; the script alone exercises the argument checks of the
    // plug-in's commands.
    temp_folder_t work;
    work.write("script.cfg",
               "tp_pointer nan 0\n"
               "tp_pointer abc 0\n"
               "tp_pointer 1e30 0\n"
               "tp_button_down x\n"
               "tp_button_up 7\n"
               "tp_pointer 0.5 2\n"
               "tp_button_down 1\n"
               "tp_wait 2\n");
    const std::string log_path = work.path() + "/run.log";
    ASSERT_EQ(run_zelvox({"-log", log_path, "-exec", "testplug", "-lenv", "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), {{"SDL_VIDEODRIVER", "dummy"}}),
              0);
    const std::vector<std::string> texts = log_texts(read_file(log_path));
    const auto count = [&](const std::string& text) { return std::count(texts.begin(), texts.end(), text); };
    // The two refusals are "nan" and "abc". 1e30 is a number, so it is not refused but limited to
    // 1 and counted below.
    EXPECT_EQ(count("[testplug] tp_pointer needs two numbers from -1 to 1"), 2);
    EXPECT_EQ(count("[testplug] tp_button_down needs a button number 0, 1 or 2"), 1);
    EXPECT_EQ(count("[testplug] tp_button_up needs a button number 0, 1 or 2"), 1);
    EXPECT_EQ(count("[testplug] pointer 1 0 sent"), 1) << "a far coordinate is kept at the window's edge";
    // Only the coordinate out of range changes: "0.5 2" goes out as 0.5 and 1.
    EXPECT_EQ(count("[testplug] pointer 0.5 1 sent"), 1);
    EXPECT_EQ(count("[testplug] button 1 down sent"), 1);
}

TEST(inp_program, the_input_driver_is_chosen_and_names_its_joysticks)
{
    temp_folder_t work;
    // The driver library must exist before -load names it, or the checks on the log would fail for
    // the wrong reason.
    ASSERT_TRUE(file_exists(bin_dir() + "/dinputin.so"));
    work.write("script.cfg",
               "tp_joystick Test Wheel\n"
               "tp_bind_f1 f1_was_pressed\n"
               "tp_trigger_joystick js1\n"
               "tp_trigger_joystick js2\n"
               "tp_wait 3\n");
    const std::string log_path = work.path() + "/run.log";
    ASSERT_EQ(run_zelvox({"-log", log_path, "-load", "dinputin", "-exec", "testplug", "-lenv",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), {{"SDL_VIDEODRIVER", "dummy"}}),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    auto has = [&texts](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_TRUE(has("[testplug] joystick 'Test Wheel' attached")) << log;
    EXPECT_TRUE(has("[testplug] js1 joystick 'Test Wheel'")) << log;
    // One joystick is attached, so js1 carries its name and js2 must answer with an empty one.
    EXPECT_TRUE(has("[testplug] js2 joystick ''")) << log;
    // These messages must be absent from the raw log text, where a part of a line is enough to
    // match. Together they cover choosing the driver, detecting it and unloading it.
    EXPECT_EQ(log.find("falling back to legacy support"), std::string::npos) << log;
    EXPECT_EQ(log.find("device dinputin not detected"), std::string::npos) << log;
    EXPECT_EQ(log.find("is missing"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unregistration of the library 'dinputin' failed"), std::string::npos) << log;
    EXPECT_EQ(texts.back(), "[sys] process shutdown");
}

}  // namespace
}  // namespace zelvo
