// The traffic tests' world: the traffic path tests' world (roads of two lanes each way,
// prefabs from descriptors the test writes) with one traffic of the real class, loaded,
// and a player's truck that stands where the test puts it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/traffic/tests/test_host.h"
#include "game/traffic/traffic_unit.h"
#include "game/world/roads/tests/road_path_world.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// A truck of three obstacle points along -z from its front wheels.
struct test_player_t : traffic_player_t {
    unsigned get_obstacle_points(vec3_t out[3]) const override;
    bool get_front_point(vec3_t* out) const override;
    float get_speed() const override { return speed; }
    bool tows_trailer() const override { return towing; }
    bool get_vehicle_position(vec3_t* out) const override
    {
        *out = front;
        return true;
    }
    // Keeps what the HUD icon was handed last.
    void show_group(float closeness, unsigned length, float) const override
    {
        shown_closeness = closeness;
        shown_length = length;
    }

    vec3_t front{0, 0, 0};
    bool towing = false;
    float speed = 0.0f;
    mutable float shown_closeness = -1.0f;
    mutable unsigned shown_length = 0;
};

class traffic_world : public path_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // count road items of road_id, item_length metres each, one after the other from
    // origin along -z; in road order.
    std::vector<road_item_u*> add_chain(uint32_t road_id, unsigned count, float item_length,
                                        const vec3_t& origin = vec3_t(0, 0, 0), uint32_t look = 0);
    // A record taken from the pool on the lane of the road at `distance` metres, placed on
    // its curve, inserted into the lane's queue; speed, target and base speed as given.
    traffic_vehicle_t* place(road_item_u* road, int32_t lane, float distance, float speed = 10.0f);
    // Moves a placed record to `distance` on its item, its placements with it.
    void move_to(traffic_vehicle_t* vehicle, float distance);
    // The frame with the test player.
    traffic_frame_t frame_with_player(float player_lane = 0.0f);
    // One AI step's driving decision for the record with the frame's inputs.
    void drive(traffic_vehicle_t* vehicle, const traffic_frame_t& frame);

    traffic_u* ai = nullptr;
    test_player_t player;
};

// The traffic's folders "/vehicle/ai", "/vehicle/truck", "/vehicle/wheel" (with the wheel
// "w1" of radius 0.4) and "/def", written by each test.
class traffic_model_world : public traffic_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // A model folder: its unit file (none when empty) and the recipe's files named
    // file.pmg, .pmd and .pmc.
    static void write_model(const mounted_folder_t& into, const std::string& folder, const std::string& file,
                            const std::string& unit, const char* recipe_text);
    // A car "test.<name>" of car_recipe on the wheels w1 with the unit's keys.
    void write_car(const mounted_folder_t& into, const std::string& name, const std::string& keys,
                   const char* recipe = car_recipe);
    // The colour file with n colours.
    void write_colors(unsigned n = TRAFFIC_COLOR_COUNT);

    // A box body 1.6 × 1.2 × 4 with four wheel locators and its collision box.
    static constexpr const char* car_recipe =
        "part body\npiece 0\n  box 1.6 1.2 4  0 1 0\nend\n"
        "locator wheel_f_0 -0.8 0.35 -1.3\nlocator wheel_f_1 0.8 0.35 -1.3\n"
        "locator wheel_r_0 -0.8 0.35 1.3\nlocator wheel_r_1 0.8 0.35 1.3\n"
        "look default /material/sample/white.mat\nvariant default\n"
        "materials 1\nset\nbox 0 0  0 1 0  1 0 0 0  1.6 1.2 4\n";
    static constexpr const char* wheel_recipe =
        "part wheel\npiece 0\n  cylinder 0.4 0.3 8 x\nend\nlocator bb 0 0 0.4\n"
        "look default /material/sample/white.mat\nvariant default\n";

    std::unique_ptr<mounted_folder_t> ai_, truck_, wheel_, def_;
};

// The spawner's world: two cars "car" and "car2" (unlimited, speed 20, class 2; 25 records
// with one colour each) and an attachable truck
// "truck" (a box 2.5 × 3 × 8) with 39 colours, an ODE scene set up as the game's, and the
// traffic's host (held by the traffic) with the camera at the origin.
class traffic_spawn_world : public traffic_model_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // Physics steps of one AI step.
    void run_physics(int steps);

    std::unique_ptr<physics_server_t> physics;
    physics_scene_t* scene = nullptr;
    test_host_t* host = nullptr;  // owned by the traffic
};

}  // namespace zelvo

#pragma GCC visibility pop
