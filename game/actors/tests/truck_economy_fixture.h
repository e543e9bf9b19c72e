// The truck's economy and statistics tests' world: the trailers' world (the player's truck
// of a test class that keeps its HUD messages, the one-shot sounds recorded, the sample
// trailer) with the game's message box recorded, a police controller and a mission manager
// on the game controller, and quest points that record their evaluations.
#pragma once

#include <string>
#include <vector>

#include "game/management/game_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/police/police_ctrl.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "trailer_sim.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// A quest point at one node that counts how often the missions decided whether it is open.
class recorded_quest_point_u : public kdop_item_u, public quest_point_link_t {
    ZX_UNIT(recorded_quest_point_u, kdop_item_u);

    uint32_t get_type() const override { return ITEM_TYPE_QUEST_POINT; }
    uint32_t get_node_count() const override { return 1; }
    node_item_u* get_node(uint32_t) const override { return node.get(); }
    quest_data_u* get_quest() const override { return quest; }
    void set_quest(quest_data_u* q) override { quest = q; }
    void set_active(bool is_active) override { active = is_active, ++evaluations; }
    void set_chat(chat_data_u*) override {}
    void set_avatar(const string&) override {}
    void set_final(bool) override {}
    void set_amounts(float, float) override {}
    void add_reward_line(const string&) override {}
    void show_chat() override {}
    bool is_chat_open() const override { return false; }

    unit_ref_t<node_item_u> node;
    quest_data_u* quest = nullptr;  // not counted: the test's quest outlives the point
    bool active = false;
    int evaluations = 0;
};

class truck_economy_test : public trailer_sim {
protected:
    void SetUp() override;
    void TearDown() override;

    game_ctrl_u* game() const { return static_cast<game_ctrl_u*>(controller); }
    // The coin sounds asked for since the last call.
    int take_coins();
    // A node at position in the controller's node array.
    node_item_u* add_node(const vec3_t& position, uint32_t flags = 0);
    // A quest point at position, in the item array, whose quest opens from game_points on.
    recorded_quest_point_u* add_quest_point(const vec3_t& position, float game_points);
    // A kdop item of another type appended to the item array.
    void add_other_item();
    // A city item of the city named name at position, in the item array.
    void add_city(const char* name, const vec3_t& position);

    hud_actor_u* truck = nullptr;
    police_ctrl_u* police = nullptr;
    mission_manager_u* missions = nullptr;
    std::vector<std::string> boxes;  // "caption|text|buttons|default"

private:
    unit_base_t* own(unit_base_t* unit);
    std::vector<unit_base_t*> made_;  // quests and cities, released at the end
    mission_message_box_show_fn saved_show_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
