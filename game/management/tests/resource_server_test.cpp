// The world resource server: the order of its construction, what it reads from the world
// definition files and the unit directories, the faults of its counts, and what its
// destruction leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_vars.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "world_resources_world.h"
#include "zxcore/files/ufs.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

// A road material holds two paths split by a bar, the first for first_road_materials and the
// second for second_road_materials. The spaces around some paths are there on purpose: the names
// read back must come without them.
const char ROAD_DEF[] =
    "def roads {\n"
    " material_count: \"2\"\n"
    " material0: \" /material/road/a.mat | /material/road/b.mat\"\n"
    " material1: \"/material/road/c.mat|/material/road/d.mat\"\n"
    " sidewalk_material_count: \"1\"\n"
    " sidewalk0: \"/material/road/walk.mat\"\n"
    " acc_material0: \"/material/road/acc.mat\"\n"
    " road_look_count: \"1\"\n"
    " road_look_data0: \"1.5;2.5;0;0;TRUE;0;1;false;2;true;city road\"\n"
    " decal_count: \"1\"\n"
    " decal0: \"1;2;3;4; /material/road/line.mat\"\n"
    "}\n";

// Two profiles are announced but only the first is written, so the second has to read as empty.
// Three heights are given for a longer row, and the last one, 3, fills the rest up to entry 63.
const char TERRAIN_DEF[] =
    "def terrains {\n"
    " material_count: \"1\"\n"
    " material0: \"/material/terrain/grass.mat\"\n"
    " profile_count: \"2\"\n"
    " profile_name0: \"hill\"\n"
    " profile_height0: \"1;2;3\"\n"
    "}\n";

// \"stop\" becomes the material /material/decal/stop.mat, and \"2-4\" gives the size, with 4 at
// index 1. In random_signs the dash separates entries and doesn't mean a range: \"0-0\" reads as
// two entries.
const char SIGN_DEF[] =
    "def signs {\n"
    " sign_count: \"1\"\n"
    " sign0: \"3|true|false|stop|2-4|1-2|\"\n"
    " random_signs: \"0-0\"\n"
    "}\n";

// A tie without an item gives the text \"(null)\", so a failed load shows up as a readable
// mismatch and not as a null pointer followed.
std::string name_of(const material_tie_t& tie)
{
    const c_item_t* item = tie.get_item();
    return item ? item->get_name() : "(null)";
}

std::vector<std::string> messages_of(const capture_log_t& log)
{
    std::vector<std::string> texts;
    for (const auto& entry : log.entries) texts.push_back(entry.text);
    return texts;
}

class resource_server : public world_resources_world {
protected:
    // All the reading happens while the instance is created, so a test must write its files and
    // set g_lang before this call. The reference and the owned mark are what release gives back.
    resource_server_u* create()
    {
        unit_base_t* unit = resource_server_u::create_instance(system);
        unit->add_ref();
        unit->set_owned(true);
        return static_cast<resource_server_u*>(unit);
    }
    // release_owned destroys the server, and the garbage collection then deletes it. The pointer
    // must not be used after this.
    void release(resource_server_u* server)
    {
        unit_base_t::release_owned(server);
        unit_system_t::clean_garbage();
    }
    // Every material a test names, and the not-found stand-in.
    void write_materials()
    {
        for (const char* name : {"system/notfound/notfound.mat", "material/road/a.mat", "material/road/b.mat",
                                 "material/road/c.mat", "material/road/d.mat", "material/road/walk.mat",
                                 "material/road/acc.mat", "material/road/line.mat", "material/terrain/grass.mat",
                                 "material/decal/stop.mat"})
            write(name, "material : \"unlit\" {\n}\n");
    }
    void write_world(bool with_prefabs = true)
    {
        write_materials();
        write("def/world/road.def", ROAD_DEF);
        write("def/world/terrain.def", TERRAIN_DEF);
        write("def/world/sign.def", SIGN_DEF);
        // The count promises one railing but no path is given; the entry is still made, with a
        // null model.
        write("def/world/railing.def", "def railings { model_count: \"1\" }\n");
        // Scheme 0 names the models 0 and 1 while only one exists. Index 0 is kept and index 1 is
        // reported and left out, so the scheme ends with one model.
        write("def/world/building.def",
              "def buildings { model_count: \"1\" scheme_count: \"1\" scheme0: \"s:0-1\" }\n");
        write("def/world/model.def", "def models { model_count: \"2\" }\n");
        if (with_prefabs) write("def/world/prefab.def", "def prefabs { prefab_count: \"2\" prefab0: \"\" }\n");
        write("def/world/tr_light.def", "def tr_lights { tr_light_count: \"1\" tr_light0: \"cross|true|\" }\n");
        write("def/world/vegetation.def", "def vegetation { model_count: \"1\" scheme_count: \"1\" }\n");
        write("def/world/stamp.def",
              "def stamps { stamp_count: \"2\" stamp0: \"hill;/def/world/hill.stamp\" stamp1: \"gone;/no.stamp\" }\n");
        // The first two bytes are width and height, and one byte per cell follows: 2 by 1 cells
        // holding 5 and 6. The length is given so that the text is taken as raw bytes.
        write("def/world/hill.stamp", std::string("\x02\x01\x05\x06", 4));
        write("def/world/mover.def", "def movers { mover_count: \"1\" mover0: \"m.pmd|-|crane\" }\n");
    }
};

TEST_F(resource_server, construction_logs_its_steps_in_order)
{
    resource_server_u* server = create();
    std::vector<std::string> steps;
    // Without any files the log also holds messages about what could not be read; only those that
    // begin with \"Loading \" are steps.
    for (const std::string& text : messages_of(log))
        if (text.rfind("Loading ", 0) == 0) steps.push_back(text);
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "Loading resource server data ....", "Loading road data ....", "Loading terrain data ....",
                         "Loading railing data ....", "Loading building data ....", "Loading model data ....",
                         "Loading prefab data ....", "Loading sign data ....", "Loading traffic light data ....",
                         "Loading city data ....", "Loading vegetation data ....", "Loading particles data ....",
                         "Loading hinges data ....", "Loading stamp data ....", "Loading movers data ...."}));
    EXPECT_EQ(server->road_looks.count, 0);
    EXPECT_EQ(server->road_looks.data, nullptr) << "no road file";
    EXPECT_EQ(server->get_lamp_flare_entry(), nullptr) << "no lamp unit";
    release(server);
}

TEST_F(resource_server, reads_every_kind_of_record)
{
    write_world();
    resource_server_u* server = create();

    // Counts that guard an index are asserted, so a short list ends the test before an entry past
    // its end is read.
    ASSERT_EQ(server->first_road_materials.count, 2);
    EXPECT_EQ(name_of(server->first_road_materials[0]), "/material/road/a.mat");
    EXPECT_EQ(name_of(server->second_road_materials[0]), "/material/road/b.mat");
    EXPECT_EQ(name_of(server->second_road_materials[1]), "/material/road/d.mat");
    for (const material_slots_t* slots : {&server->first_road_materials, &server->second_road_materials,
                                          &server->sidewalk_materials, &server->terrain_materials})
        EXPECT_EQ(name_of((*slots)[-1]), "/system/notfound/notfound.mat");
    EXPECT_EQ(name_of(server->sidewalk_materials[0]), "/material/road/walk.mat");
    EXPECT_EQ(name_of(server->acc_material), "/material/road/acc.mat");
    EXPECT_EQ(name_of(server->terrain_materials[0]), "/material/terrain/grass.mat");

    ASSERT_EQ(server->road_looks.count, 1);
    EXPECT_STREQ(server->road_looks[0].name.c_str(), "city road");
    EXPECT_EQ(server->road_looks[0].lanes, 2);
    ASSERT_EQ(server->road_decals.count, 1);
    EXPECT_EQ(name_of(server->road_decals[0].material), "/material/road/line.mat");

    ASSERT_EQ(server->terrain_profiles.count, 2);
    EXPECT_STREQ(server->terrain_profiles[0].name.c_str(), "hill");
    EXPECT_EQ(server->terrain_profiles[0].heights[63], 3.0f);
    EXPECT_EQ(server->terrain_profiles[1].heights[0], 0.0f) << "a missing entry reads empty";

    ASSERT_EQ(server->signs.count, 1);
    EXPECT_EQ(name_of(server->signs[0].decal), "/material/decal/stop.mat");
    EXPECT_EQ(server->signs[0].size[1], 4.0f);
    ASSERT_EQ(server->random_signs.count, 2u);

    EXPECT_EQ(server->railings.count, 1);
    EXPECT_EQ(server->railings[0].model.get(), nullptr) << "a missing path gives a null tie";
    ASSERT_EQ(server->building_schemes.count, 1);
    EXPECT_EQ(server->building_schemes[0].models.count, 1u);
    EXPECT_TRUE(log.contains("wrong building index (scheme0) points to invalid building model"));
    EXPECT_EQ(server->models.count, 2);
    EXPECT_EQ(server->prefabs.count, 2);
    EXPECT_EQ(server->tr_lights.count, 1);
    EXPECT_STREQ(server->tr_lights[0].name.c_str(), "cross");
    EXPECT_EQ(server->vegetation_models.count, 1);
    EXPECT_EQ(server->vegetation_schemes.count, 1);
    ASSERT_EQ(server->movers.count, 1);
    EXPECT_STREQ(server->movers[0].text.c_str(), "crane");

    ASSERT_EQ(server->stamps.count, 2);
    EXPECT_EQ(server->stamps[0].width, 2u);
    EXPECT_EQ(server->stamps[0].height, 1u);
    ASSERT_NE(server->stamps[0].cells, nullptr);
    EXPECT_EQ(server->stamps[0].cells[0], 5u);
    EXPECT_EQ(server->stamps[0].cells[1], 6u);
    // A stamp whose file is missing keeps its place with no cells, so the indexes of the other
    // stamps don't move.
    EXPECT_EQ(server->stamps[1].width, 0u) << "a missing stamp file";
    EXPECT_EQ(server->stamps[1].cells, nullptr);
    release(server);
}

TEST_F(resource_server, a_missing_file_or_object_leaves_only_its_kind_empty)
{
    write_world(false);
    // The file is there but holds an object of another name, which must end the same way as a
    // missing file: count 0 and no array.
    write("def/world/model.def", "def other { model_count: \"2\" }\n");
    write("def/world/railing.def", "def railings { model_count: \"2\" }\n");
    resource_server_u* server = create();
    EXPECT_EQ(server->prefabs.count, 0);
    EXPECT_EQ(server->prefabs.data, nullptr);
    EXPECT_EQ(server->models.count, 0);
    EXPECT_EQ(server->models.data, nullptr);
    EXPECT_EQ(server->railings.count, 2);
    EXPECT_EQ(server->road_looks.count, 1);
    EXPECT_EQ(server->movers.count, 1);
    release(server);
}

TEST_F(resource_server, a_count_below_zero_reads_zero_and_one_beyond_memory_is_refused)
{
    // A negative count is taken as 0 and nothing is allocated, so data stays null as it does for a
    // missing file.
    write("def/world/model.def", "def models { model_count: \"-3\" }\n");
    write("def/world/mover.def", "def movers { mover_count: \"2147483647\" }\n");
    // The hexadecimal form is accepted too: 0x7fffffff is 2147483647, the largest 32-bit signed
    // count, and the message shows it in decimal.
    write("def/world/road.def", "def roads { material_count: \"0x7fffffff\" road_look_count: \"1\" }\n");
    write_materials();
    resource_server_u* server = create();
    EXPECT_EQ(server->models.count, 0);
    EXPECT_EQ(server->models.data, nullptr);
    EXPECT_EQ(server->movers.count, 0);
    EXPECT_EQ(server->movers.data, nullptr);
    EXPECT_TRUE(log.contains("/def/world/mover.def: mover_count 2147483647 cannot be allocated"));
    EXPECT_TRUE(log.contains("/def/world/road.def: material_count 2147483647 cannot be allocated"));
    EXPECT_EQ(server->first_road_materials.count, 0);
    EXPECT_EQ(name_of(server->first_road_materials[-1]), "/system/notfound/notfound.mat") << "slot -1 stays";
    EXPECT_EQ(server->road_looks.count, 1) << "the other kinds of the file still load";
    release(server);
}

TEST_F(resource_server, directories_keep_their_class_sort_the_roads_and_follow_g_lang)
{
    // The road in the city directory is there to be refused: a directory keeps units of its own
    // class only, and others are destroyed once read.
    write("def/city/a.kvi", "KviNunit{\ncity_data : city.a { city_name: \"A\" }\nroad_data : road.stray { id: 1 }\n}\n");
    // Ids are written as 9, 2, 2, 0 to show that the roads are sorted by id, giving 0, 2, 2, 9,
    // and that two roads with the same id are both kept.
    write("def/road/r.kvi",
          "KviNunit{\nroad_data : road.c { id: 9 }\nroad_data : road.a { id: 2 road_name: \"first\" }\n"
          "road_data : road.b { id: 2 road_name: \"second\" }\nroad_data : road.z { id: 0 }\n}\n");
    write("script/en/chat/c.kvi", "KviNunit{\nchat_data : chat.en {}\n}\n");
    // Two chats here against one in English, so a count of 2 shows which language's directory was
    // read.
    write("script/de/chat/c.kvi", "KviNunit{\nchat_data : chat.de1 {}\nchat_data : chat.de2 {}\n}\n");
    write("def/mission/chat/c.kvi", "KviNunit{\nchat_data : chat.never {}\n}\n");
    write("def/mission/cargo/c.kvi", "KviNunit{\ncargo_data : cargo.a {}\n}\n");
    write("def/mission/company/c.kvi", "KviNunit{\ncompany_data : company.a {}\n}\n");
    // The chat in the quest directory must not be added to the server's chats, which stay at 2.
    write("def/mission/quest/q.kvi", "KviNunit{\nquest_data : quest.a {}\nchat_data : chat.q {}\n}\n");
    g_lang.set("de");
    log.clear();
    resource_server_u* server = create();

    ASSERT_EQ(server->cities.count, 1u);
    EXPECT_EQ(unit_system_t::find_unit(string("road.stray")), nullptr) << "destroyed";
    ASSERT_EQ(server->roads.count, 4u);
    std::vector<uint32_t> ids;
    for (unsigned i = 0; i < server->roads.count; ++i) ids.push_back(static_cast<road_data_u*>(server->roads.data[i])->id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 2, 2, 9}));
    EXPECT_EQ(server->chats.count, 2u);
    EXPECT_NE(unit_system_t::find_unit(string("chat.de1")), nullptr);
    EXPECT_EQ(unit_system_t::find_unit(string("chat.never")), nullptr) << "never read";
    EXPECT_EQ(server->cargos.count, 1u);
    EXPECT_EQ(server->companies.count, 1u);
    EXPECT_EQ(server->quests.count, 1u);
    EXPECT_FALSE(log.contains("can't init unit directory (/script/de/chat)"));
    // The server doesn't look for drivers: the directory doesn't exist here and yet no message
    // complains about it. The world controller loads them itself.
    EXPECT_TRUE(log.contains("can't init unit directory (/def/driver)") == false);

    release(server);
    // g_lang is a global, so it goes back to \"en\" for the tests that follow.
    g_lang.set("en");
}

TEST_F(resource_server, an_invalid_language_name_reads_no_chats)
{
    write("script/en/chat/c.kvi", "KviNunit{\nchat_data : chat.en {}\n}\n");
    // The text is written straight into the variable, past set, so the server meets exactly this
    // name. The English chat exists on disk, so a count of 0 also shows that there is no quiet
    // fall back to another language.
    std::strcpy(g_lang.value_text, "../en");
    resource_server_u* server = create();
    EXPECT_EQ(server->chats.count, 0u);
    EXPECT_TRUE(log.contains("[game] Invalid language name '../en'."));
    release(server);
    g_lang.set("en");
}

TEST_F(resource_server, destruction_empties_everything_and_gives_the_references_back)
{
    write_world();
    write("def/city/a.kvi", "KviNunit{\ncity_data : city.a {}\ncity_data : city.b {}\n}\n");
    write("def/road/r.kvi", "KviNunit{\nroad_data : road.a { id: 1 }\n}\n");
    // Held by the test, so that the counts can be watched across the server's life.
    material_tie_t watched = get_material(string("/material/road/a.mat"));
    material_tie_t not_found = get_material(string("/system/notfound/notfound.mat"));
    ASSERT_TRUE(watched && not_found);
    // The counts are taken after the test's own references, so the differences below come from the
    // server alone.
    const unsigned watched_before = watched.get_item()->ref_count;
    const unsigned not_found_before = not_found.get_item()->ref_count;

    resource_server_u* server = create();
    EXPECT_EQ(watched.get_item()->ref_count, watched_before + 1);
    // Four references, one for slot -1 of each of the two road lists, the sidewalks and the
    // terrain. Every material named in the files exists, so no other slot falls back to this one.
    EXPECT_EQ(not_found.get_item()->ref_count, not_found_before + 4);

    unit_base_t::release_owned(server);  // destroyed now, deleted by the garbage collection
    // The server may still be read here, because it is destroyed but not yet deleted. These checks
    // have to come before clean_garbage.
    EXPECT_EQ(server->cities.count, 0u);
    EXPECT_EQ(server->roads.count, 0u);
    EXPECT_EQ(unit_system_t::find_unit(string("city.a")), nullptr);
    EXPECT_EQ(server->road_looks.data, nullptr);
    EXPECT_EQ(server->stamps.data, nullptr);
    EXPECT_EQ(server->first_road_materials.block, nullptr);
    EXPECT_EQ(server->transition_textures[0], nullptr);
    EXPECT_EQ(watched.get_item()->ref_count, watched_before);
    EXPECT_EQ(not_found.get_item()->ref_count, not_found_before);
    unit_system_t::clean_garbage();
}

TEST_F(resource_server, the_world_controller_replaces_its_server_and_loads_its_drivers)
{
    // The city unit is a stray that the drivers' directory must drop, leaving one driver.
    write("def/driver/d.kvi", "KviNunit{\ndriver_data : driver.a {}\ncity_data : city.not_a_driver {}\n}\n");
    base_ctrl_u* controller = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
    controller->add_ref();
    controller->create_resource_server();
    unit_base_t* first = controller->resource_server;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_descriptor(), &resource_server_u::unit_descriptor);
    EXPECT_TRUE(first->is_owned());
    controller->create_resource_server();
    EXPECT_NE(controller->resource_server, first);
    // Reading the old server is possible only because no garbage collection has run since it was
    // replaced.
    EXPECT_FALSE(first->is_alive()) << "the server held before is destroyed";

    controller->load_unit_directories();
    ASSERT_EQ(controller->drivers.count, 1u);
    EXPECT_EQ(controller->drivers.data[0]->get_descriptor(), &driver_data_u::unit_descriptor);
    unit_base_t::release_owned(controller);
    unit_system_t::clean_garbage();
}

TEST_F(resource_server, the_sample_world_of_the_base_archive_loads_without_an_error)
{
    // The test needs ZX_BIN_DIR to name the directory that holds base.qar; without it the test
    // fails here and isn't skipped.
    const char* bin = std::getenv("ZX_BIN_DIR");
    ASSERT_TRUE(bin && *bin);
    ufs_device_t* archive = ufs_mount(FS_DEVICE_ZIP, (std::string(bin) + "/base.qar").c_str(), "", true, 50);
    ASSERT_NE(archive, nullptr);
    resource_server_u* server = create();
    EXPECT_EQ(server->first_road_materials.count, 1);
    EXPECT_EQ(name_of(server->first_road_materials[0]), "/material/road/asphalt.mat");
    ASSERT_EQ(server->road_looks.count, 1);
    EXPECT_EQ(server->road_looks[0].lanes, 2);
    for (c_item_t* texture : server->transition_textures) EXPECT_NE(texture, nullptr);
    EXPECT_EQ(server->cities.count, 1u);
    EXPECT_EQ(server->roads.count, 1u);
    EXPECT_EQ(server->chats.count, 1u);
    EXPECT_EQ(server->cargos.count, 1u);
    ASSERT_EQ(server->companies.count, 1u);
    EXPECT_EQ(static_cast<company_data_u*>(server->companies.data[0])->out_cargos.count, 1u);
    ASSERT_EQ(server->quests.count, 1u);
    EXPECT_EQ(static_cast<quest_data_u*>(server->quests.data[0])->initial_chat.count, 1u);
    ASSERT_EQ(server->prefabs.count, 1);
    EXPECT_NE(server->prefabs[0].model.get(), nullptr);
    EXPECT_NE(server->prefabs[0].descriptor.get(), nullptr);
    ASSERT_EQ(server->terrain_materials.count, 2);
    EXPECT_EQ(name_of(server->terrain_materials[1]), "/material/ground/terrain_dirt.mat");
    // The two stamps, made by the stamp generator: the patch of 5 x 3 cells with its middle
    // painted whole, and the strip of 8 x 1.
    ASSERT_EQ(server->stamps.count, 2);
    EXPECT_STREQ(server->stamps[0].name.c_str(), "patch");
    ASSERT_EQ(server->stamps[0].width, 5u);
    ASSERT_EQ(server->stamps[0].height, 3u);
    ASSERT_NE(server->stamps[0].cells, nullptr);
    // Cells run row by row: in rows of 5, index 7 is row 1, column 2, the middle of the 5 by 3
    // patch. Its 15 has all four low bits set, while cell 1 in the top row holds 6.
    EXPECT_EQ(server->stamps[0].cells[7], 15u);
    EXPECT_EQ(server->stamps[0].cells[1], 6u);
    EXPECT_STREQ(server->stamps[1].name.c_str(), "strip");
    EXPECT_EQ(server->stamps[1].width, 8u);
    EXPECT_EQ(server->stamps[1].height, 1u);
    for (const auto& entry : log.entries) {
        // The test world registers no effect classes; the game's guard registers them.
        if (entry.text.find("create effect '") != std::string::npos) continue;
        EXPECT_NE(entry.type, message_t::TYPE_ERROR) << entry.text;
    }
    // The server goes before the archive it was loaded from is unmounted.
    release(server);
    ufs_unmount(archive);
}

}  // namespace
}  // namespace zelvo
