/*
 * Sets up a small world in which road segments can be built from known data. SetUp writes effects,
 * materials, definitions and railing models first, then has the world create its resource server
 * from them, and last puts known items in place of the transition textures and flattens a noise
 * table. The railing models start as recipe text, which is turned into model bytes and written
 * under the paths the railing definition names. Tests then add nodes and roads, which get their
 * save index from their place in the world's lists, and read materials back by file name or slot.
 * TearDown empties the segment pool and the preview before the noise tables and the base world go.
 */
#include "game/world/roads/tests/road_segment_world.h"

#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/management/value_noise.h"
#include "game/model/model_classes.h"
#include "game/world/items/current_world.h"
#include "game/world/segments/blend_materials.h"
#include "zxshared/render/r_proto.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

// Cuts the last three characters whatever they are, so the name has to end in ".fx".
std::string strip_fx(const char* name)
{
    std::string text(name);
    return text.substr(0, text.size() - 3);
}

// A part of one piece: vertex k at (4, 1 for k = 1 else 0, zs[k]), normal (1, 0, 0),
// texture coordinates (0.25 k, 0.5), the triangles of indices as the model file holds them.
std::string railing_part(const char* name, const std::vector<float>& zs, const char* indices)
{
    std::string positions, normals, texcoords;
    for (size_t k = 0; k < zs.size(); ++k) {
        positions += " 4 " + std::string(k == 1 ? "1 " : "0 ") + std::to_string(zs[k]);
        normals += " 1 0 0";
        texcoords += " " + std::to_string(0.25 * double(k)) + " 0.5";
    }
    // The writer stores each listed triangle as (first, third, second): listed so, the file
    // holds the triangles as given here.
    std::istringstream given(indices);
    std::string listed;
    // Reads whole triples until the text runs out; one or two left-over numbers would be dropped.
    // The triangle 2 1 3 is listed as 2 3 1, which the writer turns back into 2 1 3.
    for (unsigned a, b, c; given >> a >> b >> c;)
        listed += " " + std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(b);
    return std::string("part ") + name + "\npiece 0\n  positions" + positions + "\n  normals" + normals +
           "\n  texcoords" + texcoords + "\n  indices" + listed + "\nend\n";
}

// The output name tells which of the model's files to make: SetUp calls this with the same recipe
// for the .pmg and the .pmd. A recipe that fails is reported with its reason, and the test goes on
// with whatever bytes there are.
std::string model_bytes(const std::string& recipe, const char* output)
{
    model_recipe_t parsed;
    std::string bytes, why;
    EXPECT_TRUE(model_recipe_parse(recipe, "rail", &parsed, &why)) << why;
    EXPECT_TRUE(model_recipe_bytes(parsed, output, &bytes, &why)) << why;
    return bytes;
}

constexpr const char* RAILING_LOOK = "look default /m/rail.mat\nvariant default\n";

}  // namespace

const char* road_railing_recipe()
{
    // Built on the first call and kept for the rest of the run, so the returned pointer stays
    // valid and later calls give the same text.
    static const std::string recipe = [] {
        const std::vector<float> five = {0.0f, 2.5f, 5.0f};
        std::string text = railing_part("start5m", {0.0f, 5.0f, 15.0f}, "0 1 2");
        text += railing_part("center5m", five, "0 1 2") + railing_part("end5m", five, "0 1 2");
        for (const char* name : {"startcol5m", "centercol5m", "endcol5m"}) text += railing_part(name, five, "0 1 2");
        text += railing_part("start15m", {0.0f, 0.0f, 15.0f, 15.0f}, "0 1 2 2 1 3");
        text += railing_part("center15m", {0.0f, 7.5f, 15.0f}, "0 1 2");
        // The first triangle lies just inside 0 to 15, at 0.01 and 14.99, while the second reaches
        // past both ends, to -1 and 16.
        text += railing_part("end15m", {0.01f, 14.99f, 7.5f, 16.0f, -1.0f, 15.0f}, "0 1 2 3 4 5");
        text += railing_part("startcol15m", {0.0f, 7.5f, 15.0f}, "0 1 2");
        text += railing_part("centercol15m", {0.0f, 0.0f, 15.0f, 15.0f}, "0 1 2 2 1 3");
        // Five vertices but one triangle: vertices 3 and 4 belong to the part without being used
        // by an index.
        text += railing_part("endcol15m", {0.0f, 3.0f, 6.0f, 9.0f, 15.0f}, "0 1 2");
        return text + RAILING_LOOK;
    }();
    return recipe.c_str();
}

void road_segment_world::SetUp()
{
    segment_world::SetUp();
    for (const char* name : {BLEND_TRANSITION_EFFECT, BLEND_TERRAIN_BOTH_EFFECT, BLEND_TERRAIN_EFFECT})
        if (with_terrain_effect || name != BLEND_TERRAIN_EFFECT) {
            ASSERT_NE(make_effect(strip_fx(name), 1), nullptr) << name;
        }
    for (const char* name :
         {"road0", "road1", "road2", "road3", "road4", "road5", "road6", "kerb0", "kerb1", "kerb2", "kerb3",
          "kerb4", "kerb5", "kerb6", "t0",    "t1",    "walk0", "walk1", "mark",  "m0",    "m1",    "m2"})
        write(std::string("/m/") + name + ".mat", "material : \"segfx\" { }");
    std::string road_def = "def roads {\n material_count: \"9\"\n";
    for (int i = 0; i < 9; ++i) {
        // Nine materials but only seven pairs of files: 7 and 8 use those of material 2, so a test
        // has to tell them apart by number, not by item.
        const int file = i < 7 ? i : 2;
        road_def += " material" + std::to_string(i) + ": \"/m/road" + std::to_string(file) + ".mat | /m/kerb" +
                    std::to_string(file) + ".mat\"\n";
    }
    // Two looks and two sidewalks, so a road type of 2 is already outside. Both looks begin with
    // 3.5, the half-width at which the surface tests expect the road's edge.
    road_def +=
        " sidewalk_material_count: \"2\"\n sidewalk0: \"/m/walk0.mat\"\n sidewalk1: \"/m/walk1.mat\"\n"
        " acc_material0: \"/m/mark.mat\"\n"
        " road_look_count: \"2\"\n"
        " road_look_data0: \"3.5;0;0;1;false;0;0;false;2;false;plain\"\n"
        " road_look_data1: \"3.5;1.5;0;1;false;1;1;true;2;false;marked\"\n"
        "}\n";
    write("/def/world/road.def", road_def);
    ASSERT_TRUE(models_register_classes());
    write("/m/rail.mat", "material : \"segfx\" { }");
    // A railing with the 15 m centre part and nothing else, for comparison with the full one that
    // has all twelve parts.
    const std::string bare = railing_part("center15m", {0.0f, 7.5f, 15.0f}, "0 1 2") + RAILING_LOOK;
    for (const auto& [name, recipe] : {std::pair<std::string, std::string>("full", road_railing_recipe()),
                                       std::pair<std::string, std::string>("bare", bare)}) {
        write("/model/rail/" + name + ".pmg", model_bytes(recipe, (name + ".pmg").c_str()));
        write("/model/rail/" + name + ".pmd", model_bytes(recipe, (name + ".pmd").c_str()));
    }
    // The count is 19 so that index 18 is valid; the indices from 2 to 17 are left without a
    // model.
    write("/def/world/railing.def",
          "def railings {\n model_count: \"19\"\n model0: \"/model/rail/full.pmd\"\n"
          " model1: \"/model/rail/bare.pmd\"\n model18: \"/model/rail/full.pmd\"\n}\n");
    write("/def/world/terrain.def",
          "def terrains {\n material_count: \"2\"\n material0: \"/m/t0.mat\"\n material1: \"/m/t1.mat\"\n"
          " profile_count: \"1\"\n profile_name0: \"flat\"\n profile_height0: \"0\"\n profile_step0: \"1\"\n}\n");
    // Comes after all the definition files are written, and before the loop below, which changes
    // the server's own data.
    world->create_resource_server();
    ASSERT_NE(data(), nullptr);
    for (unsigned i = 0; i < 3; ++i) {
        c_item_t* stand_in = material("m" + std::to_string(i))->item;
        // The new reference is taken before the old texture is let go, so the entry holds a
        // reference of its own and the swap would survive both being the same item.
        stand_in->add_ref();
        if (data()->transition_textures[i]) data()->transition_textures[i]->release();
        data()->transition_textures[i] = stand_in;
    }
    noise_tables_acquire();
    ASSERT_NE(noise_table_b(), nullptr);
    // Possible only once the tables have been acquired. The writable cast changes the table in
    // place, so values read from it no longer vary from point to point and the tests can state
    // exact numbers.
    std::memset(const_cast<float*>(noise_table_b()), 0, sizeof(float) * NOISE_TABLE_SIZE * NOISE_TABLE_SIZE);
    world->reserve_segment_pool(8);
    // Messages from loading must not count: the tests compare the number of log entries exactly.
    log.clear();
}

// Segments go first, while the world and the tables they were built with still exist; the preview
// is cleared separately because it is not in the pool.
void road_segment_world::TearDown()
{
    world->clear_segment_pool();
    segment_set_preview(nullptr);
    noise_tables_release();
    segment_world::TearDown();
}

node_item_u* road_segment_world::add_node(const vec3_t& position, const vec3_t& direction)
{
    auto* node = static_cast<node_item_u*>(node_item_u::create_instance(unit_system_t::get_default()));
    node->add_ref();
    node->set_owned(true);
    node->position = position;
    node->direction = direction;
    // Taken before the append, so it equals the node's index in the list; add_road does the same
    // with the items.
    node->save_index = world->nodes.count;
    world->nodes.append(node);
    return node;
}

road_item_u* road_segment_world::add_road()
{
    auto* road = static_cast<road_item_u*>(road_item_u::create_instance(unit_system_t::get_default()));
    road->save_index = world->items.count;
    road->add_ref();
    road->set_owned(true);
    world->items.append(road);
    return road;
}

// Without a start node a new one is made at a. With one, the road shares it and its position and
// direction stay as they are, so a should be where that node stands: the length is measured from a
// to b, not between the nodes.
road_item_u* road_segment_world::straight(const vec3_t& a, const vec3_t& b, node_item_u* start)
{
    const vec3_t direction = normalized(b - a);
    if (!start) start = add_node(a, direction);
    node_item_u* end = add_node(b, direction);
    road_item_u* road = add_road();
    road->set_nodes(start, end);
    road->length = length(b - a);
    return road;
}

resource_server_u* road_segment_world::data() const
{
    return static_cast<resource_server_u*>(world->resource_server);
}

material_u* road_segment_world::material(const std::string& name) const
{
    // Gives back a bare pointer and no reference; a caller that stores the item adds its own, as
    // SetUp does.
    const resource_tie_t<material_u> found = get_material(string(("/m/" + name + ".mat").c_str()));
    return found.get();
}

// Valid for i from 0 to 2, the entries SetUp fills with the items of m0 to m2.
c_item_t* road_segment_world::mask(unsigned i) const
{
    return data()->transition_textures[i];
}

c_item_t* road_segment_world::slot_material(const segment_t* segment, uint32_t slot)
{
    // A missing segment, a slot past the count and an empty slot all give null, as does a proto
    // without material, so a test that cares which it is has to look at the proto first.
    const r_proto_t* proto =
        segment && segment->protos && slot < segment->proto_count ? segment->protos[slot] : nullptr;
    return proto ? proto->material : nullptr;
}

}  // namespace zelvo
