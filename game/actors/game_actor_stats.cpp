// Where and how the player's truck drives: the career statistics, the safe placements the
// emergency call returns to, and the city rule (the welcome on entering a city and the
// speed limits inside and outside cities).
#include "game/actors/game_actor.h"

#include <algorithm>

#include "game/actors/hud/game_hud.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/world_data_units.h"
#include "game/traffic/traffic_unit.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/points/mission_item.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/localize/lcl.h"

namespace zelvo {

// Records where the truck last stood well and adds up its driving, then applies the city rule from
// the ground under it. A safe placement is taken when all wheels are grounded, the truck is
// upright and the ground is one of two accepted materials; the trailer's is stored in the same
// step, so the pair belongs together. Statistics split into reading the world and plain adding.
// The city update keeps its state in inside_city, which selects the speed limit and triggers the
// welcome.
void game_actor_u::update_safe_placement()
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck || !truck->all_grounded || !truck->is_upright()) return;
    if (truck->ground_material != GAME_ACTOR_SAFE_GROUND_ROAD && truck->ground_material != GAME_ACTOR_SAFE_GROUND_OTHER)
        return;
    safe_truck_placement = truck->get_placement();
    if (const trailer_u* towed = get_trailer()) safe_trailer_placement = towed->get_world_placement();
}

void game_actor_u::update_statistics(float dt)
{
    const vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    // The time counters use the engine's own frame time, while the distance uses the dt passed in.
    // A missing engine function adds no time.
    const float host_dt = engine_api_table.sys_get_lastdelta ? float(engine_api_table.sys_get_lastdelta()) : 0.0f;
    // The group of trucks the traffic found around the player at its last step.
    const auto* game = current_game();
    const traffic_u* traffic = game ? game->get_traffic() : nullptr;
    add_statistics(truck->get_speed() * dt, host_dt, traffic ? traffic->group_closeness : 0.0f,
                   traffic ? traffic->group_length : 0u);
}

void game_actor_u::add_statistics(float distance, float host_dt, float group_closeness, uint32_t group_length)
{
    total_game_time += host_dt;
    drive_distance += distance;
    if (get_trailer()) hauled_distance += distance;
    // Without a group nearby, or without traffic, the trekla counters stay untouched.
    if (group_closeness <= 0.0f) return;
    trekla_distance += distance;
    trekla_time += host_dt;
    // Stores one more than the group's length, so 3 gives 4, and a smaller group does not lower
    // the record.
    max_trekla_size = std::max(max_trekla_size, group_length + 1);
}

void game_actor_u::update_city(float dt)
{
    const vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    const kdop_item_u* ground = truck->get_ground_item();
    const node_item_u* first = ground ? ground->get_node(0) : nullptr;
    // With no ground or no node the last answer stands, so losing the ground for a moment inside a
    // city brings no second welcome.
    if (first) {
        const bool in_city = (first->node_flags & NODE_FLAG_IN_CITY) != 0;
        // Compared with the previous state before that is overwritten below, so the welcome comes
        // on entry and not on every frame.
        if (in_city && !inside_city) welcome_to_city();
        inside_city = in_city;
    }
    const float mph = truck->get_speed_kmh() * GAME_ACTOR_MPH_PER_KMH;
    // Driving at exactly the limit is still allowed.
    if (mph <= (inside_city ? GAME_ACTOR_CITY_LIMIT_MPH : GAME_ACTOR_ROAD_LIMIT_MPH)) return;
    auto* game = current_game();
    if (police_ctrl_u* police = game ? game->get_police() : nullptr) police->add_offence(POLICE_SPEEDING, dt);
}

void game_actor_u::welcome_to_city()
{
    vehicle_4wheel_u* truck = get_vehicle();
    const city_data_u* city = truck ? city_item_nearest(dynamic_cast<base_ctrl_u*>(current_controller()),
                                                        truck->get_placement().position)
                                    : nullptr;
    if (!city) return;
    const char* translated = lcl_translate("@@ui_welcome_to@@", nullptr, 0);
    string_dyn_t text;
    // A missing translation becomes an empty text instead of a null pointer.
    text = translated ? translated : "";
    mission_replace(text, "$CITY$", city->city_name.c_str());
    show_hud_message(text, GAME_ACTOR_WELCOME_TIME);
}

}  // namespace zelvo
