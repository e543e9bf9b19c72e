// The spawner over straight test roads: the road by ring and density, the lane by the road's
// look, the item by the ring, the place in the largest gap, the new vehicle's model, body and
// trailer, and removal by distance with the detail levels.
#include <cmath>
#include <set>
#include <string>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/tests/traffic_world.h"
#include "game/traffic/trailer_traffic.h"
#include "zxcore/runtime/random.h"

namespace zelvo {
namespace {

class traffic_spawning : public traffic_spawn_world {
protected:
    // How many logged messages hold the text.
    size_t messages_with(const std::string& text) const
    {
        size_t n = 0;
        for (const auto& entry : log.entries) n += entry.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(traffic_spawning, a_road_receives_when_an_item_node_lies_in_the_ring_and_its_density_is_low)
{
    // One item of 100 m on two lanes each: 200 m of lane.
    const struct {
        const char* name;
        float node_distance;
        uint32_t vehicles;
        bool receives;
    } cases[] = {
        {"a node at 280 m", 280.0f, 0, true},      {"a node at 700 m", 700.0f, 0, true},
        {"a node at 279.9 m", 279.9f, 0, false},   {"a node at 700.1 m", 700.1f, 0, false},
        {"density 0.01", 500.0f, 2, true},         {"density 0.015", 500.0f, 3, false},
    };
    uint32_t road_id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        road_item_u* road = add_chain(road_id, 1, 100.0f, vec3_t(c.node_distance, 0, 0))[0];
        ai->add_road_item(road);
        traffic_queue_t* queue = ai->find_road_queue(road_id);
        ASSERT_NE(queue, nullptr);
        queue->vehicle_count = c.vehicles;
        EXPECT_EQ(ai->choose_spawn_road(vec3_t(0, 0, 0)) == queue, c.receives);
        ai->remove_road_item(road);
        ++road_id;
    }
}

TEST_F(traffic_spawning, the_least_dense_road_wins_and_the_earlier_one_on_a_tie)
{
    for (uint32_t id : {1u, 2u, 3u}) ai->add_road_item(add_chain(id, 1, 100.0f, vec3_t(500, 0, float(id) * 200))[0]);
    traffic_queue_t* q1 = ai->find_road_queue(1);
    traffic_queue_t* q2 = ai->find_road_queue(2);
    traffic_queue_t* q3 = ai->find_road_queue(3);
    EXPECT_EQ(ai->choose_spawn_road(vec3_t(0, 0, 0)), q1);
    q1->vehicle_count = 1;
    EXPECT_EQ(ai->choose_spawn_road(vec3_t(0, 0, 0)), q2);
    q2->vehicle_count = 1;
    q3->vehicle_count = 1;
    EXPECT_EQ(ai->choose_spawn_road(vec3_t(0, 0, 0)), q1);
    // Far from every node: no road.
    EXPECT_EQ(ai->choose_spawn_road(vec3_t(5000, 0, 0)), nullptr);
}

TEST_F(traffic_spawning, lanes_follow_the_look_positive_on_a_one_way_road)
{
    server->road_looks[2].lanes = 1;
    const struct {
        const char* name;
        uint32_t look;
        std::set<int32_t> lanes;
    } cases[] = {
        {"two-way, two lanes", 0, {-2, -1, 1, 2}},
        {"one-way, three lanes", 1, {1, 2, 3}},
        {"one lane", 2, {-1, 1}},
    };
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ai->add_road_item(add_chain(id, 1, 100.0f, vec3_t(0, 0, 0), c.look)[0]);
        v_seed(5);
        std::set<int32_t> seen;
        for (int i = 0; i < 400; ++i) seen.insert(ai->choose_spawn_lane(*ai->find_road_queue(id)));
        EXPECT_EQ(seen, c.lanes);
        ++id;
    }
}

TEST_F(traffic_spawning, the_item_is_one_whose_node_lies_in_the_ring)
{
    // Items of 200 m from 0 to -2000: nodes 0 at 0, -200, ..., -1800; only those at 400 and
    // 600 m are in the ring.
    std::vector<road_item_u*> roads = add_chain(1, 10, 200.0f);
    for (road_item_u* r : roads) ai->add_road_item(r);
    const traffic_queue_t& queue = *ai->find_road_queue(1);
    v_seed(2);
    std::set<road_item_u*> seen;
    for (int i = 0; i < 100; ++i) seen.insert(ai->choose_spawn_item(queue, vec3_t(0, 0, 0)));
    EXPECT_EQ(seen, (std::set<road_item_u*>{roads[2], roads[3]}));
    EXPECT_EQ(ai->choose_spawn_item(queue, vec3_t(0, 0, -20000)), nullptr);
}

TEST_F(traffic_spawning, a_new_vehicle_goes_into_the_middle_of_the_largest_gap)
{
    const struct {
        const char* name;
        float item_length;
        std::vector<float> on_item;  // the curve parameters of the vehicles there
        bool places;
        float t;
    } cases[] = {
        {"an empty item", 100.0f, {}, true, 0.5f},
        {"an occupied item shorter than 3600 m", 3599.0f, {0.2f}, false, 0.0f},
        {"the gap ahead", 4000.0f, {0.2f}, true, 0.6f},
        {"the gap behind", 4000.0f, {0.6f}, true, 0.3f},
        {"a gap between", 4000.0f, {0.9f, 0.3f}, true, 0.6f},
        {"the widest of the gaps between", 4000.0f, {0.9f, 0.7f, 0.1f}, true, 0.4f},
    };
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The item under test sits between two others, which carry vehicles of their own.
        std::vector<road_item_u*> roads = add_chain(id, 3, c.item_length, vec3_t(float(id) * 50, 0, 0));
        for (road_item_u* r : roads) ai->add_road_item(r);
        place(roads[0], 1, 0.5f * c.item_length);
        for (float t : c.on_item) place(roads[1], 1, t * c.item_length);
        place(roads[2], 1, 0.5f * c.item_length);
        place(roads[1], -1, 0.5f * c.item_length);
        float t = 0.0f;
        EXPECT_EQ(ai->choose_spawn_position(*ai->find_road_queue(id), roads[1], 1, &t), c.places);
        if (c.places) {
            EXPECT_NEAR(t, c.t, 1e-4f);
        }
        ai->flag_all_for_removal();
        ai->remove_flagged_vehicles();
        ++id;
    }
}

TEST_F(traffic_spawning, a_spawned_car_stands_on_its_item_with_its_body)
{
    // One item of 200 m along -z from z = 0; the camera 500 m to the side of its node.
    road_item_u* road = add_chain(1, 1, 200.0f)[0];
    ai->add_road_item(road);
    host->camera = vec3_t(500, 0, 0);
    v_seed(11);
    ai->spawn();
    ASSERT_EQ(ai->active_count, 1u);
    traffic_vehicle_t& v = ai->vehicles[ai->active_list[0]];
    EXPECT_EQ(v.item.get(), road);
    EXPECT_TRUE(v.is_queued());
    EXPECT_NEAR(v.t, 0.5f + v.speed * TRAFFIC_PLACE_STEP / 200.0f, 1e-4f);
    EXPECT_FALSE(v.is_route_end) << "more than 400 m from the camera";
    EXPECT_EQ(v.previous.position, v.current.position);
    EXPECT_EQ(v.interpolated.position, v.current.position);
    EXPECT_NEAR(v.current.position.z, -100.0f, 1.0f);
    EXPECT_GE(v.speed, 15.0f);
    EXPECT_LE(v.speed, 25.0f);
    // The body: the model's collision box (a car's 4 m, a truck's 8 m), material 6, the
    // traffic's listener.
    const float body_length = ai->models[v.model_index]->attachable ? 8.0f : 4.0f;
    ASSERT_NE(v.body, nullptr);
    EXPECT_NEAR(v.body->get_mass(), TRAFFIC_BODY_MASS, 1e-3f);
    EXPECT_FALSE(v.body->get_gravity_mode());
    EXPECT_LT(length(v.body->get_current_placement().position - v.current.position), 1e-4f);
    ASSERT_EQ(v.shapes.count, 1u);
    EXPECT_EQ(v.shapes[0]->get_material(), TRAFFIC_MATERIAL);
    EXPECT_EQ(v.shapes[0]->get_surface_index(), TRAFFIC_BODY_SURFACE);
    EXPECT_EQ(v.shapes[0]->get_listener(), &ai->contact_listener);
    EXPECT_EQ(v.shapes[0]->get_user_data(), &v);
    EXPECT_NEAR(v.first_shape_size.z, body_length, 1e-5f);
    EXPECT_NEAR(v.length_measure, (2.25f * body_length) * (2.25f * body_length), 1e-3f);

    // Each lane of the short item takes one vehicle, in its middle, and then no more.
    for (int i = 0; i < 40; ++i) ai->spawn();
    ASSERT_EQ(ai->active_count, 4u);
    std::set<int32_t> lanes;
    for (uint32_t i = 0; i < ai->active_count; ++i) {
        const traffic_vehicle_t& w = ai->vehicles[ai->active_list[i]];
        lanes.insert(w.lane);
        EXPECT_NEAR(w.t, 0.5f, 0.01f);
    }
    EXPECT_EQ(lanes, (std::set<int32_t>{-2, -1, 1, 2}));
    // A wreck on the item keeps every lane free of new vehicles.
    for (uint32_t index : {ai->active_list[1], ai->active_list[2], ai->active_list[3]}) ai->remove_vehicle(index);
    v.wreck = 1;
    ai->unlink_vehicle(v.pool_index);
    ai->listed.push_back(v.pool_index);
    for (int i = 0; i < 20; ++i) ai->spawn();
    EXPECT_EQ(ai->active_count, 1u);
    ai->remove_vehicle(v.pool_index);
    EXPECT_TRUE(ai->listed.empty());
    ai->spawn();
    EXPECT_EQ(ai->active_count, 1u);
}

TEST_F(traffic_spawning, a_vehicle_placed_within_400_m_is_gone_at_the_next_sweep)
{
    road_item_u* road = add_chain(1, 1, 200.0f)[0];
    ai->add_road_item(road);
    // The node 302 m away, the item's middle 285 m.
    host->camera = vec3_t(285, 0, -100);
    v_seed(11);
    ai->spawn();
    ASSERT_EQ(ai->active_count, 1u);
    EXPECT_TRUE(ai->vehicles[ai->active_list[0]].is_route_end);
    // The camera moves off, so that nothing spawns again.
    host->camera = vec3_t(0, 0, 100000);
    ai->ai_step();
    EXPECT_EQ(ai->active_count, 0u);
}

TEST_F(traffic_spawning, a_truck_finds_no_trailer_in_an_empty_storage_and_says_so_once)
{
    unsigned trailers = 0;
    for (int i = 0; i < 20; ++i) {
        const uint32_t index = ai->spawn_vehicle(true);
        ASSERT_NE(index, TRAFFIC_NO_VEHICLE);
        EXPECT_TRUE(ai->models[ai->vehicles[index].model_index]->attachable);
        trailers += ai->vehicles[index].trailer ? 1 : 0;
        ai->remove_vehicle(index);
    }
    EXPECT_EQ(trailers, 0u);
    EXPECT_EQ(messages_with("The trailer storage is empty"), 1u);
    EXPECT_EQ(ai->truck_count, 0u);
}

TEST_F(traffic_spawning, the_truck_lane_takes_a_truck_while_fewer_than_eight_live)
{
    const struct {
        uint32_t trucks;
        bool truck;
    } cases[] = {{0, true}, {7, true}, {8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trucks);
        ai->truck_count = c.trucks;
        const uint32_t index = ai->spawn_vehicle(true);
        ASSERT_NE(index, TRAFFIC_NO_VEHICLE);
        const traffic_vehicle_t& v = ai->vehicles[index];
        EXPECT_EQ(ai->models[v.model_index]->attachable, c.truck);
        EXPECT_EQ(ai->truck_count, c.trucks + (c.truck ? 1 : 0));
        if (c.truck) {
            EXPECT_NEAR(v.length_measure, 18.0f * 18.0f, 1e-2f);
        }
        ai->remove_vehicle(index);
        EXPECT_EQ(ai->truck_count, c.trucks);
    }
    // Outside the truck lane always the slot's car.
    ai->truck_count = 0;
    const uint32_t index = ai->spawn_vehicle(false);
    ASSERT_NE(index, TRAFFIC_NO_VEHICLE);
    EXPECT_FALSE(ai->models[ai->vehicles[index].model_index]->attachable);
}

TEST_F(traffic_spawning, distance_sets_the_detail_level_flags_far_vehicles_and_removes_far_wrecks)
{
    const struct {
        float distance;
        uint32_t level;
        bool flagged;
    } levels[] = {{350.5f, 0, false}, {349.5f, 1, false}, {150.5f, 1, false}, {149.5f, 2, false},
                  {50.5f, 2, false},  {49.5f, 3, false},  {749.0f, 0, false}, {751.0f, 0, true}};
    for (const auto& c : levels) {
        SCOPED_TRACE(c.distance);
        traffic_vehicle_t* v = ai->take_vehicle();
        v->current.position = vec3_t(c.distance, 0, 0);
        ai->update_distances();
        EXPECT_EQ(v->detail_level, c.level);
        EXPECT_EQ(v->is_route_end, c.flagged);
        ai->remove_vehicle(v->pool_index);
    }
    // A wreck is measured from its body and goes beyond 200 m in the same step.
    for (float distance : {199.0f, 201.0f}) {
        SCOPED_TRACE(distance);
        const uint32_t index = ai->spawn_vehicle(false);
        ASSERT_NE(index, TRAFFIC_NO_VEHICLE);
        traffic_vehicle_t& v = ai->vehicles[index];
        v.wreck = 1;
        v.body->set_world_placement(placement_t(vec3_t(0, 0, distance), quat_t()));
        ai->update_distances();
        EXPECT_EQ(ai->active_count, distance < 200.0f ? 1u : 0u);
        if (ai->active_count) ai->remove_vehicle(index);
    }
}

TEST_F(traffic_spawning, a_straight_road_run_for_two_minutes_fills_up_away_from_the_camera)
{
    // Two lanes each way, 4 km of items of 100 m; the camera on the road 500 m from its middle.
    std::vector<road_item_u*> roads = add_chain(1, 40, 100.0f);
    for (road_item_u* r : roads) ai->add_road_item(r);
    host->camera = vec3_t(0, 0, -1500);
    v_seed(21);
    bool known[TRAFFIC_POOL_SIZE] = {};
    unsigned most = 0, most_trucks = 0, spawned = 0;
    for (int step = 0; step < 120 * 30; ++step) {
        ai->ai_step();
        most = std::max(most, unsigned(ai->active_count));
        most_trucks = std::max(most_trucks, unsigned(ai->truck_count));
        bool active[TRAFFIC_POOL_SIZE] = {};
        for (uint32_t i = 0; i < ai->active_count; ++i) {
            const uint32_t index = ai->active_list[i];
            const traffic_vehicle_t& v = ai->vehicles[index];
            active[index] = true;
            if (known[index]) continue;
            // New this step: placed at least 400 m away, then moved one step at most.
            ++spawned;
            ASSERT_GE(length(v.current.position - host->camera), 400.0f - 1.0f) << "step " << step;
        }
        std::copy(active, active + TRAFFIC_POOL_SIZE, known);
    }
    EXPECT_GT(spawned, 20u);
    EXPECT_GT(most, 10u);
    EXPECT_LE(most, TRAFFIC_POOL_SIZE);
    EXPECT_LE(most_trucks, TRAFFIC_MAX_TRUCKS);
}

}  // namespace
}  // namespace zelvo
