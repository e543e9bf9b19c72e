#include "game/world/roads/tests/road_segment_world.h"

#include <cstring>

#include "game/management/resource_server_unit.h"
#include "game/management/value_noise.h"
#include "game/world/items/current_world.h"
#include "game/world/segments/blend_materials.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

std::string strip_fx(const char* name)
{
    std::string text(name);
    return text.substr(0, text.size() - 3);
}

}  // namespace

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
        const int file = i < 7 ? i : 2;
        road_def += " material" + std::to_string(i) + ": \"/m/road" + std::to_string(file) + ".mat | /m/kerb" +
                    std::to_string(file) + ".mat\"\n";
    }
    road_def +=
        " sidewalk_material_count: \"2\"\n sidewalk0: \"/m/walk0.mat\"\n sidewalk1: \"/m/walk1.mat\"\n"
        " acc_material0: \"/m/mark.mat\"\n"
        " road_look_count: \"2\"\n"
        " road_look_data0: \"3.5;0;0;1;false;0;0;false;2;false;plain\"\n"
        " road_look_data1: \"3.5;1.5;0;1;false;1;1;true;2;false;marked\"\n"
        "}\n";
    write("/def/world/road.def", road_def);
    write("/def/world/terrain.def",
          "def terrains {\n material_count: \"2\"\n material0: \"/m/t0.mat\"\n material1: \"/m/t1.mat\"\n}\n");
    world->create_resource_server();
    ASSERT_NE(data(), nullptr);
    for (unsigned i = 0; i < 3; ++i) {
        c_item_t* stand_in = material("m" + std::to_string(i))->item;
        stand_in->add_ref();
        if (data()->transition_textures[i]) data()->transition_textures[i]->release();
        data()->transition_textures[i] = stand_in;
    }
    noise_tables_acquire();
    ASSERT_NE(noise_table_b(), nullptr);
    std::memset(const_cast<float*>(noise_table_b()), 0, sizeof(float) * NOISE_TABLE_SIZE * NOISE_TABLE_SIZE);
    world->reserve_segment_pool(8);
    log.clear();
}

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
    const resource_tie_t<material_u> found = get_material(string(("/m/" + name + ".mat").c_str()));
    return found.get();
}

c_item_t* road_segment_world::mask(unsigned i) const
{
    return data()->transition_textures[i];
}

c_item_t* road_segment_world::slot_material(const segment_t* segment, uint32_t slot)
{
    const r_proto_t* proto =
        segment && segment->protos && slot < segment->proto_count ? segment->protos[slot] : nullptr;
    return proto ? proto->material : nullptr;
}

}  // namespace zelvo
