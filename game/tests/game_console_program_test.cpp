// The console window in the real program: the game inserts it (and the mini console)
// at start-up as "g_console" and "g_minicon" say, the grave key shows it, and under a
// private X display the shown console is drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"
#include "zxcore/testing/png_read.h"

namespace zelvo {
namespace {

// The lines of the UI's window listings that name the window.
std::vector<std::string> listed(const std::vector<std::string>& texts, const std::string& name)
{
    std::vector<std::string> lines;
    for (const std::string& text : texts)
        if (text.find("[__ui_proc]  " + name + " ") != std::string::npos) lines.push_back(text);
    return lines;
}

// Runs zelvox headless with the game and the script; the log's texts.
std::vector<std::string> run_game(const std::string& script, const std::vector<std::string>& variables,
                                  std::string* log_out)
{
    temp_folder_t work;
    temp_folder_t documents;
    work.write("script.cfg", script);
    const std::string log_path = work.path() + "/run.log";
    std::vector<std::string> arguments = {"-log", log_path, "-load", "testplug", "-exec", "game", "-lenv",
                                          "tp_file=" + work.path() + "/script.cfg"};
    arguments.insert(arguments.end(), variables.begin(), variables.end());
    EXPECT_EQ(run_zelvox(arguments, work.path(),
                         headless_game_environment(work.path(), documents.path())),
              0);
    *log_out = read_file(log_path);
    return log_texts(*log_out);
}

TEST(game_console_program, start_up_inserts_the_console_and_the_grave_key_shows_it)
{
    std::string log;
    std::vector<std::string> texts = run_game("tp_wait 2\ntp_then ui !ls\ntp_key 41\ntp_wait 2\ntp_then ui !ls\n", {}, &log);
    const std::vector<std::string> consoles = listed(texts, "console");
    ASSERT_EQ(consoles.size(), 2u) << log;
    EXPECT_NE(consoles[0].find("system_02"), std::string::npos) << consoles[0];
    EXPECT_NE(consoles[0].find("system.console"), std::string::npos) << "its handler" << consoles[0];
    EXPECT_NE(consoles[0].find(" av "), std::string::npos) << "hidden at first: " << consoles[0];
    EXPECT_NE(consoles[1].find(" AV "), std::string::npos) << "shown by the grave key: " << consoles[1];
    const std::vector<std::string> minicons = listed(texts, "minicon");
    ASSERT_EQ(minicons.size(), 2u) << log;
    EXPECT_NE(minicons[0].find(" av "), std::string::npos) << "g_minicon is 0: " << minicons[0];
    EXPECT_EQ(count_texts(texts, "invalid script"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] done"), 1u) << log;
}

TEST(game_console_program, g_minicon_1_shows_the_mini_console_and_g_console_0_makes_no_console)
{
    std::string log;
    std::vector<std::string> texts = run_game("tp_wait 2\ntp_then ui !ls\n", {"g_minicon=1"}, &log);
    std::vector<std::string> minicons = listed(texts, "minicon");
    ASSERT_EQ(minicons.size(), 1u) << log;
    EXPECT_NE(minicons[0].find(" AV "), std::string::npos) << minicons[0];

    texts = run_game("tp_wait 2\ntp_then ui !ls\ntp_key 41\ntp_wait 2\n", {"g_console=0"}, &log);
    EXPECT_TRUE(listed(texts, "console").empty()) << log;
    EXPECT_TRUE(listed(texts, "minicon").empty()) << log;
    EXPECT_EQ(count_texts(texts, "[__ui_proc] window list: "), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] done"), 1u) << log;
}

TEST(game_console_program, the_console_shown_by_the_grave_key_is_drawn)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    // Each line in its turn: "screenshot" waits for the game's frame otherwise.
    work.write("script.cfg", "tp_wait 3\ntp_key 41\ntp_wait 3\ntp_then screenshot\ntp_wait 3\n");
    const char* source_dir = std::getenv("ZX_SOURCE_DIR");
    // The system libraries' blocks, and those Mesa's software driver keeps from its first
    // draws, as the "gl" driver's own end-to-end frame knows them.
    const std::string suppressions = std::string(source_dir ? source_dir : ".") + "/drivers/gl/tests/lsan_frame.supp";
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv", "r_fullscreen=0",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         {{"DISPLAY", display.display()},
                          {"SDL_VIDEODRIVER", "x11"},
                          {"SDL_AUDIODRIVER", "dummy"},
                          {"ZELVOX_OS_FOCUS", "synthetic"},
                          {"MESA_SHADER_CACHE_DISABLE", "true"},
                          {"XDG_DOCUMENTS_DIR", documents.path()},
                          {"HOME", work.path()},
                          // Mesa's rasteriser without LLVM: the full unwinding of every
                          // allocation can deadlock with LLVM registering a compiled shader.
                          {"GALLIUM_DRIVER", "softpipe"},
                          {"LSAN_OPTIONS", "suppressions=" + suppressions + ":fast_unwind_on_malloc=0"}}),
              0);
    const std::string log = read_file(log_path);
    const std::string name = "Sample Hauler/screenshot/trekla_00000.png";
    ASSERT_TRUE(documents.exists(name)) << log;
    const test_png_t image = test_png_load(documents.path() + "/" + name);
    ASSERT_TRUE(image.ok) << image.failure;
    ASSERT_EQ(image.pixels.size(), size_t(image.width) * image.height * 3u);
    // The console's panel covers the upper half of the screen (its text bright on it); the
    // game draws nothing else.
    unsigned lit_upper = 0;
    unsigned bright_upper = 0;
    unsigned lit_lower = 0;
    for (unsigned y = 0; y < image.height; ++y) {
        for (unsigned x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 3u];
            const unsigned sum = unsigned(p[0]) + p[1] + p[2];
            if (y < image.height * 4 / 10) {
                lit_upper += sum > 0;
                bright_upper += sum > 300;
            } else if (y > image.height * 6 / 10) {
                lit_lower += sum > 0;
            }
        }
    }
    EXPECT_GT(lit_upper, image.width * image.height / 4) << "the panel is drawn" << log;
    EXPECT_GT(bright_upper, 50u) << "its texts are drawn";
    EXPECT_EQ(lit_lower, 0u) << "nothing below the console";
}

}  // namespace
}  // namespace zelvo
