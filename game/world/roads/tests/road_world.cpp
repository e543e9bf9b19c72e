/*
 * Sets up the world in which the road tests run: the road, sign, stamp and road data classes are
 * registered with the bank, then tests place nodes and roads through the helpers. Loading the
 * world data is a separate step, needed before a test relies on road looks, named roads or the
 * random-sign list. Items made here get a reference and the owned mark before they join an array,
 * as the map loader would leave them.
 */
#include "game/world/roads/tests/road_world.h"

#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/stamp_item.h"

namespace zelvo {

void road_world::TearDown()
{
    // The base takes its world down while the data folder still exists; the folder goes last.
    world_test::TearDown();
    data_.reset();
}

void road_world::SetUp()
{
    world_test::SetUp();
    ASSERT_TRUE(road_item_u::register_class(bank));
    ASSERT_TRUE(road_data_u::register_class(bank));
    ASSERT_TRUE(sign_item_u::register_class(bank));
    ASSERT_TRUE(stamp_item_u::register_class(bank));
}

void road_world::load_world_data()
{
    data_ = std::make_unique<mounted_folder_t>("");
    data_->write("def/world/road.def",
               "def roads {\n"
               " road_look_count: \"2\"\n"
               " road_look_data0: \"3.5;0.5;0;0;false;0;0;false;2;false;two lanes\"\n"
               " road_look_data1: \"3.5;0.5;0;0;false;0;0;false;1;false;one lane\"\n"
               "}\n");
    data_->write("def/world/sign.def", "def signs {\n sign_count: \"0\"\n random_signs: \"5-6-7\"\n}\n");
    data_->write("def/road/roads.kvi",
               "KviNunit{\n"
               "road_data : road.coast { road_name: \"Coast road\" id: 1 }\n"
               "road_data : road.main { road_name: \"main street\" id: 2 }\n"
               "}\n");
    // The three files must be written before this call, which reads them. Clearing the log
    // afterwards lets tests count their own messages from zero.
    world->create_resource_server();
    log.clear();
}

road_item_u* road_world::add_road()
{
    road_item_u* road = static_cast<road_item_u*>(road_item_u::create_instance(system));
    // Read before the append, so the save index equals the place the road is about to take in the
    // array.
    road->save_index = world->items.count;
    road->add_ref();
    road->set_owned(true);
    world->items.append(road);
    return road;
}

road_item_u* road_world::add_straight_road(const vec3_t& a, const vec3_t& b)
{
    node_item_u* start = add_node(a);
    node_item_u* end = add_node(b);
    // Both nodes share one unit direction, so a and b must differ: from (0, 0, 0) to (200, 0, 0)
    // it is (1, 0, 0).
    start->direction = end->direction = normalized(b - a);
    road_item_u* road = add_road();
    road->set_nodes(start, end);
    return road;
}

void road_world::add_signs_and_stamps(road_item_u* road, unsigned sign_count, unsigned stamp_count)
{
    const resource_server_u* data = road_world_data();
    for (unsigned i = 0; i < sign_count; ++i) {
        sign_item_u* sign = static_cast<sign_item_u*>(sign_item_u::create_instance(system));
        sign->add_ref();
        sign->set_owned(true);
        sign->model_index = 10 + i;
        sign->side_offset = -1.5f + float(i);
        sign->board_bits = 0x12 + i;
        // Positions run 0.1, 0.35, 0.6, 0.85; a fifth sign would get 1.1, past the road's end.
        sign->position = 0.1f + 0.25f * float(i);
        sign->height = 0.3f;
        if (i == 0 && data && data->roads.count > 0)
            sign->board_roads[0].set(static_cast<unit_t*>(data->roads.data[0]));
        road->signs.append(sign);
    }
    for (unsigned i = 0; i < stamp_count; ++i) {
        stamp_item_u* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(system));
        stamp->add_ref();
        stamp->set_owned(true);
        stamp->template_index = 3 + i;
        stamp->shader_index = 7 + i;
        stamp->row = i;
        stamp->column = -1 - int32_t(i);
        road->stamps.append(stamp);
    }
}

}  // namespace zelvo
