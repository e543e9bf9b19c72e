// The traffic tests' world: the traffic path tests' world (roads of two lanes each way,
// prefabs from descriptors the test writes) with one traffic of the real class, loaded,
// and a player's truck that stands where the test puts it.
#pragma once

#include <vector>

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

    vec3_t front{0, 0, 0};
    bool tows_trailer = false;
    float speed = 0.0f;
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

}  // namespace zelvo

#pragma GCC visibility pop
