// The editor's undo and clipboard in the real program: keys, pointer moves and clicks from
// the test plug-in lay a road that Control+Z takes back, then lay one again, band-select
// it, copy it with Control+C and paste it with Control+V and a click. Under a private X
// display Control+E exports it through the real chooser, pictured, and a screenshot shows
// the pasted copy beside the road.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/tests/editor_program_steps.h"
#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "zxcore/testing/png_read.h"
#include "zxcore/testing/process_env.h"

namespace zelvo {
namespace {

// Control and the keys it takes, by scan code.
constexpr int KEY_CONTROL = 29;
constexpr int KEY_Z = 44;
constexpr int KEY_C = 46;
constexpr int KEY_V = 47;

// The frames after a Control command: the editor takes the next one only 0.2 s later.
constexpr int COMMAND_GAP = 60;

// Control held while the key goes down and up, and the frames till the next command.
std::string with_control(int key)
{
    const std::string code = std::to_string(key);
    return "tp_key_down " + std::to_string(KEY_CONTROL) + "\ntp_wait 2\ntp_key_down " + code + "\ntp_wait 2\ntp_key_up " +
           code + "\ntp_key_up " + std::to_string(KEY_CONTROL) + "\ntp_wait " + std::to_string(COMMAND_GAP) + "\n";
}

// A road laid across the upper left with the New Item tool, band-selected with the Move
// Item tool (a press on the empty ground above and left of it, a release below and right
// of it), and the lines given.
std::string selected_road(const std::string& next)
{
    std::string script = click_at("-0.6", "0.3") + click_at("-0.1", "0.3") + key(KEY_M);
    script += "tp_pointer -0.8 0.5\ntp_wait 2\ntp_button_down 0\ntp_wait 2\n";
    script += "tp_pointer -0.4 0.35\ntp_wait 2\ntp_pointer 0.1 0.1\ntp_wait 2\ntp_button_up 0\ntp_wait 2\n";
    return script + next;
}

// Control+V and a click in the lower right paste the clipboard there.
std::string paste_lower_right()
{
    return with_control(KEY_V) + "tp_pointer 0.2 -0.2\ntp_wait 2\n" + click_at("0.35", "-0.3");
}

// Two clicks lay a road, "g_info" counts it, Control+Z takes it back and "g_info" counts
// again. A road laid again and selected is copied with Control+C and pasted in the lower
// right; "g_info" counts last.
std::string undo_and_paste_script()
{
    std::string script = "tp_wait 5\ntp_key " + std::to_string(KEY_E) + "\ntp_wait 2\n";
    script += click_at("-0.4", "0") + click_at("0.4", "0") + "tp_then g_info\ntp_wait 2\n";
    script += with_control(KEY_Z) + "tp_then g_info\ntp_wait 2\n";
    script += selected_road(with_control(KEY_C)) + paste_lower_right();
    script += "tp_then g_info\ntp_wait 2\ntp_then quit\ntp_wait 30\n";
    return script;
}

// The counts of the three "g_info" lines: the road, nothing after the undo, the road and
// its pasted copy.
void expect_undone_and_pasted(const std::string& log)
{
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "Item count : 1"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Node count : 2"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Item count : 0"), 1u) << "the road taken back: " << log;
    EXPECT_EQ(count_texts(texts, "Node count : 0"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Item count : 2"), 1u) << "the copy pasted: " << log;
    EXPECT_EQ(count_texts(texts, "Node count : 4"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Map successfuly exported ...."), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[editor]"), 0u) << log;
}

TEST(game_editor_undo_program, control_z_takes_a_road_back_and_a_copied_road_is_pasted_at_a_click)
{
    temp_folder_t work;
    temp_folder_t documents;
    work.write("script.cfg", undo_and_paste_script());
    const std::string log_path = work.path() + "/run.log";
    run_environment_t environment = headless_game_environment(work.path(), documents.path());
    // No dialog is due: a chooser or box that comes takes a line the script does not have.
    work.write("dialogs.txt", "# nothing\n");
    environment.push_back({"ZELVOX_DIALOG_SCRIPT", work.path() + "/dialogs.txt"});
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "testgfx", "testplug", "-exec", "game", "-edit", "-lenv",
                          "r_driver=testgfx", "r_device=testdev", "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), environment),
              0);
    const std::string log = read_file(log_path);
    expect_undone_and_pasted(log);
    EXPECT_EQ(count_texts(log_texts(log), "[dlg] dialog script"), 0u) << "no dialog came: " << log;
    EXPECT_TRUE(documents.exists("Sample Hauler/~clpbrd.mbd")) << log;
}

// A road laid across the middle and taken back with Control+Z; a road laid again and
// selected, copied, exported with Control+E through the real save chooser into a map of
// the test's own, and pasted in the lower right; a screenshot shows both, and nothing
// where the road taken back lay.
TEST(game_editor_undo_program, the_real_export_chooser_is_pictured_and_the_pasted_copy_is_drawn_beside_the_road)
{
    native_maps_t map("zx_edit_export");
    temp_folder_t work;
    temp_folder_t documents;
    std::string events = "tp_wait 10\n" + key(KEY_E) + click_at("-0.4", "0") + click_at("0.4", "0") + with_control(KEY_Z);
    events += selected_road(with_control(KEY_C) + with_control(KEY_E));
    events += paste_lower_right() + "tp_then g_info\ntp_wait 2\ntp_then screenshot\ntp_wait 3\n";
    events += "tp_then quit\ntp_wait 30\n";
    const std::string log = run_captured_editor(work, events, "file " + map.file() + "\n", &documents);
    if (log.empty()) GTEST_SKIP() << "no X server";
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "[dlg] dialog script"), 0u) << "no script errors: " << log;
    EXPECT_EQ(count_texts(texts, "[dlg] save file chooser in \"" + bin_dir() + "/base/map\""), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Map successfuly exported ...."), 2u) << "the clipboard and the map: " << log;
    EXPECT_EQ(count_texts(texts, "Item count : 2"), 1u) << "the copy pasted: " << log;
    EXPECT_EQ(count_texts(texts, "Node count : 4"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[editor]"), 0u) << log;
    EXPECT_TRUE(std::filesystem::exists(map.path())) << log;
    expect_window_picture(work, log, "file");

    const test_png_t shot = first_screenshot(documents.path());
    ASSERT_TRUE(shot.ok) << shot.failure << log;
    // In reference units (1024 x 768, y up): the road runs from (205, 499) to (461, 499);
    // the copy's box is that of the first nodes, so the copy begins at the click (691, 269)
    // and runs to (947, 269). Each against the empty view on its own row between the two;
    // the road taken back lay from (307, 384) to (717, 384).
    const double road = brightness(shot, 300, 492, 370, 506);
    const double road_row = brightness(shot, 500, 492, 660, 506);
    const double copy = brightness(shot, 760, 262, 880, 276);
    const double copy_row = brightness(shot, 500, 262, 660, 276);
    EXPECT_GT(std::abs(road - road_row), 30.0) << "the road drawn: " << log;
    EXPECT_GT(std::abs(copy - copy_row), 30.0) << "the pasted copy drawn: " << log;
    const double undone = brightness(shot, 500, 377, 660, 391);
    EXPECT_LT(std::abs(undone - road_row), 4.0) << "the road taken back not drawn: " << log;
}

}  // namespace
}  // namespace zelvo
