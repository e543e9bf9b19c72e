// The queues: registration of road items and prefabs, entering, inserting and leaving
// lanes and curves, the order of a road's items and the walk that moves the vehicles.
#include <algorithm>
#include <string>
#include <vector>

#include "game/traffic/tests/traffic_world.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"

namespace zelvo {
namespace {

using traffic_queue = traffic_world;

// Builds the written description of a test junction for set_prefabs. The count n becomes the
// number of curves: with 4 the queue has four heads, so curve 3 is the last that can be entered.
std::string junction(uint32_t n)
{
    return prefab_desc_write(prefab_test_junction(n, 2, false));
}

// Follows the behind links from the lane's head, so the result runs front to back. An index
// outside the pool ends the walk, which makes an empty or unknown lane an empty vector. The size
// check stops a list linked into a ring: it ends at one entry more than the pool holds, and the
// comparison fails instead of hanging.
std::vector<uint32_t> lane_order(const traffic_u& ai, uint32_t road_id, int32_t lane)
{
    std::vector<uint32_t> order;
    for (uint32_t i = ai.get_lane_head(road_id, lane); i < TRAFFIC_POOL_SIZE && order.size() <= TRAFFIC_POOL_SIZE;
         i = ai.vehicles[i].behind)
        order.push_back(i);
    return order;
}

TEST_F(traffic_queue, a_roads_items_register_in_reverse_road_order_whatever_the_order_of_calls)
{
    std::vector<road_item_u*> roads = add_chain(1, 3, 100.0f);
    // A middle item of another length makes the sum tell the items apart: 2 × (100 + 50 + 100) =
    // 500.
    roads[1]->length = 50.0f;
    // All six permutations of three items. Each pass must remove what it added, because the next
    // one expects to start with no queue for road 1.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {2, 0, 1}, {0, 2, 1}, {1, 2, 0}};
    for (const auto& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        for (int i : order) ai->add_road_item(roads[size_t(i)]);
        ai->add_road_item(roads[size_t(order[0])]);  // once only
        const traffic_queue_t* queue = ai->find_road_queue(1);
        ASSERT_NE(queue, nullptr);
        std::vector<road_item_u*> listed;
        for (const auto& item : queue->items) listed.push_back(item.get());
        // The list runs from the far end of the chain to its start, so roads[2] comes first even
        // when it was added last. A repeated add would show here as a fourth entry.
        EXPECT_EQ(listed, (std::vector<road_item_u*>{roads[2], roads[1], roads[0]}));
        EXPECT_FLOAT_EQ(queue->lane_length, (100.0f + 50.0f + 100.0f) * 2.0f);
        for (road_item_u* r : roads) EXPECT_TRUE(ai->remove_road_item(r));
        EXPECT_EQ(ai->find_road_queue(1), nullptr);
    }
}

TEST_F(traffic_queue, removing_a_roads_last_item_flags_the_vehicles_of_all_nine_lanes)
{
    std::vector<road_item_u*> roads = add_chain(1, 2, 100.0f);
    for (road_item_u* r : roads) ai->add_road_item(r);
    std::vector<traffic_vehicle_t*> placed;
    // Lanes run from -4 to 4 with 0 included, which gives the nine vehicles counted below.
    for (int32_t lane = -4; lane <= 4; ++lane) {
        traffic_vehicle_t* v = ai->take_vehicle();
        // All stand on roads[0], so that removing roads[1] first can show that vehicles on the
        // remaining item are left alone.
        ASSERT_TRUE(ai->enqueue_vehicle(v, roads[0], lane)) << lane;
        placed.push_back(v);
    }
    EXPECT_EQ(ai->find_road_queue(1)->vehicle_count, 9u);
    // Density is vehicles over lane_length, and that is twice the summed item length: two items of
    // 100 give 400.
    EXPECT_NEAR(ai->get_road_density(1), 9.0f / 400.0f, 1e-6f);

    EXPECT_TRUE(ai->remove_road_item(roads[1]));
    for (traffic_vehicle_t* v : placed) EXPECT_FALSE(v->is_route_end);
    EXPECT_FLOAT_EQ(ai->find_road_queue(1)->lane_length, 200.0f);

    EXPECT_TRUE(ai->remove_road_item(roads[0]));
    // Flagging takes a vehicle out of its queue at once, but it stays in the active list until
    // ai_step sweeps it.
    for (traffic_vehicle_t* v : placed) {
        EXPECT_TRUE(v->is_route_end) << v->lane;
        EXPECT_FALSE(v->is_queued());
    }
    EXPECT_EQ(ai->find_road_queue(1), nullptr);
    EXPECT_FALSE(ai->remove_road_item(roads[0]));
    ai->ai_step();
    EXPECT_EQ(ai->active_count, 0u) << "gone at the next sweep";
}

TEST_F(traffic_queue, a_prefab_has_a_queue_per_curve_and_flags_them_all_when_it_goes)
{
    set_prefabs({junction(4)});
    prefab_item_u* prefab = add_prefab(0);
    ai->add_prefab(prefab);
    // A second registration must not add another queue for the same prefab.
    ai->add_prefab(prefab);
    ASSERT_EQ(ai->route_queues.size(), 1u);
    EXPECT_EQ(ai->find_route_queue(prefab)->heads.size(), 4u);

    traffic_vehicle_t* a = ai->take_vehicle();
    traffic_vehicle_t* b = ai->take_vehicle();
    traffic_vehicle_t* c = ai->take_vehicle();
    // Set before entering, so that a reset on the way in would be seen.
    a->indicator_first = 1;
    EXPECT_TRUE(ai->enter_prefab_route(a, prefab, 0));
    EXPECT_TRUE(ai->enter_prefab_route(b, prefab, 0));
    EXPECT_TRUE(ai->enter_prefab_route(c, prefab, 3));
    EXPECT_EQ(a->indicator_first, 1) << "the curve's indicator stays";
    EXPECT_EQ(ai->get_route_head(prefab, 0), a->pool_index);
    EXPECT_EQ(ai->get_route_tail(prefab, 0), b->pool_index);
    EXPECT_EQ(ai->find_route_queue(prefab)->vehicle_count, 3u);

    traffic_vehicle_t* d = ai->take_vehicle();
    EXPECT_FALSE(ai->enter_prefab_route(d, prefab, 4)) << "past the curves";
    // This is a new item made from the same description but never given to the traffic: queues
    // belong to the item, not to its description.
    EXPECT_FALSE(ai->enter_prefab_route(d, add_prefab(0), 0)) << "an unregistered prefab";

    EXPECT_TRUE(ai->remove_prefab(prefab));
    EXPECT_TRUE(a->is_route_end && b->is_route_end && c->is_route_end);
    EXPECT_FALSE(ai->remove_prefab(prefab));
    // With the queue gone, asking for a head still has to answer with the no-vehicle index.
    EXPECT_EQ(ai->get_route_head(prefab, 0), TRAFFIC_NO_VEHICLE);
}

TEST_F(traffic_queue, enqueueing_puts_a_vehicle_last_and_refuses_bad_lanes_and_unknown_roads)
{
    road_item_u* road = add_chain(1, 1, 100.0f)[0];
    road_item_u* stray = add_chain(2, 1, 100.0f, vec3_t(50, 0, 0))[0];
    ai->add_road_item(road);
    traffic_vehicle_t* first = ai->take_vehicle();
    traffic_vehicle_t* second = ai->take_vehicle();
    // The two vehicles carry different indicators, one expected to survive joining an empty lane
    // and the other to be cleared by joining behind it.
    first->indicator_first = second->indicator_second = 1;
    ASSERT_TRUE(ai->enqueue_vehicle(first, road, -2));
    EXPECT_EQ(ai->get_lane_head(1, -2), first->pool_index);
    EXPECT_EQ(ai->get_lane_tail(1, -2), first->pool_index);
    EXPECT_EQ(first->indicator_first, 1) << "an empty lane keeps the indicators";
    ASSERT_TRUE(ai->enqueue_vehicle(second, road, -2));
    EXPECT_EQ(ai->get_lane_tail(1, -2), second->pool_index);
    EXPECT_EQ(second->ahead, first->pool_index);
    EXPECT_EQ(first->behind, second->pool_index);
    EXPECT_EQ(second->indicator_second, 0) << "behind another: indicators cleared";

    traffic_vehicle_t* refused = ai->take_vehicle();
    const struct {
        road_item_u* road;
        int32_t lane;
    } bad[] = {{road, 5}, {road, -5}, {stray, 1}};
    for (const auto& c : bad) {
        EXPECT_FALSE(ai->enqueue_vehicle(refused, c.road, c.lane)) << c.lane;
        EXPECT_FALSE(ai->insert_vehicle(refused, c.road, c.lane, 0.5f)) << c.lane;
        EXPECT_FALSE(refused->is_queued());
    }
    EXPECT_EQ(refused->item.get(), stray) << "an unknown road still sets the item";
    EXPECT_EQ(ai->find_road_queue(1)->vehicle_count, 2u);
}

TEST_F(traffic_queue, insertion_orders_vehicles_by_progress_and_by_the_roads_chain)
{
    std::vector<road_item_u*> roads = add_chain(1, 3, 100.0f);
    for (road_item_u* r : roads) ai->add_road_item(r);
    // Lane 1 runs along the chain: roads[2] is furthest along.
    traffic_vehicle_t* ahead = place(roads[1], 1, 80.0f);
    // Placed at 80, 20 and then 50, so the third has to be linked between two others and both of
    // its neighbours' links are exercised.
    traffic_vehicle_t* behind = place(roads[1], 1, 20.0f);
    traffic_vehicle_t* middle = place(roads[1], 1, 50.0f);
    EXPECT_EQ(lane_order(*ai, 1, 1), (std::vector<uint32_t>{ahead->pool_index, middle->pool_index, behind->pool_index}));
    EXPECT_EQ(ahead->behind, middle->pool_index);
    EXPECT_EQ(middle->ahead, ahead->pool_index);

    traffic_vehicle_t* level = place(roads[1], 1, 80.0f);  // equal to the first on the item: behind it
    EXPECT_EQ(ahead->behind, level->pool_index);
    traffic_vehicle_t* front = place(roads[2], 1, 10.0f);  // an item ahead of the head's
    traffic_vehicle_t* back = place(roads[0], 1, 90.0f);   // an item behind everybody
    // The item's place in the chain counts before the distance on it: 10 on roads[2] leads 80 on
    // roads[1], and 90 on roads[0] trails 20 there.
    EXPECT_EQ(lane_order(*ai, 1, 1), (std::vector<uint32_t>{front->pool_index, ahead->pool_index, level->pool_index,
                                                            middle->pool_index, behind->pool_index, back->pool_index}));
    EXPECT_EQ(ai->find_road_queue(1)->vehicle_count, 6u);

    // Against the chain (lane -1) the order turns round.
    traffic_vehicle_t* far = place(roads[0], -1, 30.0f);
    // In the negative lane roads[0] is the furthest along, so equal distances still give a clear
    // order.
    traffic_vehicle_t* near = place(roads[2], -1, 30.0f);
    EXPECT_EQ(lane_order(*ai, 1, -1), (std::vector<uint32_t>{far->pool_index, near->pool_index}));
}

TEST_F(traffic_queue, items_of_different_chains_are_a_malformed_map)
{
    std::vector<road_item_u*> chain = add_chain(1, 3, 100.0f);
    // It shares road id 1 with the chain but is not linked to it, so following the chain can never
    // reach it.
    road_item_u* apart = add_chain(1, 1, 100.0f, vec3_t(500, 0, 0))[0];
    const struct {
        road_item_u *a, *b;
        bool forward, expected;
    } cases[] = {
        {chain[0], chain[2], true, true},   {chain[0], chain[2], false, false},
        {chain[2], chain[0], true, false},  {chain[2], chain[0], false, true},
        {chain[1], chain[1], true, false},
    };
    // True means that b lies ahead of a in the given direction: from chain[0] forward, chain[2] is
    // ahead. An item is not ahead of itself.
    for (const auto& c : cases) EXPECT_EQ(ai->is_ahead_on_road(c.a, c.b, c.forward), c.expected);
    // Emptied so that the message found below can come only from the next call.
    log.clear();
    EXPECT_FALSE(ai->is_ahead_on_road(chain[0], apart, true));
    EXPECT_TRUE(log.contains("Malformed map - supplied road_item_u objects were not part of the same road."));
}

TEST_F(traffic_queue, leaving_with_a_vehicle_still_ahead_flags_that_one_and_keeps_the_queue_sound)
{
    road_item_u* road = add_chain(1, 1, 300.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* a = place(road, 1, 200.0f);
    traffic_vehicle_t* b = place(road, 1, 100.0f);
    traffic_vehicle_t* c = place(road, 1, 50.0f);
    // b leaves from the middle. The vehicle still in front of it is flagged and unlinked too, so
    // the count drops from 3 to 1 and c becomes the head.
    ai->leave_road_item(b);
    EXPECT_TRUE(a->is_route_end);
    EXPECT_FALSE(a->is_queued());
    EXPECT_EQ(lane_order(*ai, 1, 1), (std::vector<uint32_t>{c->pool_index}));
    EXPECT_EQ(c->ahead, TRAFFIC_NO_VEHICLE);
    // -1 is also a real lane number, so the lane alone does not show that a vehicle has left; the
    // item is cleared with it.
    EXPECT_EQ(b->lane, -1);
    EXPECT_EQ(b->item.get(), nullptr);
    EXPECT_EQ(ai->find_road_queue(1)->vehicle_count, 1u);
    ai->ai_step();
    // b has left its queue without being flagged, so it stays active along with c.
    EXPECT_EQ(ai->active_count, 2u) << "the flagged one went at the sweep";
}

TEST_F(traffic_queue, the_walk_moves_head_first_and_hands_a_vehicle_on_once_a_step)
{
    set_prefabs({junction(3)});
    road_item_u* road = add_chain(1, 1, 100.0f)[0];
    prefab_item_u* prefab = add_prefab(0);
    // Joins the prefab to the road's far node, where the head arrives when it runs past 100.
    attach(prefab, 1, road->get_node(1));
    ai->add_road_item(road);
    ai->add_prefab(prefab);
    // The head reaches the prefab in this step; the one behind stays on the road.
    traffic_vehicle_t* head = place(road, 1, 99.0f, 60.0f);
    traffic_vehicle_t* next = place(road, 1, 50.0f, 60.0f);
    ai->move_vehicles();
    EXPECT_EQ(head->item.get(), prefab);
    // Inside a prefab the lane field holds the curve's index.
    EXPECT_EQ(head->lane, 0);
    // The step adds 2, so the head reaches 101 and carries the 1 beyond the road's end onto the
    // curve. A second move in the same step would make it 3.
    EXPECT_NEAR(head->distance, 99.0f + 2.0f - 100.0f, 1e-3f) << "moved once, not again in the prefab's queue";
    EXPECT_EQ(ai->get_route_head(prefab, 0), head->pool_index);
    EXPECT_NEAR(next->distance, 52.0f, 1e-3f) << "the new head of the lane moved too";
    EXPECT_EQ(ai->get_lane_head(1, 1), next->pool_index);
    EXPECT_EQ(ai->find_road_queue(1)->vehicle_count, 1u);
    EXPECT_EQ(ai->find_route_queue(prefab)->vehicle_count, 1u);
    // Wrecks, flagged and moved vehicles stay.
    const float at = next->distance;
    // No new step has begun, so the moved flag from the first walk still holds the vehicle back.
    ai->move_vehicles();
    EXPECT_NEAR(next->distance, at, 1e-6f);
    // Cleared by hand, so that the wreck state alone must keep the vehicle in place.
    next->moved_this_step = false;
    next->wreck = 1;
    ai->move_vehicles();
    EXPECT_NEAR(next->distance, at, 1e-6f);
}

TEST_F(traffic_queue, a_prefab_the_traffic_does_not_know_ends_the_route)
{
    set_prefabs({junction(3)});
    road_item_u* road = add_chain(1, 1, 100.0f)[0];
    prefab_item_u* prefab = add_prefab(0);
    attach(prefab, 1, road->get_node(1));
    // The road is registered but the prefab is not, which is the one difference from the hand-over
    // in the previous test.
    ai->add_road_item(road);
    traffic_vehicle_t* v = place(road, 1, 99.0f, 60.0f);
    ai->move_vehicles();
    // With no queue to enter at the road's end, the vehicle is flagged and taken off the lane
    // rather than left at its head.
    EXPECT_TRUE(v->is_route_end);
    EXPECT_FALSE(v->is_queued());
}

}  // namespace
}  // namespace zelvo
