// The game's console commands in the real program: a script of command lines run beside
// the test plug-in, headless, and a screenshot of the "gl" driver's window under a private
// X display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"

namespace zelvo {
namespace {

// Joins four bytes with the highest first, the order PNG uses for its numbers: 00 00 03 20 gives 3
// * 256 + 32 = 800. The cast to uint8_t comes before the widening because char may be signed, and
// a byte of 0x90 would otherwise fill the higher bytes with ones. The caller must make sure that
// at + 3 lies inside the string.
uint32_t be32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

TEST(game_commands_program, a_script_of_commands_logs_their_errors_and_the_program_ends)
{
    temp_folder_t work;
    temp_folder_t documents;
    // "map" and "g_path" stand here without arguments to provoke their usage errors. The game's
    // lines wait in its queue for a frame, so the script waits a little before it ends.
    work.write("script.cfg", "pause\nmap\ng_path\ncheat money\ntp_wait 3\n");
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "testplug", "-exec", "game", "-lenv",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         headless_game_environment(work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    // std::count compares whole texts, so "map" is not also found inside the usage error, which
    // contains the word. A count of 1 therefore means the logged line itself.
    for (const char* line : {"pause", "map", "g_path", "cheat money"})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), line), 1) << "each line ran once: " << line;
    EXPECT_EQ(count_texts(texts, "[game] Unexpected parameter count. Usage map map_name"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[game] Unable to change path - not enough parameters - usage: g_path path"), 1u)
        << log;
    EXPECT_EQ(count_texts(texts, "unknown command"), 0u) << log;
    // The zero count above would also hold for a run that broke off early; the plug-in's own line
    // shows that it got through.
    EXPECT_EQ(count_texts(texts, "[testplug] done"), 1u) << log;
}

TEST(game_commands_program, profiler_shows_and_hides_the_profiler_window)
{
    temp_folder_t work;
    temp_folder_t documents;
    // Each line in its turn: "profiler" waits for the game's frame, "ui" runs at once.
    work.write("script.cfg",
               "tp_then profiler\ntp_wait 2\ntp_then ui !ls\ntp_then profiler\ntp_wait 2\ntp_then ui !ls\n");
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "testplug", "-exec", "game", "-lenv",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         headless_game_environment(work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    std::vector<std::string> listed;  // the profiler window's lines of the two listings
    for (const std::string& text : texts)
        if (text.find(" profiler        system_05") != std::string::npos) listed.push_back(text);
    // Both listings are indexed below, so a wrong number has to end the test here.
    ASSERT_EQ(listed.size(), 2u) << log;
    // The two listings differ in "AV" and "av": capitals while the window is shown, small letters
    // once the second "profiler" has hidden it. The rest of the line stays the same, so a hidden
    // window is still listed.
    EXPECT_NE(listed[0].find("system_05        AV     ..lt..  system.profiler"), std::string::npos) << listed[0];
    EXPECT_NE(listed[1].find("system_05        av     ..lt..  system.profiler"), std::string::npos) << listed[1];
    EXPECT_EQ(count_texts(texts, "invalid script"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] done"), 1u) << log;
}

TEST(game_commands_program, screenshot_writes_the_window_as_png_into_the_home_folder)
{
    xvfb_display_t display;
    // A machine without an X server skips the test instead of failing it. The display stays in
    // scope for the whole run of the program.
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    work.write("script.cfg", "screenshot\ntp_wait 3\n");
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv", "r_fullscreen=0",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         windowed_game_environment(display.display(), work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "screen shot: /home/screenshot/trekla_00000.png"), 1u) << log;
    // The log names the file by its path in the mounted tree, while the test looks on the disk,
    // where /home is the "Sample Hauler" folder of the documents. That folder is new, so the first
    // number, 00000, is free.
    const std::string name = "Sample Hauler/screenshot/trekla_00000.png";
    ASSERT_TRUE(documents.exists(name)) << log;
    const std::string png = documents.read(name);
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 for the length, 4 for the
    // type, 13 of data and 4 for the checksum. The reads below, up to offset 25, rely on this
    // check.
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The data of IHDR begins at 8 + 4 + 4 = 16 with the width; the height follows at 20, the bit
    // depth at 24 and the colour type at 25.
    EXPECT_EQ(be32(png, 16), 800u) << "the window of r_mode's default 800 x 600";
    EXPECT_EQ(be32(png, 20), 600u);
    EXPECT_EQ(png[25], 2) << "RGB";
}

TEST(game_commands_program, map_starts_a_game_on_a_mods_map_and_a_missing_map_returns_through_exit)
{
    temp_folder_t work;
    temp_folder_t documents;
    documents.write("Sample Hauler/mod/small.qar", read_file(bin_dir() + "/test_small_mod.qar"));
    work.write("script.cfg", "tp_then map small\ntp_wait 5\ntp_then map missing\ntp_wait 5\n");
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "testplug", "-exec", "game", "-lenv",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         headless_game_environment(work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "Trying to mount MOD archive: "), 1u) << log;
    // The mod's map, then the main menu's after "exit".
    EXPECT_EQ(count_texts(texts, "Map successfully loaded ...."), 2u) << log;
    EXPECT_EQ(count_texts(texts, "Map /map/missing.mbd doesn't exist !"), 1u) << log;
    // The search for "exit" starts at the error, so an "exit" logged earlier does not count. If
    // the error is not in the log, missing is the end, the range is empty and the expectation
    // below fails too.
    const auto missing = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("Map /map/missing.mbd doesn't exist !") != std::string::npos;
    });
    EXPECT_NE(std::find(missing, texts.end(), "exit"), texts.end()) << "\"exit\" runs after the error: " << log;
    EXPECT_EQ(count_texts(texts, "[testplug] done"), 1u) << log;
}

// A game with reflections on, in a window: with the player's truck in the game the
// reflection cubes are prepared around it every frame, and the game process logs no error.
TEST(game_commands_program, a_game_with_reflections_on_runs_its_frames_without_a_process_error)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    documents.write("Sample Hauler/mod/small.qar", read_file(bin_dir() + "/test_small_mod.qar"));
    work.write("script.cfg", "tp_then map small\ntp_wait 10\n");
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv", "r_fullscreen=0",
                          "g_reflection=1", "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         windowed_game_environment(display.display(), work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "Map successfully loaded ...."), 1u) << log;
    // The reflection cubes are prepared around the truck, so without one the check for process
    // errors below would show little.
    EXPECT_EQ(count_texts(texts, "Unable to find initial truck."), 0u) << log;
    EXPECT_EQ(count_texts(texts, "[game_proc]"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] done"), 1u) << log;
}

// A game on the one-road map, in a window: the truck's chase camera draws the frames and
// its HUD's windows come up; nothing of the HUD, the cameras or the views is reported and
// no line repeats frame after frame.
TEST(game_commands_program, a_game_on_the_one_road_map_draws_from_the_chase_camera_with_the_hud)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    documents.write("Sample Hauler/mod/small.qar", read_file(bin_dir() + "/test_small_mod.qar"));
    work.write("script.cfg", "tp_then map small\ntp_wait 30\n");
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv", "r_fullscreen=0",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         windowed_game_environment(display.display(), work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "Map successfully loaded ...."), 1u) << log;
    for (const char* area : {"[hud]", "[mission_camera]", "[math]", "[ui] ui_winsert", "invalid script"})
        EXPECT_EQ(count_texts(texts, area), 0u) << area << "\n" << log;
    std::map<std::string, unsigned> seen;
    for (const std::string& text : texts) ++seen[text];
    // Up to 5 repeats are accepted, which leaves room for lines that come more than once in a
    // normal run. A line logged by each drawn frame goes past that during the script's long wait,
    // also when it belongs to none of the areas named above.
    for (const auto& [text, count] : seen) EXPECT_LE(count, 5u) << text;
    EXPECT_EQ(count_texts(texts, "[testplug] done"), 1u) << log;
}

}  // namespace
}  // namespace zelvo
