// The world effects in the real program: zelvox with the game on the "gl" driver under a
// private X display lists the flat factor, loads the sample materials' effects without an
// effect error, and unregisters the variable as the game's guard shuts down; the guard
// publishes the water's normal map, and the UI beside the game draws through its effect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"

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

}  // namespace
}  // namespace zelvo
