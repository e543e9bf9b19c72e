// Pictures of the item, road and editor dialogs as the real backend shows them on a
// private X display: each run by the dialog script of the capture mode on a real item,
// each picture of the dialog window's size and not of one colour.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "game/editor/dialogs/buildings_dialog.h"
#include "game/editor/dialogs/editor_own_dialogs.h"
#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/node_dialog.h"
#include "game/editor/dialogs/prefab_dialogs.h"
#include "game/editor/dialogs/road_edge_dialog.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/dialogs/tests/item_dialog_world.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/management/world_data_units.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/sign_item.h"
#include "platform/dialog/dlg_backend.h"
#include "platform/dialog/dlg_gtk.h"
#include "platform/os/os_window.h"
#include "platform/os/testing/xvfb_display.h"
#include "zxcore/testing/png_read.h"

namespace zelvo {
namespace {

// One X display, the video and a game window for the program: GTK keeps its connection.
class x_session_t : public testing::Environment {
public:
    // GoogleTest runs this once, before the first test. A display or a video that fails to start
    // returns early and leaves game null, which the tests below read as the sign to skip.
    void SetUp() override
    {
        // These settings shape GTK itself, so they must stand before it starts: no accessibility
        // bridge, settings kept in memory instead of the user's store, and one fixed theme so that
        // the pictures do not follow the desktop's.
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("GTK_THEME", "Adwaita", 1);
        display = std::make_unique<xvfb_display_t>();
        if (!display->is_running()) return;
        // The private display's name must be in the environment before the video starts, or the
        // program would open the user's own display or none.
        setenv("DISPLAY", display->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("ZELVOX_OS_FOCUS", "synthetic", 1);
        if (!os_video_init("zelvox")) return;
        game = os_window_create("Editor", 640, 480, 0);
        os_window_show(game);
    }
    void TearDown() override
    {
        if (!game) return;
        // The window goes before the video it was created under. The display is not reset here; it
        // stays in its static pointer until the program ends.
        os_window_destroy(game);
        os_video_shutdown();
    }

    static std::unique_ptr<xvfb_display_t> display;
    static os_window* game;
};

std::unique_ptr<xvfb_display_t> x_session_t::display;
os_window* x_session_t::game = nullptr;
// This runs during static initialisation and only registers the object; SetUp waits for
// RUN_ALL_TESTS. GoogleTest takes ownership of the environment, so nothing here may delete it.
testing::Environment* const session = testing::AddGlobalTestEnvironment(new x_session_t);

// Width and height by template id, shared by both tests: measured_t writes them, and each test
// clears them before its dialogs run and compares them with the pictures afterwards.
std::map<int, std::pair<int, int>> sizes;

// A dialog that notes its window's size as the script confirms it.
template <class D>
class measured_t : public D {
public:
    using D::D;
    // The size is read before the base class stores, while the dialog's window can still be looked
    // up. Without a window no entry is made, and the test then fails on its count of three sizes.
    // GTK gives the size in logical pixels, which equal the picture's pixels at a scale factor of
    // 1.
    void on_store() override
    {
        GtkWidget* window = dlg_gtk_window(this->hwnd);
        if (window) {
            sizes[int(this->get_template_id())] = {gtk_widget_get_allocated_width(window),
                                                   gtk_widget_get_allocated_height(window)};
        }
        D::on_store();
    }
};

using item_dialog_pictures = item_dialog_world;

// The real GTK backend, playing script and picturing each dialog into the folder
// "test-artifacts/<name>" beside the programs, while it lives; both settings go at its end.
class captured_backend_t {
public:
    // With ZX_BIN_DIR at /b/bin and the name "road-dialog-capture", the folder is
    // /b/bin/../test-artifacts/road-dialog-capture and the script lies next to it as
    // road-dialog-capture.txt.
    captured_backend_t(const char* name, const char* script)
    {
        const char* bin = getenv("ZX_BIN_DIR");
        folder = std::string(bin ? bin : ".") + "/../test-artifacts/" + name;
        std::error_code ignored;
        // Pictures of an earlier run are removed, since one left behind could pass for a picture
        // of this run. If the parent folder cannot be made, that shows below when fopen fails.
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
        const std::string path = folder + ".txt";
        FILE* f = fopen(path.c_str(), "w");
        is_ready = f && fputs(script, f) >= 0;
        // Buffered text may fail to reach the disk until fclose, so its result counts too. It
        // stands first in the condition so that the file is closed even when fputs failed.
        if (f) is_ready = fclose(f) == 0 && is_ready;
        // Both variables are set before the backend is installed anew, and the destructor clears
        // them before it does the same, so neither install meets the other's settings.
        setenv("ZELVOX_DIALOG_CAPTURE", folder.c_str(), 1);
        setenv("ZELVOX_DIALOG_SCRIPT", path.c_str(), 1);
        dlg_backend_install(nullptr);
    }
    ~captured_backend_t()
    {
        unsetenv("ZELVOX_DIALOG_CAPTURE");
        unsetenv("ZELVOX_DIALOG_SCRIPT");
        dlg_backend_install(nullptr);
    }

    std::string folder;
    bool is_ready = false;  // the script was written
};

TEST_F(item_dialog_pictures, the_node_quick_prefab_and_buildings_dialogs_are_pictured_at_their_size)
{
    if (!x_session_t::game) GTEST_SKIP() << "no X display: " << x_session_t::display->failure();
    auto* road = add_unit<road_data_u>(&server->roads, "road.main");
    road->road_name = "Main road";
    set_prefabs({{{"day", "night"}, {2, 2}}});
    server->building_models.data = new building_model_t[1];
    server->building_models.count = 1;
    server->building_models[0].model.set(model({"brick", "wood"}));
    server->building_schemes.data = new building_scheme_t[1];
    server->building_schemes.count = 1;
    server->building_schemes[0].name = "town";

    // The node starts at x = 12; the script types 15 into control 1000, and the check after the
    // run looks for that value.
    node_item_u* node = add_node(vec3_t(12, 0, -4));
    auto* prefab = add<prefab_item_u>();
    prefab->nodes[0].set(add_node(vec3_t(0, 0, 0)));
    prefab->nodes[1].set(add_node(vec3_t(0, 0, 20)));
    auto* row = add<buildings_item_u>();
    row->length = 37.5f;
    row->first_building = 0;

    // Built in place because a temporary copied into the optional would run its destructor and
    // unset both variables. The script expects 102, 103 and 110, so the dialogs must run in that
    // order.
    std::optional<captured_backend_t> capture(
        std::in_place, "item-dialog-capture",
        "expect 102\ntype 1000 15\npress enter\nexpect 103\npress enter\nexpect 110\npress enter\n");
    ASSERT_TRUE(capture->is_ready);
    // A copy, because capture.reset() destroys the object that holds the path before the pictures
    // are read.
    const std::string folder = capture->folder;
    sizes.clear();
    measured_t<node_dialog_t> node_dialog(node);
    measured_t<prefab_quick_dialog_t> prefab_dialog(prefab);
    measured_t<buildings_edge_dialog_t> row_dialog(row);
    EXPECT_EQ(run_item_dialog(node_dialog), 1);
    EXPECT_EQ(run_item_dialog(prefab_dialog), 1);
    EXPECT_EQ(run_item_dialog(row_dialog), 1);
    capture.reset();
    EXPECT_EQ(node->position.x, 15.0f) << "the script played the real widgets";

    ASSERT_EQ(sizes.size(), 3u);
    for (const auto& [id, size] : sizes) {
        SCOPED_TRACE(id);
        const test_png_t shot = test_png_load(folder + "/" + std::to_string(id) + "-1.png");
        ASSERT_TRUE(shot.ok) << shot.failure;
        EXPECT_EQ(int(shot.width), size.first);
        EXPECT_EQ(int(shot.height), size.second);
        EXPECT_GT(shot.width, 100u);
        // Compares each byte with the same channel of the first pixel, beginning at the second
        // pixel. With 3 channels, byte 7 is held against byte 1. One difference ends the search.
        bool is_varied = false;
        for (size_t i = shot.channels; i < shot.pixels.size() && !is_varied; ++i)
            is_varied = shot.pixels[i] != shot.pixels[i % shot.channels];
        EXPECT_TRUE(is_varied) << "not of one colour";
    }
}

TEST_F(item_dialog_pictures, the_road_signs_and_settings_dialogs_and_the_colour_chooser_are_pictured)
{
    if (!x_session_t::game) GTEST_SKIP() << "no X display: " << x_session_t::display->failure();
    // The fixture registers neither the road, the sign nor the editor class, and create_instance
    // below needs them in the bank.
    for (auto reg : {&road_item_u::register_class, &sign_item_u::register_class, &edit_ctrl_u::register_class})
        ASSERT_TRUE(reg(bank));
    server->road_looks.data = new road_look_t[1];
    server->road_looks.count = 1;
    server->road_looks[0].name = "two lanes";
    server->road_looks[0].real2 = 1.0f;
    add_unit<city_data_u>(&server->cities, "city.north")->city_name = "North";
    auto* road = add<road_item_u>();
    road->nodes[0].set(add_node(vec3_t(0, 0, 0)));
    road->nodes[1].set(add_node(vec3_t(0, 0, 40)));
    // The sign is not made with add(), which would append it to the world's items; it belongs to
    // the road's own list. It gets its reference and owned mark before the append, as add() does.
    auto* sign = static_cast<sign_item_u*>(sign_item_u::create_instance(system));
    sign->add_ref();
    sign->set_owned(true);
    ASSERT_TRUE(road->signs.append(sign));
    // An editor that is never started: the settings dialog reads its hour and colours.
    auto* editor = static_cast<edit_ctrl_u*>(edit_ctrl_u::create_instance(system));
    ASSERT_NE(editor, nullptr);
    // The editor goes into no list, so the test takes a reference of its own and gives it back
    // with release_link after the last read.
    editor->add_ref();
    editor->day_hour = 7;

    std::optional<captured_backend_t> capture(std::in_place, "road-dialog-capture",
                                              "expect 100\ntype 1000 12\npress enter\nexpect 104\npress enter\n"
                                              "expect 111\nclick 1050\ncolour 0x336699\npress enter\n");
    ASSERT_TRUE(capture->is_ready);
    const std::string folder = capture->folder;
    sizes.clear();
    measured_t<road_edge_dialog_t> road_dialog(road);
    measured_t<signs_dialog_t> signs_dialog(road);
    // The dialog gets its sign as a pointer held in an integer, so this must be set before the
    // dialog runs, and the sign must outlive it.
    signs_dialog.context = reinterpret_cast<uintptr_t>(sign);
    measured_t<editor_settings_dialog_t> settings(editor);
    EXPECT_EQ(run_item_dialog(road_dialog), 1);
    EXPECT_EQ(run_item_dialog(signs_dialog), 1);
    EXPECT_EQ(run_item_dialog(settings), 1);
    capture.reset();
    EXPECT_EQ(road->sides[1].quad_count, 12u) << "the script played the real widgets";
    // The script gives the colour as 0x336699; the editor keeps it with the top byte full, hence
    // 0xFF336699.
    EXPECT_EQ(editor->get_picker_colour(), 0xFF336699u);
    unit_base_t::release_link(editor);

    ASSERT_EQ(sizes.size(), 3u);
    // Added only after the count of three is checked. The key -1 stands for the file colour-1.png,
    // and as the chooser is no measured_t its size is not compared.
    sizes[-1] = {0, 0};  // the colour chooser: any size above the smallest
    for (const auto& [id, size] : sizes) {
        SCOPED_TRACE(id);
        const std::string name = id < 0 ? "colour" : std::to_string(id);
        const test_png_t shot = test_png_load(folder + "/" + name + "-1.png");
        ASSERT_TRUE(shot.ok) << shot.failure;
        if (id >= 0) {
            EXPECT_EQ(int(shot.width), size.first);
            EXPECT_EQ(int(shot.height), size.second);
        }
        EXPECT_GT(shot.width, 100u);
        bool is_varied = false;
        for (size_t i = shot.channels; i < shot.pixels.size() && !is_varied; ++i)
            is_varied = shot.pixels[i] != shot.pixels[i % shot.channels];
        EXPECT_TRUE(is_varied) << "not of one colour";
    }
}

}  // namespace
}  // namespace zelvo
