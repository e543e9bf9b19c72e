// The main menu in the real program on the "gl" driver under a private X display: the
// first "exit" plays the splash ("esc" skips its phases), the menus come back on a key and
// the screenshot shows the main menu drawn over the background.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"
#include "zxcore/testing/png_read.h"

namespace zelvo {
namespace {

// Set-1 codes of the keys the script presses.
constexpr int KEY_ESC = 1;
constexpr int KEY_ENTER = 28;

// The lines of the UI's window listings that name the window.
std::vector<std::string> listed(const std::vector<std::string>& texts, const std::string& name)
{
    std::vector<std::string> lines;
    for (const std::string& text : texts)
        if (text.find("[__ui_proc]  " + name + " ") != std::string::npos) lines.push_back(text);
    return lines;
}

TEST(game_menu_program, after_the_splash_the_main_and_mouse_menus_have_their_handlers)
{
    temp_folder_t work;
    temp_folder_t documents;
    std::string script;
    for (int i = 0; i < 16; ++i) script += "tp_key " + std::to_string(KEY_ESC) + "\ntp_wait 1\n";
    script += "tp_wait 5\ntp_then ui !ls\ntp_wait 2\n";
    work.write("script.cfg", script);
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "testplug", "-exec", "game", "-lenv",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         {{"XDG_DOCUMENTS_DIR", documents.path()},
                          {"HOME", work.path()},
                          {"SDL_VIDEODRIVER", "dummy"},
                          {"SDL_AUDIODRIVER", "dummy"}}),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    const std::vector<std::string> main = listed(texts, "main");
    ASSERT_EQ(main.size(), 1u) << log;
    EXPECT_NE(main[0].find("menu.main"), std::string::npos) << main[0];
    bool is_mouse_listed = false;
    for (const std::string& line : listed(texts, "menu"))
        is_mouse_listed |= line.find("menu.mouse") != std::string::npos;
    EXPECT_TRUE(is_mouse_listed) << log;
    EXPECT_EQ(count_texts(texts, "invalid script"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] done"), 1u) << log;
}

TEST(game_menu_program, the_splash_passes_and_the_main_menu_is_drawn)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    // "esc" in every other frame ends each phase of the splash; then a listed key brings the
    // menus back from off the screen.
    std::string script;
    for (int i = 0; i < 16; ++i) script += "tp_key " + std::to_string(KEY_ESC) + "\ntp_wait 1\n";
    script += "tp_wait 5\ntp_key " + std::to_string(KEY_ENTER) + "\ntp_wait 5\ntp_then screenshot\ntp_wait 3\n";
    work.write("script.cfg", script);
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv", "r_fullscreen=0",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), windowed_game_environment(display.display(), work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "[menu]"), 0u) << "every menu window has its views" << log;
    EXPECT_EQ(count_texts(texts, "invalid script"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "Unable to find initial truck."), 0u) << log;
    EXPECT_EQ(count_texts(texts, "Map successfully loaded ...."), 1u) << "the menu's map" << log;
    const std::string name = "Sample Hauler/screenshot/trekla_00000.png";
    ASSERT_TRUE(documents.exists(name)) << log;
    const test_png_t png = test_png_load(documents.path() + "/" + name);
    ASSERT_TRUE(png.ok) << png.failure;
    ASSERT_EQ(png.width, 800u);
    ASSERT_EQ(png.height, 600u);
    // The main menu's panel: reference (312, 584) to (712, 752), y up, on 1024 x 768.
    const unsigned left = 312 * 800 / 1024, right = 712 * 800 / 1024;
    const unsigned top = (768 - 752) * 600 / 768, bottom = (768 - 584) * 600 / 768;
    unsigned lit = 0, total = 0;
    for (unsigned y = top; y < bottom; ++y) {
        for (unsigned x = left; x < right; ++x) {
            const uint8_t* pixel = &png.pixels[(size_t(y) * png.width + x) * png.channels];
            lit += (pixel[0] > 16 || pixel[1] > 16 || pixel[2] > 16) ? 1 : 0;
            ++total;
        }
    }
    EXPECT_GT(lit, total / 2) << "the main menu's panel is drawn: " << lit << " of " << total << "\n" << log;
}

}  // namespace
}  // namespace zelvo
