// The police tests' fixture and its stand-ins.
//
// Over the mission tests' fixture (its quest points, quests, chats and mission manager): a
// game controller made the current controller in place of the plain world controller,
// with world data of three road looks, a recording truck as its truck unit, a recording
// traffic, the police read from no file but made by the test, a simulated police car of
// the class "vehicle_police" that records its controls, and the siren sounds recorded.
#pragma once

#include <string>
#include <vector>

#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/tests/mission_fixture.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/police/police_links.h"
#include "game/management/police/police_vehicle.h"
#include "game/world/roads/road_item.h"
#include "zxcore/runtime/random.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// The look indices of the fixture's world data.
enum : uint32_t {
    LOOK_TWO_WAY = 0,   // real1 4, real2 2, 2 lanes
    LOOK_ONE_WAY = 1,   // real1 6, real2 2, 3 lanes, one-way
    LOOK_WIDE = 2,      // real1 4, real2 3, 2 lanes
    LOOK_NONE = 99,     // outside the looks
};

// The player's truck: its vehicle's placement and ground item, and the fines it paid.
class police_test_truck_u : public unit_t, public police_truck_t {
    ZX_UNIT(police_test_truck_u, unit_t);

    bool has_vehicle() const override { return vehicle; }
    placement_t get_vehicle_placement() const override { return placement; }
    kdop_item_u* get_ground_item() const override { return ground; }
    void pay_police_fine() override { ++fines; }

    bool vehicle = true;
    placement_t placement = placement_t(vec3_t(0, 0, 0), quat_t::zero);
    kdop_item_u* ground = nullptr;  // not counted: the items outlive the truck
    int fines = 0;
};

// The simulated police car: records its controls; the test sets what it measures. Its
// class is named "vehicle_police" like the game's car and takes its place in the test's
// bank; it lives in a namespace of its own so that its symbols stay apart from the car's.
namespace police_stand_in {
class vehicle_police_u : public unit_t, public police_car_t {
    ZX_UNIT(vehicle_police_u, unit_t);

    void setup(physics_scene_t* scene, unit_base_t* vehicle_data) override
    {
        ++setups, setup_scene = scene, data = vehicle_data;
    }
    void set_placement(const placement_t& p) override { placement = p; }
    placement_t get_placement() const override { return placement; }
    vec3_t get_linear_velocity() const override { return velocity; }
    void set_throttle(float value) override { throttle = value; }
    void set_brake(float value) override { brake = value; }
    void set_steering(float value) override { steering = value; }
    int32_t get_gear() const override { return gear; }
    void set_gear(int32_t value) override { gear = value; }
    float get_rpm() const override { return rpm; }
    float get_speed_kmh() const override { return speed; }
    void set_light_flags(uint32_t bits) override { lights |= bits; }
    void clear_light_flags(uint32_t bits) override { lights &= ~bits; }
    void update_model_placement() override { ++model_placements; }

    int setups = 0;
    physics_scene_t* setup_scene = nullptr;
    unit_base_t* data = nullptr;
    placement_t placement = placement_t(vec3_t(0, 0, 0), quat_t::zero);
    vec3_t velocity = vec3_t(0, 0, 0);
    float throttle = -1.0f;
    float brake = -1.0f;
    float steering = -9.0f;
    int32_t gear = 1;
    float rpm = 2000.0f;
    float speed = 50.0f;
    uint32_t lights = 0;
    int model_placements = 0;
};
}  // namespace police_stand_in
using police_stand_in::vehicle_police_u;

// The traffic's roads, one drawn at random, and the times it let go of its group partner.
class police_test_traffic_t : public police_traffic_t {
public:
    kdop_item_u* pick_random_road_item() const override
    {
        return roads.empty() ? nullptr : roads[v_rand_u(unsigned(roads.size()))];
    }
    void clear_group_partner() override { ++partner_clears; }

    std::vector<kdop_item_u*> roads;
    int partner_clears = 0;
};

class police_test : public mission_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A road between two new nodes at a and b, both directed along b - a, of that look.
    road_item_u* add_road(const vec3_t& a, const vec3_t& b, uint32_t look);
    // A new police car of the police at the placement in the state, its vehicle set up.
    police_vehicle_u* add_car(const placement_t& placement, int32_t car_state = POLICE_CAR_WAITING);
    // The police car's simulated car, or null.
    vehicle_police_u* sim() const;
    // One frame of the game's police: the frame time, then the police's update.
    void police_frame(double seconds = 0.1);

    game_ctrl_u* game = nullptr;        // the current controller (also world)
    police_ctrl_u* police = nullptr;    // owned by game
    police_test_truck_u* player = nullptr;  // owned by game
    police_test_traffic_t traffic;
    unit_base_t* vehicle_data = nullptr;  // the police car's vehicle data, held by the test

private:
    decltype(engine_api_table._snd_create) saved_create_ = nullptr;
    std::unique_ptr<mounted_folder_t> data_;
};

// "path flags tag" of each sound the police made, by the fixture's sound stand-in.
extern std::vector<std::string> sirens;

}  // namespace zelvo

#pragma GCC visibility pop
