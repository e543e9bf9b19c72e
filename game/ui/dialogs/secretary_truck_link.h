// What the secretary uses of the player's truck.
//
// The player's truck (the game controller's unit of the class "game_actor") derives from
// secretary_truck_t; the secretary reaches it with a cast of that unit. Without it (no
// game, or a truck without the interface) the emergency call does nothing and the driver
// pages are empty.
#pragma once

#include <vector>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class driver_data_u;

class secretary_truck_t {
public:
    // The player's points.
    virtual float get_points() const = 0;
    // What the emergency call costs now.
    virtual float get_service_cost() const = 0;
    // Pays, refuels, repairs and puts the truck and trailer back on their last safe places.
    virtual void call_911() = 0;
    // The hired drivers in hiring order; each is referenced by the truck.
    virtual const std::vector<driver_data_u*>& get_hired_drivers() const = 0;
    // Appends a driver to the hired ones.
    virtual void hire_driver(driver_data_u* driver) = 0;
    // Removes a hired driver, the others keeping their order.
    virtual void fire_driver(driver_data_u* driver) = 0;

protected:
    ~secretary_truck_t() = default;
};

// The current game's truck, or null.
secretary_truck_t* secretary_truck();

}  // namespace zelvo

#pragma GCC visibility pop
