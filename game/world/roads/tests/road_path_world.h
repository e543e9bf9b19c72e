// The traffic path tests' world: the world tests' fixture with roads and prefabs, road
// looks of the test's own, prefabs from descriptors the test writes, and a traffic that
// records the moves of route records between its queues.
//
// Looks: 0 two-way with 2 lanes, 1 one-way with 3 lanes, both median half width 0.5 m;
// 2 two-way with 2 lanes and median half width 2.0 m.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/world/items/traffic_route.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/roads/road_item.h"
#include "game/world/segments/segment.h"
#include "game/world/testing/world_fixture.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// Moves records as the traffic would and writes each call as "enter 3 7" (item type and
// curve or lane), "leave", "enqueue 2 -5" or "update".
struct recording_traffic_t : route_traffic_t {
    bool enter_road_item(traffic_route_t* route, kdop_item_u* item, uint32_t curve) override;
    void leave_road_item(traffic_route_t* route) override;
    bool enqueue_vehicle(traffic_route_t* route, kdop_item_u* item, int32_t lane) override;
    void update_route(traffic_route_t* route) override;

    std::vector<std::string> calls;
};

class path_world : public world_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A road of the look from a to b, linked; length from the nodes unless given.
    road_item_u* add_road(node_item_u* a, node_item_u* b, uint32_t look = 0, float length = 0.0f);
    // A straight road between two new nodes at a and b, directed along b - a.
    road_item_u* add_straight_road(const vec3_t& a, const vec3_t& b, uint32_t look = 0);
    // Gives the road a stand-in segment (taken back before the world goes).
    void give_segment(road_item_u* road);
    // The world's prefab list: one descriptor each.
    void set_prefabs(const std::vector<std::string>& descriptors);
    // A prefab of the list's entry index in the world's items, at the origin unturned.
    prefab_item_u* add_prefab(uint32_t index, uint32_t flags = 0);
    // Binds the node to the prefab's slot and makes the prefab the node's other edge.
    void attach(prefab_item_u* prefab, uint32_t slot, node_item_u* node);

    resource_server_u* server = nullptr;
    recording_traffic_t traffic;

private:
    std::unique_ptr<mounted_folder_t> folder_;
    std::vector<std::unique_ptr<segment_t>> segments_;
    std::vector<road_item_u*> segmented_;
    unsigned generation_ = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
