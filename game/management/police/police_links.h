// What the police and the player's lane use of the classes that other folders build.
//
// The police controller, its police car and the game controller's lane question reach the
// player's truck, the AI traffic and the simulated police car through the small interfaces
// below, so that they stand on their own:
//   - the player's truck (the game controller's unit of the class "game_actor") derives
//     from police_truck_t;
//   - the AI traffic hands its side to the game controller (game_ctrl_u::traffic_link) for
//     as long as it exists, and takes it back before it goes;
//   - the simulated police car, a unit of the class "vehicle_police", derives from
//     police_car_t.
// A unit that does not have its interface is treated as missing: without a truck the
// police neither place a car nor chase, without traffic there is no road to place a car
// on, and without a simulated car the police car stands still and catches nobody.
#pragma once

#include <cstdint>

#include "zxcore/math/placement.h"

// The unit system's class, visible beyond the module.
namespace zelvo {
class unit_base_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class physics_scene_t;

// The light flag bits of the police car's two beacons.
inline constexpr uint32_t POLICE_BEACON_A = 0x20;
inline constexpr uint32_t POLICE_BEACON_B = 0x40;

// The player's truck as the police and the lane use it.
class police_truck_t {
public:
    // Whether the truck has a vehicle now; the two below need one.
    virtual bool has_vehicle() const = 0;
    // The vehicle's position and rotation.
    virtual placement_t get_vehicle_placement() const = 0;
    // The world item the truck stands on, or null.
    virtual kdop_item_u* get_ground_item() const = 0;
    // Pays the police's fine and records it in the truck's total of fines.
    virtual void pay_police_fine() = 0;

protected:
    ~police_truck_t() = default;
};

// The AI traffic as the police and the lane use it.
class police_traffic_t {
public:
    // A random road item of the roads the traffic drives on (a road drawn evenly, then
    // one of its items); null while no road is registered.
    virtual kdop_item_u* pick_random_road_item() const = 0;
    // Lets go of the traffic's best AI truck for the player's group of trucks.
    virtual void clear_group_partner() = 0;

protected:
    ~police_traffic_t() = default;
};

// The simulated police car (unit class "vehicle_police") as the police car drives it.
class police_car_t {
public:
    // Builds the car of the vehicle data in the physics scene (null: none).
    virtual void setup(physics_scene_t* scene, unit_base_t* vehicle_data) = 0;
    virtual void set_placement(const placement_t& placement) = 0;
    // The body's position and rotation, and its linear velocity.
    virtual placement_t get_placement() const = 0;
    virtual vec3_t get_linear_velocity() const = 0;
    // The controls: throttle and brake 0 to 1, steering -1 to 1.
    virtual void set_throttle(float value) = 0;
    virtual void set_brake(float value) = 0;
    virtual void set_steering(float value) = 0;
    // The gear: -1 reverse, 0 neutral, 1 and up forward.
    virtual int32_t get_gear() const = 0;
    virtual void set_gear(int32_t gear) = 0;
    virtual float get_rpm() const = 0;
    virtual float get_speed_kmh() const = 0;
    // Switches the lights of the bits on or off.
    virtual void set_light_flags(uint32_t bits) = 0;
    virtual void clear_light_flags(uint32_t bits) = 0;
    // Places the car's model where the physics put the body.
    virtual void update_model_placement() = 0;

protected:
    ~police_car_t() = default;
};

}  // namespace zelvo

#pragma GCC visibility pop
