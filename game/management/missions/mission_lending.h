// A truck lent to the player for the time of a mission.
//
// A cargo quest or a bus line may name a vehicle of its own: the player's own truck is
// taken out of the player's hands and parked out of the world (10000 m up, awake), the
// player drives a new vehicle made from the quest's vehicle data with a full tank and no
// damage, and when the mission goes the own truck comes back 5 m along x from where the
// lent one stands, with its rotation, its tank level and its damage as they were.
#pragma once

#include "zxcore/math/placement.h"

// The unit system's classes, visible beyond the module.
namespace zelvo {
class unit_base_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class mission_truck_t;

// Where the player's own truck waits while a lent truck drives, and how far beside the
// lent truck (along x) it comes back, metres.
inline constexpr float MISSION_PARKED_HEIGHT = 10000.0f;
inline constexpr float MISSION_RETURN_OFFSET = 5.0f;

// The own truck while a truck is lent; a member of its mission, which gives it back.
struct mission_lent_truck_t {
    mission_lent_truck_t() = default;
    ~mission_lent_truck_t();

    // Puts the truck's own vehicle aside and gives the truck a new one of vehicle_data at
    // placement, full and undamaged.
    void lend(mission_truck_t* truck, unit_base_t* vehicle_data, const placement_t& placement);
    // Gives the own vehicle back beside the lent one and restores its tank and damage.
    // Without a truck the own vehicle is released with the mission. Nothing without one
    // lent.
    void give_back(mission_truck_t* truck);

    unit_base_t* own_truck = nullptr;  // counted: the player's vehicle while a truck is lent
    float own_truck_damage = 0.0f;     // its damage when it was put aside
    float own_truck_tank = 0.0f;       // the tank level when it was put aside

    mission_lent_truck_t(const mission_lent_truck_t&) = delete;
    mission_lent_truck_t& operator=(const mission_lent_truck_t&) = delete;
};

}  // namespace zelvo

#pragma GCC visibility pop
