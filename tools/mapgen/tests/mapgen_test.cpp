// The map generator: its recipe language, the bodies it makes (each item kind loads back
// and saves to the same bytes) and the program's command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/management/base_ctrl_unit.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/models/model_item.h"
#include "game/world/points/services_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "game/world/roads/road_item.h"
#include "tools/mapgen/map_recipe.h"
#include "tools/mapgen/map_world.h"
#include "tools/mapgen/testing/map_road_defs.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/files/ufs.h"
#include "zxcore/testing/temp_dir.h"

// The game's types are hidden inside its code; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {
namespace {

// The one world of the program.
map_world_t* world = nullptr;

// Owns what the tests share: a folder of road definitions, its mount at "/def/world" and the world
// built over them. The test cases use that one world in turn, so whatever one of them loads stays
// there until the next clear().
class world_environment : public testing::Environment {
public:
    void SetUp() override
    {
        // The folder, its files and the mount come before the world, so the definitions can
        // already be found under "/def/world" whenever the world looks for them.
        defs_ = new test::temp_dir_t;
        write_map_road_defs(defs_->path());
        device_ = ufs_mount(FS_DEVICE_DIRECTORY, defs_->path().c_str(), "/def/world", true, 110);
        world = new map_world_t;
    }
    // Takes things down in the reverse order of SetUp: the world while its definitions are still
    // mounted, then the mount, and last the folder on disk that the mount reads from.
    void TearDown() override
    {
        delete world;
        world = nullptr;
        ufs_unmount(device_);
        delete defs_;
    }

private:
    test::temp_dir_t* defs_ = nullptr;
    ufs_device_t* device_ = nullptr;
};
// The initialiser runs before main, which is early enough for gtest to call SetUp ahead of the
// first test. Gtest takes ownership of the environment, so nothing here deletes it.
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new world_environment);

// The tests below find these items by their place. The nodes a, b and c are 0, 1 and 2; the two
// roads are items 0 and 1, then city 2, cut 3, mover 4, no_weather 5, mission 6, service 7 and
// quest 8. The comment and the empty line count as neither, so a new item is best added at the
// end, together with the expected counts.
const char* const every_kind =
    "start 1 2 3\n"
    "# every kind once\n"
    "node a 0 0 0\n"
    "node b 50 0 0 2 0 0\n"
    "node c 50 0 60 0 0 1\n"
    "road a b\n"
    "road b c railing 2 vegetation 0\n"
    "\n"
    "city c 40 30\n"
    "cut a c\n"
    "mover 0.5 a b c\n"
    "no_weather b 10 20\n"
    "mission a\n"
    "service b 6\n"
    "quest c a b\n";

// Looks at the parsed recipe alone, with no world involved, so a failure here points at the parser
// and not at the making of the body.
TEST(map_recipe, a_recipe_names_its_start_nodes_and_items)
{
    map_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(map_recipe_parse(every_kind, "every.map", &recipe, &error)) << error;
    EXPECT_EQ(recipe.start, vec3_t(1, 2, 3));
    ASSERT_EQ(recipe.nodes.size(), 3u);
    EXPECT_EQ(recipe.nodes[1].direction, vec3_t(1, 0, 0)) << "made unit length";
    ASSERT_EQ(recipe.items.size(), 9u);
    EXPECT_EQ(recipe.items[6].kind, MAP_RECIPE_MISSION);
    EXPECT_EQ(recipe.items[7].kind, MAP_RECIPE_SERVICE);
    EXPECT_EQ(recipe.items[7].service_kind, 6u);
    EXPECT_EQ(recipe.items[8].kind, MAP_RECIPE_QUEST);
    // "quest c a b" has to give 2, 0, 1: an item holds indexes into the recipe's nodes, in the
    // order in which its line names them and not in the order in which the nodes were declared.
    EXPECT_EQ(recipe.items[8].nodes, (std::vector<unsigned>{2, 0, 1}));
    EXPECT_EQ(recipe.items[4].kind, MAP_RECIPE_MOVER);
    EXPECT_EQ(recipe.items[4].nodes, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(recipe.items[4].speed, 0.5f);
}

// Each text has its fault on its last line, so the number in the message also shows that the lines
// before it were accepted and counted. Several cases sit just past a limit: railing 65535 where
// 65534 is the highest, service kind 8 after 7, prefab origin 6 after 5. The paths in them belong
// to no mounted file, as parsing does not open them.
TEST(map_recipe, faulty_lines_are_refused_with_their_place)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"start 1 2\n", "x.map:1: start takes X Y Z"},
        {"node a 0 0 0\nnode a 1 1 1\n", "x.map:2: node 'a' is given twice"},
        {"node A 0 0 0\n", "x.map:1: 'A' is not a node name"},
        {"node a 0 0 0 0 0 0\n", "x.map:1: the direction of 'a' has no length"},
        {"node a 0 x 0\n", "x.map:1: 'x' is not a number"},
        {"node a 0 0 0\nroad a b\n", "x.map:2: no node 'b' above"},
        {"node a 0 0 0\nroad a a\n", "x.map:2: road needs two different nodes"},
        {"node a 0 0 0\nnode b 1 0 0\nroad a b railing\n", "x.map:3: road takes A B [railing R] [vegetation V]"},
        {"node a 0 0 0\nnode b 1 0 0\nroad a b kerb 1\n", "x.map:3: road takes A B [railing R] [vegetation V]"},
        {"node a 0 0 0\nnode b 1 0 0\nroad a b railing 65535\n",
         "x.map:3: a road's railing is a whole number 0 to 65534"},
        {"node a 0 0 0\ncity a 0 5\n", "x.map:2: city needs a positive width and depth"},
        {"node a 0 0 0\nmover 1 a\n", "x.map:2: mover takes SPEED A B ..."},
        {"node a 0 0 0\nmission a b\n", "x.map:2: mission takes A"},
        {"node a 0 0 0\nservice a\n", "x.map:2: service takes A KIND"},
        {"node a 0 0 0\nservice a 8\n", "x.map:2: a service's kind is a whole 0 to 7"},
        {"node a 0 0 0\nquest a\n", "x.map:2: quest takes A B ..."},
        {"tunnel a\n", "x.map:1: unknown word 'tunnel'"},
        {"prefab a\n", "x.map:1: prefab takes INDEX A [ORIGIN [ROTATION_Y]]"},
        {"node a 0 0 0\nprefab 0 a\n", "x.map:2: prefab 0 is not an entry of the prefab_list above"},
        {"prefab_list /p.pdd\nnode a 0 0 0\nprefab 0 a 6\n",
         "x.map:3: a prefab's origin is an exit 0 to 5 and its rotation whole degrees"},
        {"node a 0 0 0\nmodel 0 a 90\n", "x.map:2: model takes INDEX A [RX RY RZ [SX SY SZ]]"},
        {"node a 0 0 0\nmodel -1 a\n", "x.map:2: a model's index is a whole number 0 or more"},
        {"node a 0 0 0\nnode b 1 0 0\nbuildings 0 a b\n", "x.map:3: buildings needs a building_def above"},
        {"building_def /b.def\nnode a 0 0 0\nbuildings 0 a\n", "x.map:3: buildings takes SCHEME A B [seed S]"},
        {"building_def /b.def\nnode a 0 0 0\nnode b 1 0 0\nbuildings 0 a b 7\n",
         "x.map:4: buildings takes SCHEME A B [seed S]"},
        {"building_def /b.def\nnode a 0 0 0\nnode b 1 0 0\nbuildings 0.5 a b\n",
         "x.map:4: a row's scheme is a whole 0 to 65535 and its seed a whole 0 to 16777215"},
        {"building_def\n", "x.map:1: building_def takes PATH"},
    };
    for (const auto& c : cases) {
        // The messages share one name, "x.map", so the trace adds the recipe's text to a failure
        // to tell which case it was.
        SCOPED_TRACE(c.text);
        map_recipe_t recipe;
        std::string error;
        // EXPECT rather than ASSERT lets the loop go on, so one run shows all the cases that
        // differ.
        EXPECT_FALSE(map_recipe_parse(c.text, "x.map", &recipe, &error));
        EXPECT_EQ(error, c.message);
    }
}

// Fixes the size of a body without items. The program's test further down relies on it, taking
// more than 24 bytes as the sign that something was written into the body.
TEST(map_body_of_recipe, the_empty_recipe_gives_the_24_byte_body)
{
    // A world that could not be set up shows itself here by a plain failure; the other tests go
    // straight to using it.
    ASSERT_TRUE(world->is_ready());
    map_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(map_recipe_parse("# nothing\n", "empty.map", &recipe, &error));
    std::string body;
    ASSERT_TRUE(map_recipe_body(world, recipe, &body, &error)) << error;
    EXPECT_EQ(body.size(), 24u);
}

// The round trip that the tests after it repeat: parse the recipe, make the body, clear the world,
// load the body, look at the loaded items, then save and compare the bytes.
TEST(map_body_of_recipe, every_kind_loads_back_and_saves_to_the_same_bytes)
{
    map_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(map_recipe_parse(every_kind, "every.map", &recipe, &error)) << error;
    std::string body;
    ASSERT_TRUE(map_recipe_body(world, recipe, &body, &error)) << error;
    // map_recipe_body was given this same world. Clearing it first makes sure that what the checks
    // find comes from the loaded bytes and not from the making of them.
    world->clear();
    ASSERT_TRUE(world->load(body));
    base_ctrl_u* controller = world->world();
    // ASSERT, because the code below reads items.data at fixed indexes up to 8.
    ASSERT_EQ(controller->items.count, 9u);
    const uint32_t kinds[] = {ITEM_TYPE_ROAD,  ITEM_TYPE_ROAD,       ITEM_TYPE_CITY,          ITEM_TYPE_CUT_PLANE,
                              ITEM_TYPE_MOVER, ITEM_TYPE_NO_WEATHER, ITEM_TYPE_MISSION_POINT, ITEM_TYPE_SERVICES,
                              ITEM_TYPE_QUEST_POINT};
    // The items must come back in the order of the recipe's lines. The casts below depend on that
    // order, as they pick an item by its index and treat it as the type expected there.
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(static_cast<kdop_item_u*>(controller->items.data[i])->get_type(), kinds[i]) << i;
    // The second road names railing 2 and vegetation scheme 0 on both sides, the first none.
    for (unsigned side = 0; side < 2; ++side) {
        const road_side_t& plain = static_cast<road_item_u*>(controller->items.data[0])->sides[side];
        const road_side_t& named = static_cast<road_item_u*>(controller->items.data[1])->sides[side];
        EXPECT_EQ(plain.railing, ROAD_SIDE_NONE) << side;
        EXPECT_EQ(plain.vegetation, ROAD_SIDE_NONE) << side;
        EXPECT_EQ(named.railing, 2u) << side;
        // Scheme 0 is a real choice and has to stay distinct from ROAD_SIDE_NONE, which stands for
        // no vegetation at all.
        EXPECT_EQ(named.vegetation, 0u) << side;
    }
    // A road's bounds are those of its geometry, half a metre wider: the first runs along
    // x from 0 to 50, its surface reaching 5.5 m (median and lane) each side, as far as the
    // game draws and collides with it.
    const kdop_t& road = static_cast<kdop_item_u*>(controller->items.data[0])->bounds;
    // Along x the road's own ends are 0 and 50, so the half metre gives -0.5 and 50.5.
    EXPECT_NEAR(road.min[0], -0.5f, 0.01f);
    EXPECT_NEAR(road.max[0], 50.5f, 0.01f);
    // Across the road, 5.5 m of surface and the half metre make 6 m, the least the bounds may
    // reach. The limit of 20 m below catches bounds that hold the road but are far too wide.
    EXPECT_LE(road.min[2], -6.0f);
    EXPECT_GE(road.max[2], 6.0f);
    EXPECT_LT(road.max[2], 20.0f);
    EXPECT_EQ(controller->start_position, vec3_t(1, 2, 3));
    // The mission point's trailer and delivery nodes came with it, 5 m beside node a.
    const kdop_item_u* point = static_cast<kdop_item_u*>(controller->items.data[6]);
    // Node 0 is the recipe's own node a. The loop starts at 1 because these two were not named in
    // the recipe: node 1 stands at z 5 and node 2 at z -5.
    for (uint32_t i = 1; i < 3; ++i) {
        ASSERT_NE(point->get_node(i), nullptr) << i;
        EXPECT_EQ(point->get_node(i)->position, vec3_t(5, 0, i == 1 ? 5.0f : -5.0f)) << i;
    }
    // The service point keeps its kind and node; the quest point its three nodes in order.
    const auto* service = static_cast<const services_item_u*>(controller->items.data[7]);
    EXPECT_EQ(service->kind, 6u);
    ASSERT_NE(service->get_node(0), nullptr);
    EXPECT_EQ(service->get_node(0)->position, vec3_t(50, 0, 0));
    const kdop_item_u* quest = static_cast<kdop_item_u*>(controller->items.data[8]);
    ASSERT_EQ(quest->get_node_count(), 3u);
    // The places of c, a and b, in the order of the recipe's quest line.
    const vec3_t quest_places[3] = {vec3_t(50, 0, 60), vec3_t(0, 0, 0), vec3_t(50, 0, 0)};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_NE(quest->get_node(i), nullptr) << i;
        EXPECT_EQ(quest->get_node(i)->position, quest_places[i]) << i;
    }
    // The load has to leave a tree in each slot as well as the flat item list checked above.
    for (unsigned kind = 0; kind < WORLD_ITEM_TREES; ++kind) EXPECT_NE(controller->item_trees[kind], nullptr) << kind;
    // Comparing the saved bytes with the loaded ones also covers the fields that no check above
    // names: one that was dropped or changed on the way would make the two differ.
    std::string again;
    ASSERT_TRUE(world->save(&again));
    EXPECT_EQ(again, body);
}

// A folder of prefab descriptors mounted at "/pf" while it lives: "tee.pdd", three exits.
class prefab_folder_t {
public:
    prefab_folder_t()
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the folder is mounted.
        std::ofstream(std::filesystem::path(folder_.path()) / "tee.pdd", std::ios::binary)
            << prefab_desc_write(prefab_test_junction(3, 1, false));
        device_ = ufs_mount(FS_DEVICE_DIRECTORY, folder_.path().c_str(), "/pf", true, 120);
    }
    // The destructor's body runs before the members are destroyed, so the mount is gone by the
    // time folder_ goes.
    ~prefab_folder_t() { ufs_unmount(device_); }
    const std::string& path() const { return folder_.path(); }

private:
    test::temp_dir_t folder_;
    ufs_device_t* device_ = nullptr;
};

TEST(map_body_of_recipe, a_prefab_takes_its_nodes_from_its_descriptor_and_loads_back)
{
    // Has to live through both the making of the body and the load, as the recipe names its
    // descriptor by the path under "/pf".
    prefab_folder_t prefabs;
    map_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(map_recipe_parse("prefab_list /pf/tee.pdd\nnode a 0 0 0\nnode b 100 0 0\nroad a b\nprefab 0 b 1 90\n",
                                 "tee.map", &recipe, &error))
        << error;
    std::string body;
    ASSERT_TRUE(map_recipe_body(world, recipe, &body, &error)) << error;
    world->clear();
    ASSERT_TRUE(world->load(body));
    base_ctrl_u* controller = world->world();
    ASSERT_EQ(controller->items.count, 2u);
    auto* prefab = static_cast<prefab_item_u*>(controller->items.data[1]);
    ASSERT_EQ(prefab->get_type(), ITEM_TYPE_PREFAB);
    EXPECT_EQ(prefab->origin, 1);
    EXPECT_EQ(prefab->rotation_y, 90);
    // The nodes a and b come from the recipe. The prefab has three exits and uses b for one of
    // them, so it adds two: 2 + 2 = 4.
    EXPECT_EQ(controller->nodes.count, 4u) << "two of the three exits' nodes are new";
    for (uint32_t k = 0; k < 3; ++k) EXPECT_NE(prefab->get_node(k), nullptr) << k;
    // The place of b, although the recipe asks for origin 1: the item's slot 0 holds the node of
    // the origin exit and not that of exit 0.
    EXPECT_EQ(prefab->get_node(0)->position, vec3_t(100, 0, 0));
    std::string again;
    ASSERT_TRUE(world->save(&again));
    EXPECT_EQ(again, body);
    world->clear();
    // A path without a file passes the parser and is refused when the body is made, since that is
    // the step that reads the descriptor. The message therefore names the path and has no recipe
    // line.
    map_recipe_t missing;
    ASSERT_TRUE(map_recipe_parse("prefab_list /pf/none.pdd\n", "none.map", &missing, &error));
    EXPECT_FALSE(map_recipe_body(world, missing, &body, &error));
    EXPECT_EQ(error, "the prefab descriptor '/pf/none.pdd' cannot be read");
}

// The first model gives its numbers in full: index 2, turned 0 90 0 and scaled 2 1 0.5. The second
// gives none and must get the defaults. No list in the recipe limits the index, unlike a prefab's,
// so 2 is kept as written.
TEST(map_body_of_recipe, a_model_keeps_its_index_turn_and_scale_through_the_body)
{
    map_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(map_recipe_parse("node a 5 0 7\nmodel 2 a 0 90 0 2 1 0.5\nmodel 0 a\n", "m.map", &recipe, &error))
        << error;
    std::string body;
    ASSERT_TRUE(map_recipe_body(world, recipe, &body, &error)) << error;
    world->clear();
    ASSERT_TRUE(world->load(body));
    base_ctrl_u* controller = world->world();
    ASSERT_EQ(controller->items.count, 2u);
    auto* model = static_cast<model_item_u*>(controller->items.data[0]);
    ASSERT_EQ(model->get_type(), ITEM_TYPE_MODEL);
    EXPECT_EQ(model->model, 2u);
    EXPECT_EQ(model->rotation, vec3_t(0, 90, 0));
    EXPECT_EQ(model->scale, vec3_t(2, 1, 0.5f));
    ASSERT_NE(model->get_node(0), nullptr);
    EXPECT_EQ(model->get_node(0)->position, vec3_t(5, 0, 7));
    // A model line without a scale means full size, 1 on each axis, and not 0.
    EXPECT_EQ(static_cast<model_item_u*>(controller->items.data[1])->scale, vec3_t(1, 1, 1));
    std::string again;
    ASSERT_TRUE(world->save(&again));
    EXPECT_EQ(again, body);
}

// A folder mounted at "/bt" with a one-layer building (four ground floors and its block, 10 m
// along and 4 m deep) and its definition file: model 0, scheme 0 of it alone.
class building_folder_t {
public:
    building_folder_t()
    {
        // Five parts with the same box. Its place, 2 1.5 5, is half its size of 4 3 10 on each
        // axis, so a box centred there has one corner at the origin.
        std::string recipe;
        for (const char* part : {"base0", "base1", "base2", "base3", "coll"})
            recipe += std::string("part ") + part + "\npiece 0\n  box 4 3 10  2 1.5 5\nend\n";
        // The look's single "-" is one material with an empty path. It is needed because the
        // pieces use material 0, and a piece whose material lies past the looks' count is refused.
        recipe += "look default -\nvariant default\n";
        model_recipe_t parsed;
        std::string why;
        // EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(model_recipe_parse(recipe, "b", &parsed, &why)) << why;
        // One parsed recipe gives both files; the extension of the name passed in picks which of
        // them is made.
        for (const char* name : {"b.pmg", "b.pmd"}) {
            std::string bytes;
            EXPECT_TRUE(model_recipe_bytes(parsed, name, &bytes, &why)) << why;
            std::ofstream(std::filesystem::path(folder_.path()) / name, std::ios::binary) << bytes;
        }
        // The 10 and 4 after the model's path agree with the box above, 10 long in z and 4 deep in
        // x. The expected count and corner in the test below follow from them.
        std::ofstream(std::filesystem::path(folder_.path()) / "building.def")
            << "def buildings { model_count: \"1\" model0: \"/bt/b.pmd : 10 : 4\" scheme_count: \"1\" "
               "scheme0: \"row : 0\" }\n";
        device_ = ufs_mount(FS_DEVICE_DIRECTORY, string(folder_.path().c_str()), string("/bt"), true, 90);
    }
    ~building_folder_t() { ufs_unmount(device_); }

private:
    test::temp_dir_t folder_;
    ufs_device_t* device_ = nullptr;
};

// The row's buildings are worked out when the body is made and stored in it. After the load they
// must stand as stored, which the comparison of the saved bytes confirms.
TEST(map_body_of_recipe, a_row_of_buildings_is_drawn_once_and_loads_back_as_it_stands)
{
    building_folder_t buildings;
    map_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(map_recipe_parse("building_def /bt/building.def\nnode a 0 0 0\nnode b 30 0 0\nbuildings 0 a b seed 9\n",
                                 "b.map", &recipe, &error))
        << error;
    std::string body;
    ASSERT_TRUE(map_recipe_body(world, recipe, &body, &error)) << error;
    world->clear();
    ASSERT_TRUE(world->load(body));
    base_ctrl_u* controller = world->world();
    ASSERT_EQ(controller->items.count, 1u);
    auto* row = static_cast<buildings_item_u*>(controller->items.data[0]);
    ASSERT_EQ(row->get_type(), ITEM_TYPE_BUILDINGS);
    EXPECT_EQ(row->random_seed, 9u);
    EXPECT_EQ(row->buildings.count, 3u) << "three 10 m buildings on the 30 m edge";
    EXPECT_EQ(row->variants.count, 3u);
    // The recipe's a and b and the row's two corner nodes make 4.
    EXPECT_EQ(controller->nodes.count, 4u) << "the two corner nodes";
    const node_item_u* corner = row->get_node(BUILDINGS_END_CORNER);
    ASSERT_NE(corner, nullptr);
    EXPECT_NEAR(corner->position.x, 30.0f, 1e-3f);
    // The edge runs from a to b at z 0, and the buildings are 4 m deep, so the corner behind b
    // lies at x 30 and z 0 - 4 = -4.
    EXPECT_NEAR(corner->position.z, -4.0f, 1e-3f) << "one depth behind the end";
    std::string again;
    ASSERT_TRUE(world->save(&again));
    EXPECT_EQ(again, body);

    world->clear();
    // As with a prefab's descriptor, the path is not opened by the parser, so a definition file
    // that is not there is reported when the body is made.
    map_recipe_t empty;
    ASSERT_TRUE(map_recipe_parse("building_def /bt/none.def\n", "none.map", &empty, &error));
    EXPECT_FALSE(map_recipe_body(world, empty, &body, &error));
    EXPECT_EQ(error, "the building definitions '/bt/none.def' give no schemes");
}

// A file that cannot be opened gives an empty string and no error of its own; the callers' checks
// on size or content then fail in its place.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the built program as a separate process, which has none of this process's mounts. The road
// definitions must therefore reach it by its command line.
TEST(mapgen_program, writes_the_body_or_says_why_not)
{
    // The test runner has to set ZX_BIN_DIR to the folder of the built programs; without it there
    // is nothing to run.
    const char* bin = std::getenv("ZX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string program = std::string(bin) + "/mapgen";
    test::temp_dir_t folder;
    const std::filesystem::path recipe = std::filesystem::path(folder.path()) / "every.map";
    std::ofstream(recipe) << every_kind;
    const std::filesystem::path output = std::filesystem::path(folder.path()) / "every.mbd";
    test::temp_dir_t defs;
    write_map_road_defs(defs.path());
    // An argument of the form MOUNT=FOLDER, which puts the folder where the road definitions are
    // looked for.
    const std::string with_defs = " /def/world=" + defs.path();
    ASSERT_EQ(std::system((program + " " + recipe.string() + " " + output.string() + with_defs).c_str()), 0);
    EXPECT_GT(read_file(output).size(), 24u);
    // Without the road definitions its roads cannot be built, and it says so.
    const std::filesystem::path said = std::filesystem::path(folder.path()) / "said.txt";
    // A name of its own, so that the check for no file is not met by the output of the successful
    // run above.
    const std::filesystem::path no_defs = std::filesystem::path(folder.path()) / "no_defs.mbd";
    EXPECT_NE(std::system((program + " " + recipe.string() + " " + no_defs.string() + " 2>" + said.string()).c_str()),
              0);
    EXPECT_NE(read_file(said).find("give no road looks"), std::string::npos) << read_file(said);
    EXPECT_FALSE(std::filesystem::exists(no_defs));

    // The road names nodes that were not declared, so the parser refuses the recipe. The run must
    // fail and leave no output behind.
    std::ofstream(std::filesystem::path(folder.path()) / "bad.map") << "road a b\n";
    EXPECT_NE(std::system((program + " " + (std::filesystem::path(folder.path()) / "bad.map").string() + " " +
                           (std::filesystem::path(folder.path()) / "bad.mbd").string() + " 2>/dev/null")
                              .c_str()),
              0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path()) / "bad.mbd"));
    EXPECT_NE(std::system((program + " 2>/dev/null").c_str()), 0);

    // A folder on the command line gives the descriptors the recipe names.
    test::temp_dir_t data;
    std::filesystem::create_directories(std::filesystem::path(data.path()) / "prefab");
    std::ofstream(std::filesystem::path(data.path()) / "prefab" / "tee.pdd", std::ios::binary)
        << prefab_desc_write(prefab_test_junction(3, 1, false));
    // The recipe has no road, so this run does without the road definitions. The folder is given
    // without a mount point and serves as the root: "/prefab/tee.pdd" is the file prefab/tee.pdd
    // inside it.
    std::ofstream(std::filesystem::path(folder.path()) / "tee.map") << "prefab_list /prefab/tee.pdd\nnode a 0 0 0\nprefab 0 a\n";
    EXPECT_EQ(std::system((program + " " + (std::filesystem::path(folder.path()) / "tee.map").string() + " " +
                           (std::filesystem::path(folder.path()) / "tee.mbd").string() + " " + data.path())
                              .c_str()),
              0);
    EXPECT_GT(read_file(std::filesystem::path(folder.path()) / "tee.mbd").size(), 24u);
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
