/*
 * Puts a police unit, a mission manager and a recording message box into the trailer scene, so
 * that tests of the truck's money and missions can see what happens. SetUp links these to the game
 * and the player's truck, and TearDown undoes the links before the scene goes down. The helpers
 * fill the world with nodes, cities and quest points. Nodes and items go into the controller's
 * lists, while data units pass through own() and are released only after the scene.
 */
#include "truck_economy_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/management/world_data_units.h"
#include "game/world/points/city_item.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE(recorded_quest_point_u);

namespace {

// The message box hook is a plain function, so it reaches the running test's list through this
// pointer. It is null outside a test, and boxes are then not recorded.
std::vector<std::string>* recorded_boxes = nullptr;

// Returns true at once in place of a real dialog. A box is kept as one string, for example
// "Title|Text|1|0".
bool record_box(const string& caption, const string& text, int buttons, int default_button)
{
    if (recorded_boxes)
        recorded_boxes->push_back(std::string(caption.c_str()) + "|" + text.c_str() + "|" + std::to_string(buttons) +
                                  "|" + std::to_string(default_button));
    return true;
}

}  // namespace

void truck_economy_test::SetUp()
{
    trailer_sim::SetUp();
    if (HasFatalFailure()) return;
    unit_system_t* system = unit_system_t::get_default();
    // The class has to be in the bank before add_quest_point() creates an instance of it.
    ASSERT_TRUE(recorded_quest_point_u::register_class(system->get_bank()));
    recorded_boxes = &boxes;
    saved_show_ = mission_message_box_show;
    mission_message_box_show = record_box;
    police = static_cast<police_ctrl_u*>(police_ctrl_u::create_instance(system));
    game()->police = police;
    missions = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system));
    game()->mission_manager = missions;
    truck = player();
    missions->truck = truck;
    // Drops the sounds recorded while the scene came up, so a test counts only its own coins.
    take_coins();
}

void truck_economy_test::TearDown()
{
    // The link from SetUp is undone first, while the manager still exists; the reset below lets go
    // of it.
    if (missions) missions->truck = nullptr;
    if (controller) {
        game()->mission_manager.reset();
        game()->police.reset();
        game()->is_game_over = false;
    }
    mission_message_box_show = saved_show_;
    recorded_boxes = nullptr;
    trailer_sim::TearDown();
    // Released last, because the scene's items refer to these cities and quests until the base
    // TearDown is done.
    for (unit_base_t* unit : made_) unit_base_t::release_owned(unit);
}

int truck_economy_test::take_coins()
{
    // Counts exact matches of the whole record, then clears the list, other sounds included, so
    // each call reports only the coins since the previous one.
    const int coins = int(std::count(trailer_sounds.begin(), trailer_sounds.end(), "/sound/ui/coin.ogg 0 10"));
    trailer_sounds.clear();
    return coins;
}

unit_base_t* truck_economy_test::own(unit_base_t* unit)
{
    unit->add_ref();
    unit->set_owned(true);
    made_.push_back(unit);
    return unit;
}

node_item_u* truck_economy_test::add_node(const vec3_t& position, uint32_t flags)
{
    auto* node = static_cast<node_item_u*>(node_item_u::create_instance(unit_system_t::get_default()));
    node->position = position;
    node->node_flags = flags;
    // Taken before the append, so it equals the node's place in the list: 0 for the first, 1 for
    // the second.
    node->save_index = controller->nodes.count;
    node->add_ref();
    node->set_owned(true);
    controller->nodes.append(node);
    return node;
}

recorded_quest_point_u* truck_economy_test::add_quest_point(const vec3_t& position, float game_points)
{
    unit_system_t* system = unit_system_t::get_default();
    auto* quest = static_cast<quest_data_u*>(own(quest_data_u::create_instance(system)));
    quest->game_points = game_points;
    // A second reference, for the entry in unfinished_quests; the one taken by own() stays with
    // made_.
    quest->add_ref();
    missions->unfinished_quests.append(quest);
    auto* point = static_cast<recorded_quest_point_u*>(recorded_quest_point_u::create_instance(system));
    point->node.set(add_node(position));
    point->quest = quest;
    point->add_ref();
    point->set_owned(true);
    controller->items.append(point);
    return point;
}

void truck_economy_test::add_other_item()
{
    auto* item = static_cast<kdop_item_u*>(city_item_u::create_instance(unit_system_t::get_default()));
    // A city item without a node stands for any other item: it is not a quest point.
    item->add_ref();
    item->set_owned(true);
    controller->items.append(item);
}

// Cities enter the list in the order of the calls, and this order settles which of two equally
// near cities is named.
void truck_economy_test::add_city(const char* name, const vec3_t& position)
{
    unit_system_t* system = unit_system_t::get_default();
    auto* city = static_cast<city_data_u*>(own(city_data_u::create_instance(system)));
    city->city_name = name;
    auto* item = static_cast<city_item_u*>(city_item_u::create_instance(system));
    item->city.set(city);
    item->set_node(0, add_node(position));
    item->add_ref();
    item->set_owned(true);
    controller->items.append(item);
}

}  // namespace zelvo
