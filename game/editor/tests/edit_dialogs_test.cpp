// The editor's own dialogs run by script on a started editor over the sample world:
// "Select Stamp", "Find" and "Editor Settings", with the colour chooser's calls noted.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/editor/dialogs/editor_prompts.h"
#include "game/editor/edit_cameras.h"
#include "game/editor/tests/edit_world.h"
#include "game/management/resource_server_unit.h"
#include "game/render/packets/global_packets.h"
#include "game/world/environment/environment.h"
#include "game/world/items/item_factory.h"
#include "game/world/points/city_item.h"
#include "platform/dialog/dlg_script.h"
#include "platform/dialog/dlg_window.h"

namespace zelvo {
namespace {

// Plays the script and notes each chooser's initial colour and each dialog as it opened.
class noting_backend_t : public dlg_script_backend_t {
public:
    using dlg_script_backend_t::dlg_script_backend_t;
    // The colour is noted before the base class plays its answer, so a picker that the script
    // cancels is counted too; the colour test expects two entries after two cancelled pickers.
    bool choose_colour(uint32_t initial, uint32_t* chosen) override
    {
        pickers.push_back(initial);
        return dlg_script_backend_t::choose_colour(initial, chosen);
    }
    // The controls are read before the base class runs the script, so the members keep the dialog
    // as it opened, not as the script left it. What the script changed has to be checked on the
    // editor or the environment instead.
    void run_dialog(dlg_window_t* window) override
    {
        const int id = dlg_window_template_id(window);
        // Control ids repeat between dialogs: 1020 is the city list in template 108 and the hour
        // list in 111. The maps are keyed by control alone, so they describe one dialog, the last
        // that ran.
        for (int control : {1020, 1022, 1070, 1071}) {
            const int n = dlg_entry_count(window, control);
            std::vector<std::string> texts;
            for (int i = 0; i < n; ++i) texts.push_back(dlg_entry_text(window, control, i));
            entries[control] = texts;
            // A datum that dlg_entry_data did not write would show up as 0xDEAD and could not pass
            // for entry 0.
            uint32_t data = 0xDEAD;
            const int selection = dlg_selection(window, control);
            if (selection >= 0) dlg_entry_data(window, control, selection, &data);
            // The datum goes in as unsigned, so 0xFFFFFFFF becomes 4294967295 and stays distinct
            // from -1, which means that nothing is selected.
            selected[control] = selection >= 0 ? int64_t(data) : -1;
        }
        // Template 108 has a control 1000 as well, where the item number is typed, so the text
        // counts as a fog density in template 111 alone.
        fog_text = dlg_has_control(window, 1000) && id == 111 ? dlg_text(window, 1000) : "";
        show_map = id == 111 && dlg_is_checked(window, 1130);
        dlg_script_backend_t::run_dialog(window);
    }

    std::vector<uint32_t> pickers;
    std::map<int, std::vector<std::string>> entries;
    std::map<int, int64_t> selected;
    std::string fog_text;
    bool show_map = false;
};

// The tests start the editor, put known values into it, play scripts over the calls that open a
// dialog and then compare two things: noted, for what the dialog showed, and the editor's own
// state, for what the script's actions did.
class edit_dialogs : public edit_world {
protected:
    // Plays the script over the call; the recording backend is installed again after.
    template <class F>
    void play(const std::string& script, F call)
    {
        std::vector<dlg_script_line_t> lines;
        std::string why;
        // A script that does not parse ends play before a backend is swapped. The assertion leaves
        // by a plain return, which is why play must return void.
        ASSERT_TRUE(dlg_script_parse(script.c_str(), &lines, &why)) << why;
        // Assigning here destroys the backend of the previous play. That one is no longer
        // installed, because each play puts dialogs back once its call returns.
        noted = std::make_unique<noting_backend_t>(std::move(lines), "test");
        dlg_backend_install(noted.get());
        call();
        dlg_backend_install(&dialogs);
        EXPECT_EQ(noted->error_count(), 0);
        // A line left over means that the dialog ended, or a picker never opened, before the
        // script reached that line, so this catches an action that was silently skipped.
        EXPECT_EQ(noted->lines_left(), 0u);
    }
    // Items are appended straight to the editor's list, so the order of the calls decides the
    // numbers that the find test types: the road is 0 and the city 1. The reference is taken and
    // the item marked owned before the list gets it.
    kdop_item_u* add_item(uint32_t type)
    {
        kdop_item_u* item = item_create(type);
        if (!item) return nullptr;
        item->add_ref();
        item->set_owned(true);
        editor->items.append(item);
        return item;
    }
    node_item_u* add_node(const vec3_t& position)
    {
        unit_ref_t<node_item_u> made;
        editor->find_or_create_node(&made, position);
        return made.get();
    }
    const resource_server_u* server() const { return dynamic_cast<const resource_server_u*>(editor->resource_server); }

    std::unique_ptr<noting_backend_t> noted;
};

TEST_F(edit_dialogs, select_stamp_shows_the_pair_and_writes_each_choice_at_once)
{
    ASSERT_NE(start_editor(), nullptr);
    ASSERT_NE(server(), nullptr);
    // The sample world's two stamps.
    ASSERT_EQ(server()->stamps.count, 2);
    ASSERT_GE(server()->terrain_materials.count, 1);
    editor->stamp_choice[0] = 1;
    editor->stamp_choice[1] = 7;  // no such material: nothing selected, nothing written
    play("expect 107\nchoose 1070 0\nchoose 1071 0\npress escape\n", [&] { editor->open_stamp_dialog(); });
    EXPECT_EQ(noted->selected[1070], 1);
    EXPECT_EQ(noted->selected[1071], -1);
    EXPECT_EQ(noted->entries[1070], (std::vector<std::string>{"patch", "strip"}));
    EXPECT_EQ(noted->entries[1071].size(), size_t(server()->terrain_materials.count));
    EXPECT_EQ(editor->stamp_choice[0], 0u) << "written at once, though the dialog was cancelled";
    EXPECT_EQ(editor->stamp_choice[1], 0u);
}

TEST_F(edit_dialogs, find_moves_the_camera_to_a_city_an_item_or_a_node_within_the_counts)
{
    ASSERT_NE(start_editor(), nullptr);
    ASSERT_NE(server(), nullptr);
    ASSERT_GT(server()->cities.count, 0u);
    ASSERT_NE(add_item(ITEM_TYPE_ROAD), nullptr);
    auto* city = static_cast<city_item_u*>(add_item(ITEM_TYPE_CITY));
    ASSERT_NE(city, nullptr);
    add_node(vec3_t(1, 0, 2));
    add_node(vec3_t(30, 0, 40));
    add_node(vec3_t(5, 0, 6));
    add_node(vec3_t(70, 0, 80));
    // The city's node is the fifth made, so the valid node numbers are 0 to 4, and the case past
    // the counts types 5 for the nodes and 2 for the two items.
    city->node.set(add_node(vec3_t(-50, 0, 60)));
    city->city.set(static_cast<unit_t*>(server()->cities.data[0]));
    edit_camera_u* camera = editor->get_camera();
    ASSERT_NE(camera, nullptr);

    struct case_t {
        const char* name;
        const char* actions;
        float x, z;
    };
    const case_t cases[] = {
        {"the node only", "type 1001 3\npress enter\n", 70, 80},
        {"the item, then the node", "type 1000 1\ntype 1001 1\npress enter\n", 30, 40},
        {"the item", "type 1000 1\npress enter\n", -50, 60},
        {"past the counts", "type 1000 2\ntype 1001 5\npress enter\n", 0, 0},
        {"negative", "type 1000 -1\ntype 1001 -2\npress enter\n", 0, 0},
        {"cancelled", "type 1001 3\npress escape\n", 0, 0},
        {"a city at once", "choose 1020 0\npress escape\n", -50, 60},
        {"no city", "choose 1020 -1\npress escape\n", 0, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the origin for each case: no target lies there, so an expected 0, 0 means that
        // the camera did not move.
        camera->set_position(vec3_t(0, 0, 0));
        play(std::string("expect 108\n") + c.actions, [&] { editor->open_find_dialog(); });
        EXPECT_FLOAT_EQ(camera->placement.position.x, c.x);
        EXPECT_FLOAT_EQ(camera->placement.position.z, c.z);
    }
    EXPECT_EQ(noted->entries[1020].back(), " Select City");
    EXPECT_EQ(noted->entries[1020].size(), size_t(server()->cities.count) + 1);
    EXPECT_EQ(noted->selected[1020], int64_t(0xFFFFFFFFu)) << "selected at start";
}

TEST_F(edit_dialogs, settings_show_the_hour_and_the_sky_and_act_at_once)
{
    ASSERT_NE(start_editor(), nullptr);
    environment_u* env = editor->environment;
    ASSERT_NE(env, nullptr);
    editor->day_hour = 9;
    env->set_sky_type(2);
    editor->show_minimap = true;
    play("expect 111\nchoose 1020 14\nchoose 1022 5\npress escape\n", [&] { editor->open_settings_dialog(); });
    ASSERT_EQ(noted->entries[1020].size(), 24u);
    EXPECT_EQ(noted->entries[1020][0], "00");
    EXPECT_EQ(noted->entries[1020][23], "23");
    EXPECT_EQ(noted->selected[1020], 9);
    EXPECT_EQ(noted->entries[1022], (std::vector<std::string>{"clean", "cloudy", "bad", "sunset_clean1",
                                                               "sunset_clean2", "sunset_bad", "dawn", "night"}));
    EXPECT_EQ(noted->selected[1022], 2);
    char fog[32];
    snprintf(fog, sizeof fog, "%#.5f", double(env->get_fog_density_of(2)));
    EXPECT_EQ(noted->fog_text, fog);
    EXPECT_TRUE(noted->show_map);
    EXPECT_EQ(editor->day_hour, 14u);
    EXPECT_EQ(env->get_day_minutes(), 840u) << "the hour applied";
    EXPECT_EQ(env->get_sky_type(), 5u);
    EXPECT_TRUE(editor->show_minimap) << "cancelled: the map setting waits for Close";
}

TEST_F(edit_dialogs, each_colour_button_opens_one_picker_on_its_own_colour_and_changes_only_it)
{
    ASSERT_NE(start_editor(), nullptr);
    environment_u* env = editor->environment;
    ASSERT_NE(env, nullptr);
    editor->day_hour = 10;
    editor->apply_day_time();
    editor->set_picker_colour(0x80123456u);
    editor->set_hour_diffuse(10, 0x00202020u);
    editor->set_hour_ambient(10, 0x00303030u);
    editor->set_hour_ambient(11, 0x00404040u);
    env->set_fog_colour(env->get_sky_type(), 0x00505050u);
    // Read back and not taken as 0x00505050, so the cases hold in whatever form the environment
    // returns a colour it was given.
    const uint32_t fog = env->get_fog_colour(env->get_sky_type());

    // The initial colour has 24 bits: the preset 0x80123456 opens the picker as 0x123456. The
    // other four are the values expected after the choice of 0xABCDEF, and in each row one of them
    // differs from its preset.
    struct case_t {
        int button;
        uint32_t initial;
        uint32_t picker, diffuse, ambient, fog;
    };
    const case_t cases[] = {
        {1050, 0x123456u, 0xFFABCDEFu, 0x00202020u, 0x00303030u, fog},
        {1053, 0x202020u, 0x80123456u, 0xFFABCDEFu, 0x00303030u, fog},
        {1054, 0x303030u, 0x80123456u, 0x00202020u, 0xFFABCDEFu, fog},
        {1055, fog & 0xFFFFFFu, 0x80123456u, 0x00202020u, 0x00303030u, 0x00ABCDEFu},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.button);
        editor->set_picker_colour(0x80123456u);
        editor->set_hour_diffuse(10, 0x00202020u);
        editor->set_hour_ambient(10, 0x00303030u);
        env->set_fog_colour(env->get_sky_type(), fog);
        play("expect 111\nclick " + std::to_string(c.button) + "\ncolour 0xABCDEF\npress escape\n",
             [&] { editor->open_settings_dialog(); });
        EXPECT_EQ(noted->pickers, std::vector<uint32_t>{c.initial});
        EXPECT_EQ(editor->get_picker_colour(), c.picker);
        // The top byte is masked off the expected value, so 0xFFABCDEF in the table is compared as
        // 0x00ABCDEF; the picker colour is compared with its top byte.
        EXPECT_EQ(editor->get_hour_diffuse(10), c.diffuse & 0x00FFFFFFu);
        EXPECT_EQ(editor->get_hour_ambient(10), c.ambient & 0x00FFFFFFu);
        EXPECT_EQ(editor->get_hour_ambient(11), 0x00404040u) << "another hour stays";
        EXPECT_EQ(env->get_fog_colour(env->get_sky_type()), c.fog);
    }
    play("expect 111\nclick 1054\ncolour cancel\nclick 1050\ncolour cancel\npress escape\n",
         [&] { editor->open_settings_dialog(); });
    EXPECT_EQ(noted->pickers.size(), 2u);
    EXPECT_EQ(editor->get_hour_ambient(10), 0x00303030u) << "a cancelled picker changes nothing";
    EXPECT_EQ(editor->get_picker_colour(), 0x80123456u);
}

TEST_F(edit_dialogs, close_stores_the_map_setting_and_the_fog_density_and_switches_the_fog_off)
{
    ASSERT_NE(start_editor(), nullptr);
    environment_u* env = editor->environment;
    ASSERT_NE(env, nullptr);
    env->set_sky_type(1);
    editor->show_minimap = false;
    env->set_fog_enabled(true);
    // The density is typed after sky 3 is chosen, so it has to land on sky 3 and not on sky 1,
    // which was set before opening.
    play("expect 111\nclick 1130\nchoose 1022 3\ntype 1000 0.025\npress enter\n",
         [&] { editor->open_settings_dialog(); });
    EXPECT_TRUE(editor->show_minimap);
    EXPECT_FLOAT_EQ(env->get_fog_density_of(3), 0.025f);
    ASSERT_NE(pp_global_fog.get(), nullptr);
    EXPECT_EQ(pp_global_fog.get()->fog_data.w, 0.0f) << "the fog is off";
    EXPECT_EQ(pp_global_fog.get()->fog_data.x, 0.0f);
}

TEST_F(edit_dialogs, reloading_the_sun_file_takes_back_a_changed_colour)
{
    ASSERT_NE(start_editor(), nullptr);
    editor->day_hour = 12;
    const uint32_t diffuse = editor->get_hour_diffuse(12);
    // Flipping one bit in each colour channel gives a value that differs from the file's, whatever
    // the file holds.
    editor->set_hour_diffuse(12, diffuse ^ 0x00101010u);
    play("expect 111\nclick 1051\npress escape\n", [&] { editor->open_settings_dialog(); });
    EXPECT_EQ(editor->get_hour_diffuse(12), diffuse);
}

}  // namespace
}  // namespace zelvo
