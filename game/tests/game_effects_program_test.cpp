// The world effects in the real program: zelvox with the game on the "gl" driver under a
// private X display lists the flat factor, loads the sample materials' effects without an
// effect error, and unregisters the variable as the game's guard shuts down; the guard
// publishes the water's normal map, and the UI beside the game draws through its effect: a
// sample panel's pixels are in the screenshot.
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

TEST(game_effects_program, lists_the_flat_factor_loads_the_sample_materials_and_unregisters_the_variable)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    const std::string log_path = work.path() + "/run.log";
    const char* const materials[] = {
        "/material/sample/white.mat",     "/material/sample/checker.mat", "/material/sample/gradient.mat",
        "/material/ground/ground.mat",    "/material/sky/sky.mat",        "/material/water/water.mat",
        "/vehicle/truck/t1/t1.mat",       "/vehicle/wheel/w1/wheel.mat",  "/vehicle/trailer/waste/waste.mat",
    };
    std::string script = "tp_wait 3\nfx_flat_factor\n";
    for (const char* material : materials) script += std::string("tp_obtain ") + material + "\n";
    script += "tp_wait 3\n";
    work.write("script.cfg", script);
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv", "r_fullscreen=0",
                          "tp_file=" + work.path() + "/script.cfg", "tp_watch=fx_flat_factor"},
                         work.path(),
                         windowed_game_environment(display.display(), work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "\"fx_flat_factor\" is:\"0.4\""), 1u) << log;
    for (const char* material : materials) {
        EXPECT_EQ(count_texts(texts, std::string("[testplug] obtained ") + material + " as material"), 1u)
            << material << log;
    }
    EXPECT_EQ(count_texts(texts, "[r_effect"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "can't create effect"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "[testplug] variable fx_flat_factor not listed"), 1u) << "the guard unregistered it"
                                                                                        << log;
}

TEST(game_effects_program, the_guard_publishes_the_water_map_and_the_ui_draws_through_the_game_effect)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    const std::string log_path = work.path() + "/run.log";
    work.write("script.cfg",
               "tp_wait 3\n"
               "tp_obtain /procedural/water_noise.tobj\n"
               "tp_ui_init\n"
               "ui i box /ui/box.esc\n"
               "ui s box\n"
               "ui !ls\n"
               "tp_wait 3\n"
               "screenshot\n"
               "tp_wait 3\n");
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv", "r_fullscreen=0",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         windowed_game_environment(display.display(), work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "[testplug] obtained /procedural/water_noise.tobj as r_texobj"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[__ui_proc]  box "), 1u) << "the game's UI holds the sample window" << log;
    EXPECT_EQ(count_texts(texts, "[__ui_proc] window list: "), 1u) << log;
    EXPECT_EQ(count_texts(texts, "screen shot: /home/screenshot/trekla_00000.png"), 1u) << log;
    EXPECT_TRUE(documents.exists("Sample Hauler/screenshot/trekla_00000.png")) << log;
    EXPECT_EQ(count_texts(texts, "[r_effect"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "can't create effect"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "could not be created"), 0u) << log;
    // At quit the guard takes the map off the update list and deletes it: no item remains.
    EXPECT_EQ(count_texts(texts, "items are still held"), 0u) << log;
}

TEST(game_effects_program, the_screenshot_holds_the_pixels_of_a_sample_panel_drawn_by_the_game_ui)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    const std::string log_path = work.path() + "/run.log";
    work.write("script.cfg",
               "tp_wait 3\n"
               "tp_ui_init\n"
               "ui i panel /ui/panel.esc\n"
               "ui s panel\n"
               "ui !ls\n"
               "tp_wait 3\n"
               "screenshot\n"
               "tp_wait 3\n");
    // Mesa keeps a few bytes of each look it compiles in its software driver, which is
    // unloaded before the leak check can name it, and its compiler cannot run under the
    // full unwinding that would: this run alone goes without the leak check (the run above
    // keeps it).
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "testplug", "-exec", "game", "-lenv", "r_fullscreen=0",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(),
                         {{"DISPLAY", display.display()},
                          {"SDL_VIDEODRIVER", "x11"},
                          {"SDL_AUDIODRIVER", "dummy"},
                          {"ZELVOX_OS_FOCUS", "synthetic"},
                          {"XDG_DOCUMENTS_DIR", documents.path()},
                          {"HOME", work.path()},
                          {"MESA_SHADER_CACHE_DISABLE", "true"},
                          {"ASAN_OPTIONS", "detect_leaks=0"}}),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "[__ui_proc]  panel "), 1u) << log;
    EXPECT_EQ(count_texts(texts, "screen shot: /home/screenshot/trekla_00000.png"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[r_effect"), 0u) << log;
    // The panel's frame lies at x 32 to 432 and y 512 to 736 of the 1024 x 768 reference
    // screen (y up); the game clears the rest to black.
    const test_png_t shot = test_png_load(documents.path() + "/Sample Hauler/screenshot/trekla_00000.png");
    ASSERT_TRUE(shot.ok) << shot.failure << log;
    ASSERT_GE(shot.channels, 3u);
    const auto lit_share = [&shot](double left, double top, double right, double bottom) {
        const uint32_t x0 = uint32_t(left * shot.width), x1 = uint32_t(right * shot.width);
        const uint32_t y0 = uint32_t(top * shot.height), y1 = uint32_t(bottom * shot.height);
        size_t lit = 0, all = 0;
        for (uint32_t y = y0; y < y1; ++y) {
            for (uint32_t x = x0; x < x1; ++x, ++all) {
                const uint8_t* p = &shot.pixels[(size_t(y) * shot.width + x) * shot.channels];
                lit += p[0] + p[1] + p[2] > 24 ? 1 : 0;
            }
        }
        return all ? double(lit) / double(all) : 0.0;
    };
    // Inside the panel (a margin in from its border), and well away from it.
    EXPECT_GT(lit_share(64.0 / 1024, 64.0 / 768, 400.0 / 1024, 224.0 / 768), 0.9) << "the panel's pixels";
    EXPECT_LT(lit_share(600.0 / 1024, 400.0 / 768, 1.0, 1.0), 0.01) << "black beyond it";
}

}  // namespace
}  // namespace zelvo
