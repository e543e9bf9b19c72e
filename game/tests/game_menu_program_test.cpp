// The main menu in the real program on the "gl" driver under a private X display: the
// first "exit" plays the splash ("esc" skips its phases), the menus come back on a key and
// the screenshot shows the main menu drawn over the background.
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

// The mean difference of two screenshots' colour values over a part given in reference
// units (1024 x 768, y up), 0 to 255.
double difference(const test_png_t& a, const test_png_t& b, double left, double bottom, double right, double top)
{
    const uint32_t x0 = uint32_t(left / 1024.0 * a.width), x1 = uint32_t(right / 1024.0 * a.width);
    const uint32_t y0 = uint32_t((768.0 - top) / 768.0 * a.height);
    const uint32_t y1 = uint32_t((768.0 - bottom) / 768.0 * a.height);
    double sum = 0.0;
    size_t all = 0;
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
            const size_t at = (size_t(y) * a.width + x) * a.channels;
            for (unsigned c = 0; c < 3; ++c, ++all) sum += std::abs(int(a.pixels[at + c]) - int(b.pixels[at + c]));
        }
    }
    return all ? sum / double(all) : 0.0;
}

// What scripts/run starts, in a 512 x 384 window: after the splash the main and mouse
// menus, then the options, pause and credits menus and the message box, each shown by the
// "ui" command and each in a screenshot of its own.
TEST(game_menu_program, the_top_menus_and_the_box_are_drawn_in_the_running_game)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    std::string script;
    for (int i = 0; i < 16; ++i) script += "tp_key " + std::to_string(KEY_ESC) + "\ntp_wait 1\n";
    // An Escape that reached the main menu asked to quit: the box goes without an answer.
    script += "tp_wait 5\ntp_then ui h msgbox\ntp_wait 10\ntp_then screenshot\ntp_wait 3\n";
    script += "tp_then ui s options\ntp_wait 10\ntp_then screenshot\ntp_wait 3\ntp_then ui h options\n";
    script += "tp_then ui i pause /ui/pause_menu.esc\ntp_then ui s pause\ntp_wait 10\ntp_then screenshot\ntp_wait 3\ntp_then ui h pause\n";
    script += "tp_then ui s credits\ntp_wait 90\ntp_then screenshot\ntp_wait 3\ntp_then ui h credits\n";
    script += "tp_then ui s msgbox\ntp_wait 10\ntp_then screenshot\ntp_wait 3\ntp_then ui !ls\n";
    work.write("script.cfg", script);
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "dinputin", "dsoundout", "testplug", "-exec", "game",
                          "-lenv", "r_fullscreen=0", "r_mode=512x384x32x0", "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), windowed_game_environment(display.display(), work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "invalid script"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "[__ui_proc]  pause "), 1u) << log;
    test_png_t shots[5];
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Sample Hauler/screenshot/trekla_0000" + std::to_string(i) + ".png";
        ASSERT_TRUE(documents.exists(name)) << name << "\n" << log;
        shots[i] = test_png_load(documents.path() + "/" + name);
        ASSERT_TRUE(shots[i].ok) << shots[i].failure;
        ASSERT_EQ(shots[i].width, 512u);
        ASSERT_EQ(shots[i].height, 384u);
    }
    // Each window changes its part of the picture: the main and mouse menus against the
    // credits, which hide them; the others against the first picture.
    const test_png_t& menus = shots[0];
    const test_png_t& credits = shots[3];
    EXPECT_GT(difference(menus, credits, 16, 600, 1008, 736), 8.0) << "the main menu";
    EXPECT_GT(difference(menus, credits, 16, 8, 1008, 88), 8.0) << "the mouse menu";
    EXPECT_GT(difference(shots[1], menus, 16, 300, 1008, 540), 8.0) << "the options menu";
    EXPECT_GT(difference(shots[2], menus, 16, 300, 1008, 540), 8.0) << "the pause menu";
    EXPECT_GT(difference(credits, menus, 0, 100, 1024, 560), 0.5) << "the credits' text";
    EXPECT_GT(difference(shots[4], menus, 320, 292, 704, 476), 8.0) << "the message box";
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
