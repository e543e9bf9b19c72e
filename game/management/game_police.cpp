// The game controller's side of the police: the police it owns, the truck they watch and
// their frame.
#include "game/management/game_ctrl_unit.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/police/police_links.h"
#include "game/management/police/police_vehicle.h"

namespace zelvo {

namespace {

// Half extents of the box around the police car whose geometry items are touched.
constexpr float POLICE_QUERY_HALF = 5.0f;

}  // namespace

police_ctrl_u* game_ctrl_u::get_police() const
{
    unit_base_t* unit = police.get();
    if (!unit || !unit->is_alive()) return nullptr;
    return dynamic_cast<police_ctrl_u*>(unit);
}

police_truck_t* game_ctrl_u::get_truck_link() const
{
    unit_base_t* unit = game_actor.get();
    if (!unit || !unit->is_alive()) return nullptr;
    return dynamic_cast<police_truck_t*>(unit);
}

void game_ctrl_u::update_police()
{
    police_ctrl_u* police_now = get_police();
    if (!police_now) return;
    police_now->update();
    const police_car_t* car = police_now->car ? police_now->car->get_car() : nullptr;
    if (car)
        query_box(car->get_placement().position, vec3_t(POLICE_QUERY_HALF, POLICE_QUERY_HALF, POLICE_QUERY_HALF));
}

}  // namespace zelvo
