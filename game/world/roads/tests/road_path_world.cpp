/*
 * Builds a small world for road path tests and logs the traffic calls they cause. SetUp puts a
 * resource server with three road looks into the world; roads and prefabs then go straight into
 * its item list, and prefab descriptors are written to a mounted folder and loaded from there.
 * Segments belong to the fixture and are only lent to roads, so teardown has an order to keep. The
 * recording traffic changes the route's item and lane on entering and enqueueing, and only logs
 * the other two calls.
 */
#include "game/world/roads/tests/road_path_world.h"

#include "game/management/world_def_records.h"
#include "game/world/network/node_item.h"
#include "game/world/segments/segment.h"

namespace zelvo {

bool recording_traffic_t::enter_road_item(traffic_route_t* route, kdop_item_u* item, uint32_t curve)
{
    calls.push_back("enter " + std::to_string(item->get_type()) + " " + std::to_string(curve));
    route->item.set(item);
    // The curve goes into the same field that enqueue_vehicle fills with a lane, so the meaning of
    // route->lane depends on the last call.
    route->lane = int32_t(curve);
    return true;
}

void recording_traffic_t::leave_road_item(traffic_route_t*)
{
    calls.push_back("leave");
}

bool recording_traffic_t::enqueue_vehicle(traffic_route_t* route, kdop_item_u* item, int32_t lane)
{
    calls.push_back("enqueue " + std::to_string(item->get_type()) + " " + std::to_string(lane));
    route->item.set(item);
    route->lane = lane;
    return true;
}

void recording_traffic_t::update_route(traffic_route_t*)
{
    calls.push_back("update");
}

void path_world::SetUp()
{
    world_test::SetUp();
    ASSERT_TRUE(road_item_u::register_class(bank));
    ASSERT_TRUE(prefab_item_u::register_class(bank));
    folder_ = std::make_unique<mounted_folder_t>("/prefab");
    server = static_cast<resource_server_u*>(resource_server_u::create_instance(system));
    server->add_ref();
    server->set_owned(true);
    world->resource_server = server;
    server->road_looks.data = new road_look_t[3];
    server->road_looks.count = 3;
    const struct {
        float median;
        int32_t lanes;
        uint32_t flags;
    } looks[] = {{0.5f, 2, 0}, {0.5f, 3, ROAD_LOOK_ONE_WAY}, {2.0f, 2, 0}};
    for (int32_t i = 0; i < 3; ++i) {
        server->road_looks[i].real1 = 3.5f;
        server->road_looks[i].real2 = looks[i].median;
        server->road_looks[i].lanes = looks[i].lanes;
        server->road_looks[i].flags = looks[i].flags;
    }
}

void path_world::TearDown()
{
    // The roads let go of their segments before the world goes, and the segments are freed only
    // after it, so the world's teardown meets no segment that the fixture owns.
    for (road_item_u* road : segmented_) road->segment = nullptr;
    world_test::TearDown();
    segments_.clear();
    folder_.reset();
}

road_item_u* path_world::add_road(node_item_u* a, node_item_u* b, uint32_t look, float length)
{
    auto* road = static_cast<road_item_u*>(road_item_u::create_instance(system));
    // Read before the append, the count is the index the road is about to get.
    road->save_index = world->items.count;
    road->add_ref();
    road->set_owned(true);
    world->items.append(road);
    road->road_type = look;
    road->set_nodes(a, b);
    if (length > 0.0f) road->length = length;
    return road;
}

road_item_u* path_world::add_straight_road(const vec3_t& a, const vec3_t& b, uint32_t look)
{
    node_item_u* start = add_node(a);
    node_item_u* end = add_node(b);
    // The points must differ: b - a gives the direction, and add_road ignores a length of 0.
    start->direction = end->direction = normalized(b - a);
    return add_road(start, end, look, length(b - a));
}

void path_world::give_segment(road_item_u* road)
{
    segments_.push_back(std::make_unique<segment_t>(false));
    // The road borrows the pointer; it stays valid when the vector grows, because only the
    // unique_ptr moves.
    road->segment = segments_.back().get();
    segmented_.push_back(road);
}

void path_world::set_prefabs(const std::vector<std::string>& descriptors)
{
    delete[] server->prefabs.data;
    server->prefabs.data = new prefab_def_t[descriptors.size()];
    server->prefabs.count = int32_t(descriptors.size());
    for (size_t i = 0; i < descriptors.size(); ++i) {
        // The generation keeps calls apart: the first writes p0_0.pdd, the next p0_1.pdd, so no
        // path is reused for other contents.
        const std::string name = "p" + std::to_string(i) + "_" + std::to_string(generation_) + ".pdd";
        folder_->write(name, descriptors[i]);
        server->prefabs[int32_t(i)].descriptor.set(prefab_desc_obtain(string(("/prefab/" + name).c_str())));
    }
    ++generation_;
}

prefab_item_u* path_world::add_prefab(uint32_t index, uint32_t flags)
{
    auto* prefab = static_cast<prefab_item_u*>(prefab_item_u::create_instance(system));
    prefab->save_index = world->items.count;
    prefab->add_ref();
    prefab->set_owned(true);
    world->items.append(prefab);
    prefab->prefab = index;
    prefab->item_flags = flags;
    return prefab;
}

void path_world::attach(prefab_item_u* prefab, uint32_t slot, node_item_u* node)
{
    prefab->nodes[slot].set(node);
    // A free forward edge is taken first; otherwise the prefab replaces whatever the backward edge
    // held.
    if (node->forward_edge.get_raw())
        node->backward_edge.set(prefab);
    else
        node->forward_edge.set(prefab);
}

}  // namespace zelvo
