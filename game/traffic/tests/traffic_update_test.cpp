// The pool and the frame update: AI steps by frame time, interpolation and the body,
// accelerating and braking, wheel spin, the horn reply, removal of every vehicle, the
// placements the map shows, the police's random road and the one-shot horn.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/physics/ode_actor.h"
#include "game/physics/ode_scene.h"
#include "game/physics/ode_server.h"
#include "game/traffic/tests/traffic_world.h"
#include "game/ui/map/ui_comp_map_overlay.h"
#include "soundbase/sound_unit.h"
#include "zxcore/runtime/random.h"

namespace zelvo {
namespace {

using traffic_update = traffic_world;

// A step runs only once the accumulated time exceeds the step length. A frame of exactly one step
// therefore runs none and leaves the whole step in the accumulator. With a step of 1/30 s, a frame
// of 0.11 s runs three steps, moves the car 3 × 20/30 = 2 m and leaves 0.01 s.
TEST_F(traffic_update, frame_times_run_whole_ai_steps_and_interpolate_the_rest)
{
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    // (frame time, AI steps it runs)
    const struct {
        float dt;
        unsigned steps;
    } cases[] = {{0.02f, 0}, {TRAFFIC_AI_STEP, 0}, {0.11f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        // At the fast road's least speed: no acceleration between the steps.
        traffic_vehicle_t* v = place(road, 1, 100.0f, 20.0f);
        // Each case starts without time left over from the one before, otherwise its step count
        // would shift.
        ai->accumulator = 0.0f;
        v_seed(1);
        const float before = v->distance;
        ai->update(c.dt, traffic_frame_t());
        EXPECT_NEAR(v->distance - before, float(c.steps) * TRAFFIC_AI_STEP * 20.0f, 1e-3f);
        EXPECT_NEAR(ai->accumulator, c.dt - float(c.steps) * TRAFFIC_AI_STEP, 1e-6f);
        // Drawn between the last two steps at accumulator / step.
        placement_t expected;
        expected.interpolate(v->previous, v->current, ai->accumulator / TRAFFIC_AI_STEP);
        EXPECT_NEAR(length(v->interpolated.position - expected.position), 0.0f, 1e-4f);
        ai->remove_vehicle(v->pool_index);
    }
}

TEST_F(traffic_update, the_body_stands_at_the_interpolated_placement)
{
    // The server is declared before the scene, so the scene is destroyed first.
    ode_physics_server_t server;
    std::unique_ptr<physics_scene_t> scene(server.create_scene(1.0f));
    ASSERT_NE(scene, nullptr);
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    traffic_vehicle_t* v = place(road, 1, 100.0f, 10.0f);
    // The record owns its body and deletes it when it goes.
    physics_dynamic_actor_t* body = v->body = scene->create_dynamic_actor();
    // 0.05 s runs one AI step and leaves about half a step, so the interpolated placement lies
    // between previous and current.
    ai->update(0.05f, traffic_frame_t());
    EXPECT_LT(length(body->get_current_placement().position - v->interpolated.position), 1e-3f);
    // The car must really have moved in the step. With previous equal to current, the check above
    // could not tell the interpolated placement from either end.
    EXPECT_NE(v->previous.position.z, v->current.position.z);
    // The record goes while the scene still lives, since it deletes the body the scene made.
    ai->remove_vehicle(v->pool_index);
    EXPECT_EQ(v->body, nullptr);
}

// Rising speed gains 10/30 a step: 5 becomes 5.33, while 19.9 would reach 20.23 and is held at the
// target of 20. A target below the speed is taken over in one call, here 20 to 12, and sets the
// brake light timer to 1 s. Equal speeds leave the timer alone.
TEST_F(traffic_update, speeds_rise_by_ten_a_second_and_drop_at_once_with_the_brake_light)
{
    traffic_vehicle_t* v = ai->take_vehicle();
    const struct {
        float speed, target, after;
        bool brakes;
    } cases[] = {
        {5.0f, 20.0f, 5.0f + 10.0f * TRAFFIC_AI_STEP, false},
        {19.9f, 20.0f, 20.0f, false},  // capped at the target
        {20.0f, 12.0f, 12.0f, true},   // braking is immediate
        {12.0f, 12.0f, 12.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        v->speed = c.speed;
        v->target_speed = c.target;
        // Cleared so that a timer above zero can only come from this call.
        v->brake_light_timer = 0.0f;
        ai->accelerate(v);
        EXPECT_FLOAT_EQ(v->speed, c.after);
        EXPECT_FLOAT_EQ(v->brake_light_timer, c.brakes ? 1.0f : 0.0f);
    }
    // The brake light stays on for a second of steps.
    v->brake_light_timer = 1.0f;
    // 40 calls are more than the 30 steps of one second, so a light that never goes out fails too.
    unsigned lit = 0;
    for (int i = 0; i < 40; ++i) {
        ai->update_lights(v);
        if (v->light_flags & TRAFFIC_LIGHT_BRAKE) ++lit;
    }
    EXPECT_EQ(lit, 30u);
}

// The angle is in degrees: speed × step / radius gives radians. At 30 m/s one step covers 1 m,
// which on a radius of 1 is 1 rad or 57.2958°, and on half the radius twice that. From 350° the
// sum of 407.2958° wraps to 47.2958°.
TEST_F(traffic_update, wheels_spin_by_speed_and_radius)
{
    traffic_vehicle_t* v = ai->take_vehicle();
    const struct {
        float speed, radius, angle_before, angle_after;
    } cases[] = {
        {30.0f, 1.0f, 0.0f, 57.295776f},
        {30.0f, 0.5f, 0.0f, 114.59155f},
        {30.0f, 1.0f, 350.0f, 47.295776f},  // wraps at 360
        {0.0f, 1.0f, 10.0f, 10.0f},
    };
    for (const auto& c : cases) {
        v->speed = c.speed;
        v->wheel_radius = c.radius;
        v->wheel_angle = c.angle_before;
        ai->spin_wheels(v);
        EXPECT_NEAR(v->wheel_angle, c.angle_after, 1e-3f) << c.speed << " " << c.radius;
    }
}

// All twenty flags start true, so any that turn false show the draw has happened. It has not at 1
// s and has by 1.8 s. The draw is random, hence the loose bounds: more than five still wave, but
// not all.
TEST_F(traffic_update, the_horn_reply_draws_the_wave_flags_after_its_delay)
{
    for (int i = 0; i < 20; ++i) ai->take_vehicle()->wave_done = true;
    v_seed(7);
    ai->start_horn_reply();
    ai->update(1.0f, traffic_frame_t());
    unsigned waving = 0;
    for (uint32_t i = 0; i < ai->active_count; ++i) waving += ai->vehicles[ai->active_list[i]].wave_done;
    EXPECT_EQ(waving, 20u) << "not yet after 1 s";
    ai->update(0.8f, traffic_frame_t());
    waving = 0;
    for (uint32_t i = 0; i < ai->active_count; ++i) waving += ai->vehicles[ai->active_list[i]].wave_done;
    EXPECT_GT(waving, 5u);
    EXPECT_LT(waving, 20u);
}

// Flagging only marks the records and returns how many there are; they stay in the pool until the
// next AI step sweeps them. The sweep must leave the active list, the free list, the lane's head
// and the road's vehicle count in agreement, so each is checked.
TEST_F(traffic_update, flagging_all_for_removal_counts_them_and_the_sweep_frees_them)
{
    EXPECT_EQ(ai->flag_all_for_removal(), 0u);
    road_item_u* road = add_chain(1, 1, 400.0f)[0];
    ai->add_road_item(road);
    for (float d : {300.0f, 200.0f, 100.0f}) place(road, 1, d);
    EXPECT_EQ(ai->flag_all_for_removal(), 3u);
    ai->ai_step();
    EXPECT_EQ(ai->active_count, 0u);
    EXPECT_EQ(ai->free_count, TRAFFIC_POOL_SIZE);
    EXPECT_EQ(ai->get_lane_head(1, 1), TRAFFIC_NO_VEHICLE);
    EXPECT_EQ(ai->find_road_queue(1)->vehicle_count, 0u);
}

// Free indices are handed out from the end of the free list, and take_vehicle returns null once
// the pool is empty, which ends the loop. The active list keeps the order of taking, so after the
// eleventh record goes, the twelfth moves up to position 10.
TEST_F(traffic_update, the_pool_hands_out_fifty_records_and_takes_them_back_in_order)
{
    std::vector<uint32_t> taken;
    while (traffic_vehicle_t* v = ai->take_vehicle()) taken.push_back(v->pool_index);
    ASSERT_EQ(taken.size(), TRAFFIC_POOL_SIZE);
    EXPECT_EQ(taken.front(), 49u) << "the last free index first";
    ai->remove_vehicle(taken[10]);
    EXPECT_EQ(ai->active_count, TRAFFIC_POOL_SIZE - 1);
    EXPECT_EQ(ai->active_list[10], taken[11]) << "removal closes the gap in order";
    // The index just freed is the only free one, so it must come back.
    EXPECT_EQ(ai->take_vehicle()->pool_index, taken[10]);
    ai->remove_vehicle(TRAFFIC_POOL_SIZE);  // outside the pool: nothing
    EXPECT_EQ(ai->active_count, TRAFFIC_POOL_SIZE);
}

// Three records cover the choice: a car without a trailer, a truck with one, and a wreck that has
// a trailer but is left out because of its wreck flag.
TEST_F(traffic_update, the_map_gets_the_vehicles_that_tow_a_live_trailer)
{
    traffic_vehicle_t* car = ai->take_vehicle();
    traffic_vehicle_t* truck = ai->take_vehicle();
    traffic_vehicle_t* wreck = ai->take_vehicle();
    truck->trailer = test_item_u::create_instance(system);
    truck->trailer->add_ref();
    truck->trailer->set_owned(true);
    wreck->trailer = test_item_u::create_instance(system);
    wreck->trailer->add_ref();
    wreck->trailer->set_owned(true);
    wreck->wreck = 1;
    truck->interpolated.position = vec3_t(1, 2, 3);
    // The list starts with a stale entry, to show that the call empties it before filling it.
    std::vector<const placement_t*> out{&car->interpolated};
    ai->collect_vehicle_placements(&out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], &truck->interpolated);
    ASSERT_NE(map_vehicle_source, nullptr) << "the traffic feeds the map";
    array_dyn_t<placement_t> shown;
    map_vehicle_source(&shown);
    ASSERT_EQ(shown.count, 1);
    EXPECT_EQ(shown[0].position.y, 2.0f);
    unit_base_t::release_owned(ai);
    // The test releases the traffic itself to see the map's source cleared. The null pointer then
    // keeps TearDown from releasing it a second time.
    ai = nullptr;
    EXPECT_EQ(map_vehicle_source, nullptr) << "and stops when it goes";
}

TEST_F(traffic_update, the_police_road_is_null_without_roads_and_else_a_registered_item)
{
    EXPECT_EQ(ai->pick_random_road_item(), nullptr);
    std::vector<road_item_u*> one = add_chain(1, 3, 100.0f);
    std::vector<road_item_u*> two = add_chain(2, 2, 100.0f, vec3_t(50, 0, 0));
    for (road_item_u* r : one) ai->add_road_item(r);
    for (road_item_u* r : two) ai->add_road_item(r);
    v_seed(3);
    unsigned seen_one = 0, seen_two = 0;
    // The roads have three and two items. A draw by road would give about 100 each and a draw by
    // item about 120 and 80; the bound of 50 holds for both.
    for (int i = 0; i < 200; ++i) {
        road_item_u* r = as_road(ai->pick_random_road_item());
        ASSERT_NE(r, nullptr);
        (r->road_id == 1 ? seen_one : seen_two)++;
    }
    EXPECT_GT(seen_one, 50u);
    EXPECT_GT(seen_two, 50u);
}

// Kept outside the test because record_horn is stored as a plain function pointer and cannot
// capture anything.
std::vector<std::string> horn_calls;
sound_u* last_horn = nullptr;
unit_system_t* horn_system = nullptr;

// Stands in for the host's one-shot call: notes its arguments as "name flags tag" and returns a
// real sound unit. The state is zeroed so that a request bit found later was set by play_horn_at.
// The added reference is given back at the end of the test. horn_system must be set before the
// first call.
sound_u* record_horn(const string& name, unsigned flags, int tag)
{
    horn_calls.push_back(std::string(name.c_str()) + " " + std::to_string(flags) + " " + std::to_string(tag));
    last_horn = static_cast<sound_u*>(sound_u::create_instance(horn_system));
    last_horn->state = 0;
    last_horn->add_ref();
    return last_horn;
}

TEST_F(traffic_update, the_collision_horn_is_a_positioned_one_shot)
{
    // The table is shared by the whole process, so the host's entry is kept and put back.
    const auto saved = engine_api_table._snd_create_oneshot;
    engine_api_table._snd_create_oneshot = nullptr;
    ai->play_horn_at(vec3_t(1, 2, 3));  // without the host's sounds: nothing
    horn_calls.clear();
    horn_system = system;
    engine_api_table._snd_create_oneshot = record_horn;
    ai->play_horn_at(vec3_t(1, 2, 3));
    // Restored before the first ASSERT, which would leave the function on failure with the
    // recorder still installed.
    engine_api_table._snd_create_oneshot = saved;
    ASSERT_EQ(horn_calls.size(), 1u);
    EXPECT_EQ(horn_calls[0], "/sound/ai/aihorn0.ogg 1 10");
    ASSERT_NE(last_horn, nullptr);
    EXPECT_EQ(last_horn->position[1], 2.0f);
    EXPECT_NE(last_horn->state & SOUND_REQUESTED, 0u);
    unit_base_t::release_link(last_horn);
    last_horn = nullptr;
}

}  // namespace
}  // namespace zelvo
