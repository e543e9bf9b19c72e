// The map editor in the real program: "-edit" starts it, "g_info" counts the empty
// world, "quit" ends the run, a map in the native "base" folder beside the program opens
// with "-edit <name>", and under a private X display the editor's HUD is drawn over the
// view. Keys, pointer moves and clicks from the test plug-in build two roads with the
// mouse and merge their ends. With a dialog script playing the user, the HUD's Save button
// saves a map that a second run opens, the node and item property dialogs store what the
// script typed and chose; under X the real
// dialogs are shown over the editor and pictured.
#include <gtest/gtest.h>


#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/tests/editor_program_steps.h"
#include "host/tests/console_test_util.h"
#include "host/tests/program_runner.h"
#include "platform/os/testing/xvfb_display.h"
#include "zxcore/testing/process_env.h"
#include "zxcore/testing/png_read.h"

namespace zelvo {
namespace {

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
    // The map of two roads, made by the map tool (from the sample world's road definitions)
    // into the folder the game mounts above its archives; a name of this run's own, removed
    // at the end.
    native_maps_t map("zx_edit_e2e");
    std::filesystem::create_directories(std::filesystem::path(map.path()).parent_path());
    work.write("two_roads.mapgen", "node a 0 0 0\nnode b 30 0 0\nnode c 60 0 10\nroad a b\nroad b c\n");
    std::string errors;
    ASSERT_EQ(test::run_built_program("mapgen",
                                      {work.path() + "/two_roads.mapgen", map.path(),
                                       "/def/world=" + source_path("data/base/def/world")},
                                      work.path() + "/mapgen.err", &errors),
              0)
        << errors;
    work.write("script.cfg", "tp_wait 5\ntp_then g_info\ntp_wait 2\ntp_then quit\ntp_wait 30\n");
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "testplug", "-exec", "game", "-edit", map.name(), "-lenv",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), headless_game_environment(work.path(), documents.path())),
              0);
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
    const test_png_t shot = first_screenshot(documents.path());
    ASSERT_TRUE(shot.ok) << shot.failure << log;
    // The buttons along the top against the editing area below them, where the view
    // shows the sky over the black clear; the gaps between two buttons show the view.
    const double buttons = brightness(shot, 8, 730, 1016, 762);
    const double area = brightness(shot, 100, 200, 900, 600);
    const double gap = brightness(shot, 127, 730, 133, 762);
    EXPECT_GT(std::abs(buttons - area), 10.0) << log;
    EXPECT_LT(std::abs(gap - area), 4.0) << log;
}

// Three clicks with the New Item tool lay two roads; "g_info" counts them. Then the Move
// Item tool drags the last node onto the first, where the drop merges them, and "g_info"
// counts again; last the lines given.
std::string road_script(const std::string& last_lines)
{
    std::string script = "tp_wait 5\ntp_key " + std::to_string(KEY_E) + "\ntp_wait 2\n";
    script += click_at("-0.4", "0") + click_at("0", "0.2") + click_at("0.4", "0");
    script += "tp_then g_info\ntp_wait 2\ntp_key " + std::to_string(KEY_M) + "\ntp_wait 2\n";
    // The pointer leaves the last node and comes back, so that the node is under it.
    script += "tp_pointer 0.3 0\ntp_wait 2\ntp_pointer 0.4 0\ntp_wait 2\ntp_button_down 0\ntp_wait 2\n";
    script += "tp_pointer 0 -0.2\ntp_wait 2\ntp_pointer -0.4 0\ntp_wait 2\ntp_button_up 0\ntp_wait 2\n";
    script += "tp_then g_info\ntp_wait 2\n" + last_lines + "tp_then quit\ntp_wait 30\n";
    return script;
}

void expect_roads_laid_and_merged(const std::string& log)
{
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "Item count : 2"), 2u) << log;
    EXPECT_EQ(count_texts(texts, "Node count : 3"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Node count : 2"), 1u) << "the dropped node merged: " << log;
    EXPECT_EQ(count_texts(texts, "ui_pins buffer overflow"), 0u) << log;
}

TEST(game_editor_program, clicks_lay_two_roads_and_a_drag_merges_their_ends)
{
    temp_folder_t work;
    temp_folder_t documents;
    work.write("script.cfg", road_script(""));
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "testgfx", "testplug", "-exec", "game", "-edit", "-lenv",
                          "r_driver=testgfx", "r_device=testdev", "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), headless_game_environment(work.path(), documents.path())),
              0);
    expect_roads_laid_and_merged(read_file(log_path));
}

TEST(game_editor_program, the_roads_and_their_node_icons_are_drawn_under_the_hud)
{
    xvfb_display_t display;
    if (!display.is_running()) GTEST_SKIP() << "no X server: " << display.failure();
    temp_folder_t work;
    temp_folder_t documents;
    work.write("script.cfg", road_script("tp_then screenshot\ntp_wait 3\n"));
    const std::string log_path = work.path() + "/run.log";
    EXPECT_EQ(run_zelvox({"-log", log_path, "-load", "gl", "dinputin", "dsoundout", "testplug", "-exec", "game",
                          "-edit", "-lenv", "r_fullscreen=0", "r_mode=512x384x32x0",
                          "tp_file=" + work.path() + "/script.cfg"},
                         work.path(), windowed_game_environment(display.display(), work.path(), documents.path())),
              0);
    const std::string log = read_file(log_path);
    expect_roads_laid_and_merged(log);
    const test_png_t shot = first_screenshot(documents.path());
    ASSERT_TRUE(shot.ok) << shot.failure << log;
    // In reference units: the merged node at the first click (-0.4, 0) carries the hovered
    // node's white icon, the second click (0, 0.2) the icon of a node that begins a road,
    // and the first road between them is drawn over the view, whose empty part shows the
    // sky; the clear below is black.
    const double merged_node = brightness(shot, 302, 379, 312, 389);
    const double second_node = brightness(shot, 507, 456, 517, 466);
    const double road = brightness(shot, 395, 410, 425, 435);
    const double empty = brightness(shot, 700, 100, 900, 200);
    EXPECT_GT(road, 5.0) << "not the black clear: " << log;
    EXPECT_GT(std::abs(road - empty), 30.0) << log;
    EXPECT_GT(merged_node, road + 60.0) << log;
    EXPECT_GT(second_node, road + 20.0) << log;
}

// The keys "n" (Node Properties), "2" (place prefabs), "3" (buildings) and "6" (service
// points).
constexpr int KEY_N = 49;
constexpr int KEY_2 = 3;
constexpr int KEY_3 = 4;
constexpr int KEY_6 = 7;

// Three clicks with the New Item tool lay two roads, and the HUD's Save button saves them.
std::string two_roads_saved()
{
    std::string script = "tp_wait 5\n" + key(KEY_E);
    script += click_at("-0.4", "0") + click_at("0", "0.2") + click_at("0.4", "0");
    script += "tp_then g_info\ntp_wait 2\n" + click_at(SAVE_X, BUTTON_Y);
    return script + "tp_wait 5\ntp_then quit\ntp_wait 30\n";
}

void expect_saved_once(const std::string& log, const native_maps_t& map)
{
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "Item count : 2"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[dlg] save file chooser in \"" + bin_dir() + "/base/map\""), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[dlg] file chooser answered \"" + map.file() + "\""), 1u) << log;
    EXPECT_EQ(count_texts(texts, "[dlg] dialog script"), 0u) << "no script errors: " << log;
    EXPECT_EQ(count_texts(texts, "Save Failed"), 0u) << log;
    EXPECT_TRUE(std::filesystem::exists(map.path())) << log;
}

TEST(game_editor_program, the_save_button_saves_through_the_chooser_and_a_second_run_opens_the_map)
{
    native_maps_t map("zx_edit_saved");
    {
        temp_folder_t work;
        expect_saved_once(run_scripted_editor(work, two_roads_saved(), "file " + map.file() + "\n"), map);
    }
    temp_folder_t work;
    const std::string log =
        run_scripted_editor(work, "tp_wait 5\ntp_then g_info\ntp_wait 2\ntp_then quit\ntp_wait 30\n", "",
                            {map.name()});
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "Map successfully loaded ...."), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Item count : 2"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Node count : 3"), 1u) << log;
    EXPECT_EQ(count_texts(texts, "Error loading map"), 0u) << log;
}

TEST(game_editor_program, the_real_save_chooser_is_pictured_and_plays_the_script)
{
    native_maps_t map("zx_edit_chooser");
    temp_folder_t work;
    const std::string log = run_captured_editor(work, two_roads_saved(), "file " + map.file() + "\n");
    if (log.empty()) GTEST_SKIP() << "no X server";
    expect_saved_once(log, map);
    expect_window_picture(work, log, "file");
}

// A road laid; its end node's height typed into the node dialog and the dialog opened again;
// a service point placed, made a truck stop and opened again.
TEST(game_editor_program, the_property_dialogs_store_what_the_user_typed_and_chose)
{
    std::string events = "tp_wait 5\n" + key(KEY_E) + click_at("-0.4", "0") + click_at("0", "0.2");
    events += key(KEY_N) + click_on("0", "0.2") + click_on("0", "0.2");
    events += key(KEY_6) + key(KEY_E) + click_at("0.4", "-0.4");
    events += key(KEY_P) + click_on("0.4", "-0.4") + click_on("0.4", "-0.4");
    // The HUD's Quit button on a changed map asks the save question; "no" ends the run.
    events += "tp_then g_info\ntp_wait 2\n" + quit_button_click() + "tp_wait 30\ntp_then quit\ntp_wait 30\n";
    const std::string dialogs = "expect 102\ntype 1001 2.5\nclick 1\nexpect 102\npress escape\n"
                                "expect 109\nchoose 1020 2\nclick 1\nexpect 109\npress escape\nanswer no\n";
    temp_folder_t work;
    const std::string log = run_scripted_editor(work, events, dialogs);
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "[dlg] dialog script"), 0u) << "no script errors: " << log;
    EXPECT_EQ(count_texts(texts, "Item count : 2"), 1u) << "the road and the service point: " << log;

    const std::string height = "1001 edit \"2.50000\"";
    EXPECT_EQ(count_texts(shown_at_opening(texts, 102, 1), height), 0u) << log;
    EXPECT_EQ(count_texts(shown_at_opening(texts, 102, 2), height), 1u) << "the stored height shown: " << log;
    EXPECT_EQ(count_texts(texts, "[dlg] dialog 102 \"Node Properties\" ended with 1"), 1u) << log;

    const std::string truck_stop = "selection 2 \"Truck Stop\"";
    EXPECT_EQ(count_texts(shown_at_opening(texts, 109, 1), truck_stop), 0u) << log;
    EXPECT_EQ(count_texts(shown_at_opening(texts, 109, 2), truck_stop), 1u) << "the stored kind shown: " << log;
    EXPECT_EQ(count_texts(texts, "[dlg] dialog 109 \"Misc Item Properties\" ended with 1"), 1u) << log;
    EXPECT_EQ(count_save_questions(texts), 1u) << "the Quit button asks the save question: " << log;
    EXPECT_EQ(count_texts(texts, "[dlg] message box answered no"), 1u) << log;
}

// The node, quick prefab and buildings dialogs shown over the editor, each pictured.
TEST(game_editor_program, the_real_property_dialogs_are_pictured_over_the_editor)
{
    std::string events = "tp_wait 10\n" + key(KEY_E) + click_at("-0.4", "0") + click_at("0", "0.2");
    events += key(KEY_2) + key(KEY_E) + click_at("-0.4", "-0.4");
    events += key(KEY_3) + key(KEY_E) + click_at("0.2", "-0.5") + click_at("0.5", "-0.5");
    events += key(KEY_N) + click_on("0", "0.2") + key(KEY_P) + click_on("-0.4", "-0.4") + click_on("0.2", "-0.5");
    events += "tp_then quit\ntp_wait 30\n";
    temp_folder_t work;
    const std::string log = run_captured_editor(
        work, events, "expect 102\npress escape\nexpect 103\npress escape\nexpect 110\npress escape\n");
    if (log.empty()) GTEST_SKIP() << "no X server";
    const std::vector<std::string> texts = log_texts(log);
    EXPECT_EQ(count_texts(texts, "[dlg] dialog script"), 0u) << "no script errors: " << log;
    for (const char* id : {"102", "103", "110"}) expect_window_picture(work, log, id);
}

}  // namespace
}  // namespace zelvo
