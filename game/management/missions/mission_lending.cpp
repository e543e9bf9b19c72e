/*
 * Swaps the player's vehicle for a lent one and back. lend records tank and damage, takes the
 * counted vehicle and has the truck build another; give_back reverses this, and own_truck being
 * null means nothing is lent.
 */
#include "game/management/missions/mission_lending.h"

#include "game/management/missions/mission_links.h"
#include "zxcore/units/unit_base.h"

namespace zelvo {

mission_lent_truck_t::~mission_lent_truck_t()
{
    unit_base_t* own = own_truck;
    own_truck = nullptr;
    unit_base_t::release_owned(own);
}

void mission_lent_truck_t::lend(mission_truck_t* truck, unit_base_t* vehicle_data, const placement_t& placement)
{
    if (!truck) return;
    // Tank and damage are read before take_vehicle, which leaves the truck without a vehicle to
    // ask.
    own_truck_tank = truck->get_tank();
    own_truck_damage = truck->has_vehicle() ? truck->get_vehicle_damage() : 0.0f;
    unit_base_t::release_link(own_truck);
    own_truck = truck->take_vehicle();
    if (mission_vehicle_link_t* own = dynamic_cast<mission_vehicle_link_t*>(own_truck)) {
        own->set_vehicle_position(vec3_t(0.0f, MISSION_PARKED_HEIGHT, 0.0f));
        own->unfreeze();
    }
    truck->replace_truck(vehicle_data, placement);
    truck->set_tank(1.0f);
    truck->set_vehicle_damage(0.0f);
}

void mission_lent_truck_t::give_back(mission_truck_t* truck)
{
    unit_base_t* own = own_truck;
    // Cleared first, so a second call finds nothing to give back.
    own_truck = nullptr;
    if (!own) return;
    if (!truck) {
        // Nobody to give it to: the truck the game no longer has goes with the mission.
        unit_base_t::release_owned(own);
        return;
    }
    // Read while the lent vehicle still exists, because set_vehicle destroys it. Lent at x = 120,
    // own back at x = 125.
    placement_t back = truck->get_vehicle_placement();
    back.position.x += MISSION_RETURN_OFFSET;
    truck->set_vehicle(own);
    truck->on_vehicle_changed();
    if (mission_vehicle_link_t* vehicle = dynamic_cast<mission_vehicle_link_t*>(own)) {
        vehicle->freeze();
        vehicle->set_vehicle_placement(back);
        vehicle->drop_to_ground();
        vehicle->stop_motion();
    }
    truck->load_interior();
    truck->create_driver();
    truck->on_vehicle_changed();
    truck->set_tank(own_truck_tank);
    truck->set_vehicle_damage(own_truck_damage);
    // The truck took its own reference in set_vehicle, so the one held since lend is dropped here.
    unit_base_t::release_link(own);
}

}  // namespace zelvo
