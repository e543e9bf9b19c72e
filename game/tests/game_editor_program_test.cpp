// The map editor in the real program: "-edit" starts it, "g_info" counts the empty
// world, "quit" ends the run, a map in the native "base" folder beside the program opens
// with "-edit <name>", and under a private X display the editor's HUD is drawn over the
// view.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"
#include "zxcore/testing/process_env.h"
#include "zxcore/testing/png_read.h"

namespace zelvo {
namespace {

// The mean colour value of a part of a screenshot given in reference units (1024 x 768,
// y up), 0 to 255.
double brightness(const test_png_t& shot, double left, double bottom, double right, double top)
{
    const uint32_t x0 = uint32_t(left / 1024.0 * shot.width), x1 = uint32_t(right / 1024.0 * shot.width);
    const uint32_t y0 = uint32_t((768.0 - top) / 768.0 * shot.height);
    const uint32_t y1 = uint32_t((768.0 - bottom) / 768.0 * shot.height);
    double sum = 0.0;
    size_t all = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x, ++all)
            for (unsigned c = 0; c < 3; ++c) sum += shot.pixels[(size_t(y) * shot.width + x) * shot.channels + c];
    return all ? sum / double(all * 3) : 0.0;
}

TEST(game_editor_program, edit_starts_the_editor_on_an_empty_world_and_quit_ends_the_run)
{
    temp_folder_t work;
    temp_folder_t documents;
    work.write("script.cfg", "tp_wait 5\ntp_then g_info\ntp_wait 2\ntp_then ui !ls\ntp_wait 2\ntp_then quit\ntp_wait 30\n");
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "testplug", "-exec", "game", "-edit", "-lenv",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), headless_game_environment(work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "Item count : 0"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Node count : 0"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[__ui_proc]  editorui_hud "), 1u) << "the HUD window: " << log;
    EXPECT_EQ(count_texts(texts, "[editor]"), 0u) << log;
    EXPECT_EQ(count_texts(texts, "invalid script"), 0u) << log;
}

TEST(game_editor_program, a_map_in_the_native_base_folder_opens_with_edit_and_its_name)
{
    temp_folder_t work;
    temp_folder_t documents;
    // The map of two roads, made by the map tool into the folder the game mounts above its
    // archives; a name of this run's own, removed at the end.
    const std::filesystem::path folder = std::filesystem::path(bin_dir()) / "base" / "map";
    std::filesystem::create_directories(folder);
    const std::string name = "zx_edit_e2e_" + std::to_string(::getpid());
    const std::string map = (folder / (name + ".mbd")).string();
    work.write("two_roads.mapgen", "node a 0 0 0\nnode b 30 0 0\nnode c 60 0 10\nroad a b\nroad b c\n");
    std::string errors;
    ASSERT_EQ(test::run_built_program("mapgen", {work.path() + "/two_roads.mapgen", map}, work.path() + "/mapgen.err",
                                      &errors),
              0)
        << errors;
    work.write("script.cfg", "tp_wait 5\ntp_then g_info\ntp_wait 2\ntp_then quit\ntp_wait 30\n");
    const std::string log_path = work.path() + "/run.log";
    const int status = run_zelvox({"-log", log_path, "-load", "testplug", "-exec", "game", "-edit", name, "-lenv",
                                   "tp_file=" + work.path() + "/script.cfg"},
                                  work.path(), headless_game_environment(work.path(), documents.path()));
    std::filesystem::remove(map);
    std::error_code ignored;
    std::filesystem::remove(folder, ignored);  // only when no other run left a map there
    std::filesystem::remove(folder.parent_path(), ignored);
    EXPECT_EQ(status, 0);
    const std::string log = read_file(log_path);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "Map successfully loaded ...."), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Item count : 2"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Node count : 3"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Error loading map"), 0u) << log;
}

TEST(game_editor_program, the_hud_buttons_are_drawn_over_the_view)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    work.write("script.cfg", "tp_wait 10\ntp_then screenshot\ntp_wait 3\ntp_then quit\ntp_wait 30\n");
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "dinputin", "dsoundout", "testplug", "-exec", "game",
                          "-edit", "-lenv", "r_fullscreen=0", "r_mode=512x384x32x0",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), windowed_game_environment(display.display(), work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    const std::string name = "Sample Hauler/screenshot/trekla_00000.png";
    ASSERT_TRUE(documents.exists(name)) << log;
    const test_png_t shot = test_png_load(documents.path() + "/" + name);
    ASSERT_TRUE(shot.ok) << shot.failure;
    // The buttons along the top against the editing area below them, where the view
    // shows the sky over the black clear; the gaps between two buttons show the view.
    const double buttons = brightness(shot, 8, 730, 1016, 762);
    const double area = brightness(shot, 100, 200, 900, 600);
    const double gap = brightness(shot, 127, 730, 133, 762);
    EXPECT_GT(std::abs(buttons - area), 10.0) << log;
    EXPECT_LT(std::abs(gap - area), 4.0) << log;
}

}  // namespace
}  // namespace zelvo
