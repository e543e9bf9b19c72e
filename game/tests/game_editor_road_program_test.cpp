// The road's dialog, the stamp brush and Find in the real program, with a dialog script
// playing the user: a road laid gets a larger quad count than the dialog allows, a stamp of
// the sample world on a road-side quad, and the camera on its end node; the saved map holds
// them. A second run opening that map resets the road's stamps in a dialog it cancels, and
// the HUD's Quit button still asks whether to save the change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/tests/editor_program_steps.h"
#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"

namespace zelvo {
namespace {

// The keys "b" (the stamp brush) and "f" (Find), by scan code.
constexpr int KEY_B = 48;
constexpr int KEY_F = 33;

// The saved map of one road and its two nodes: the body's header (version, node count,
// item count), the road's record of 139 bytes and one stamp record of 16, the two node
// records of 37 bytes, the start position, then the editor's trailer (its tag, the camera's
// position and zoom).
constexpr size_t BODY_HEADER = 12;
constexpr size_t STAMP_COUNT_AT = BODY_HEADER + 135;
constexpr size_t STAMP_AT = STAMP_COUNT_AT + 4;
constexpr size_t NODE_BYTES = 37;
constexpr size_t START_BYTES = 12;
constexpr size_t TRAILER_BYTES = 12 + 16;
constexpr size_t ROAD_WITHOUT_STAMPS = BODY_HEADER + 139 + 2 * NODE_BYTES + START_BYTES + TRAILER_BYTES;

uint32_t u32_at(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

float f32_at(const std::string& bytes, size_t at)
{
    float value = 0.0f;
    if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The first run: a road from the left of the view to the right and a little up; "p" and a
// click on its first node open its dialog, where the script types 100 as the right side's
// quad count and confirms, then opens it again to see what was stored. "b" opens Select
// Stamp, where the script chooses the second stamp and the second terrain material, and a
// click below the road's middle, on its right side, places the stamp. "f" opens Find, where
// node 1 is typed and found; the HUD's Save button saves under the test's name.
std::string road_stamp_and_find_events()
{
    std::string events = "tp_wait 5\n" + key(KEY_E) + click_at("-0.4", "0") + click_at("0.4", "0.1");
    events += "tp_then g_info\ntp_wait 2\n";
    events += key(KEY_P) + click_on("-0.4", "0") + click_on("-0.4", "0");
    events += key(KEY_B) + "tp_wait 5\n" + click_on("0", "-0.1");
    events += key(KEY_F);
    events += "tp_pointer -0.39 " + std::string(BUTTON_Y) + "\ntp_wait 2\n" + click_at(SAVE_X, BUTTON_Y);
    return events + "tp_wait 5\ntp_then quit\ntp_wait 30\n";
}

// The second run, its camera on node 1 as the trailer put it, where the road's first node
// lies 0.8 to the left and 0.1 down: the road's dialog, "Reset Stamps" and Cancel, then the
// HUD's Quit button, whose question the script answers yes.
std::string reset_and_quit_events()
{
    std::string events = "tp_wait 5\ntp_then g_info\ntp_wait 2\n" + key(KEY_P) + click_on("-0.8", "-0.1");
    return events + quit_button_click() + "tp_wait 30\ntp_then quit\ntp_wait 30\n";
}

TEST(game_editor_road_program, the_dialogs_stamp_brush_and_find_reach_the_saved_map_and_a_cancelled_reset_is_saved)
{
    native_maps_t map("zx_edit_road");
    {
        SCOPED_TRACE("the first run");
        temp_folder_t work;
        const std::string dialogs =
            "expect 100\ntype 1002 100\nclick 1\nexpect 100\npress escape\n"
            "expect 107\nchoose 1070 1\nchoose 1071 1\nclick 1\n"
            "expect 108\ntype 1001 1\nclick 1\nfile " +
            map.file() + "\n";
        const std::string log = run_scripted_editor(work, road_stamp_and_find_events(), dialogs);
        const std::vector<std::string> texts = log_texts(log);
        EXPECT_EQ(count_texts(texts, "[dlg] dialog script"), 0u) << "no script errors: " << log;
        EXPECT_EQ(count_texts(texts, "Item count : 1"), 1u) << log;
        EXPECT_EQ(count_texts(texts, "Node count : 2"), 1u) << log;

        EXPECT_EQ(count_texts(shown_at_opening(texts, 100, 1), "1002 edit \"8\""), 1u) << log;
        EXPECT_EQ(count_texts(shown_at_opening(texts, 100, 2), "1002 edit \"64\""), 1u)
            << "a count above 64 is stored as 64: " << log;
        EXPECT_EQ(count_texts(texts, "[dlg] dialog 100 \"Road Edge Properties\" ended with 1"), 1u) << log;
        // The sample world's stamps and terrain materials, the pair chosen at first.
        const std::vector<std::string> stamps = shown_at_opening(texts, 107, 1);
        EXPECT_EQ(count_texts(stamps, "1070 list \"\" selection 0 \"patch\""), 1u) << log;
        EXPECT_EQ(count_texts(stamps, "1071 list \"\" selection 0 \"terrain.mat\""), 1u) << log;
        EXPECT_EQ(count_texts(texts, "[dlg] dialog 108 \"Find\" ended with 1"), 1u) << log;
        EXPECT_EQ(count_texts(texts, "[dlg] file chooser answered \"" + map.file() + "\""), 1u) << log;
        EXPECT_EQ(count_texts(texts, "Map successfuly saved ...."), 1u) << log;
    }
    const std::string saved = read_file(map.path());
    ASSERT_EQ(saved.size(), ROAD_WITHOUT_STAMPS + 16) << "one road with one stamp";
    EXPECT_EQ(u32_at(saved, STAMP_COUNT_AT), 1u);
    EXPECT_EQ(u32_at(saved, STAMP_AT), 1u) << "the stamp's shader: the second terrain material";
    EXPECT_EQ(u32_at(saved, STAMP_AT + 4), 1u) << "the stamp's template: the second stamp";
    EXPECT_GT(int32_t(u32_at(saved, STAMP_AT + 12)), 0) << "a column on the road's right side";
    const size_t trailer = saved.size() - TRAILER_BYTES;
    const size_t node_1 = trailer - START_BYTES - NODE_BYTES;
    ASSERT_EQ(saved.substr(trailer, 12), "3d1t0rh34d3r");
    EXPECT_NE(f32_at(saved, node_1), 0.0f);
    EXPECT_NE(f32_at(saved, node_1 + 8), 0.0f);
    EXPECT_EQ(f32_at(saved, trailer + 12), f32_at(saved, node_1)) << "the camera found node 1: its x";
    EXPECT_EQ(f32_at(saved, trailer + 20), f32_at(saved, node_1 + 8)) << "and its z";

    {
        SCOPED_TRACE("the second run");
        temp_folder_t work;
        const std::string log = run_scripted_editor(work, reset_and_quit_events(),
                                                    "expect 100\nclick 1051\nclick 2\nanswer yes\n", {map.name()});
        const std::vector<std::string> texts = log_texts(log);
        EXPECT_EQ(count_texts(texts, "Map successfully loaded ...."), 1u) << log;
        EXPECT_EQ(count_texts(texts, "[dlg] dialog script"), 0u) << "no script errors: " << log;
        EXPECT_EQ(count_texts(texts, "[dlg] dialog 100 \"Road Edge Properties\" ended with 0"), 1u) << log;
        EXPECT_EQ(count_save_questions(texts), 1u) << "the reset is a change, though the dialog was cancelled: " << log;
        EXPECT_EQ(count_texts(texts, "[dlg] message box answered yes"), 1u) << log;
    }
    const std::string reset = read_file(map.path());
    ASSERT_EQ(reset.size(), ROAD_WITHOUT_STAMPS) << "the road saved without its stamp";
    EXPECT_EQ(u32_at(reset, STAMP_COUNT_AT), 0u);
}

}  // namespace
}  // namespace zelvo
