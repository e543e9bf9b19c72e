// The road tests' world: the world tests' fixture with the road, sign, stamp and road data
// classes registered, helpers that place nodes and roads the way the map loader owns
// them, and world data of the test's own: two road looks (half width 3.5 m and median
// half width 0.5 m, the first with 2 lanes, the second with 1), the random-sign list 5, 6,
// 7 and two named roads ("Coast road" at name index 0, "main street" at 1).
#pragma once

#include <memory>

#include "game/world/roads/road_item.h"
#include "game/world/testing/world_fixture.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class road_world : public world_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reads the test's world data into the controller's resource server.
    void load_world_data();
    // A new road appended to the world's item array (owned, its save index its position).
    road_item_u* add_road();
    // A road between two new nodes at a and b, both directed along b - a, linked.
    road_item_u* add_straight_road(const vec3_t& a, const vec3_t& b);
    // Appends signs and stamps with distinct fields to the road; the first sign's first
    // board names the road "road.coast" once the world data is loaded.
    void add_signs_and_stamps(road_item_u* road, unsigned sign_count, unsigned stamp_count);

private:
    std::unique_ptr<mounted_folder_t> data_;  // the world data's files
};

}  // namespace zelvo

#pragma GCC visibility pop
