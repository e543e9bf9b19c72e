// The player's truck's cab: the style by the interior's folder, the gauges, steering wheel
// and book from the truck's state, the driver's seat, the mirror side, the cab camera's
// matrices, drawing only in the cab view, the storage's lent resources, and the wipers'
// switch and sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/actors/base_camera.h"
#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "game_actor_sim.h"
#include "zxcore/math/rotation.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {
namespace {

using game_actor_cab = game_actor_sim;

constexpr float GAUGE_FRAME = 0.5f;  // the sample gauges' and steering wheel's frame time

// Where the channel stands, in seconds from frame 0, for the sample's 0.5 s frames.
float channel_time(unit_base_t* model, int channel)
{
    // A missing model or channel gives -1, below the positions the gauges are expected at, so the
    // comparisons fail instead of reading through a null pointer. Frame 1 plus 0.25 s stands at
    // 0.75.
    model_object_u* object = model ? dynamic_cast<model_object_u*>(model) : nullptr;
    const model_channel_t* state = object && channel >= 0 ? object->get_channel(uint32_t(channel)) : nullptr;
    if (!state) return -1.0f;
    return float(state->frame) * GAUGE_FRAME + float(state->frame_time);
}

// Sounds and clears are recorded here in the order they happen. The list outlives a test, so a
// test that reads it has to start from an empty one.
std::vector<std::string> events;

sound_u* record_oneshot(const string& name, unsigned, int)
{
    events.push_back(name.c_str());
    return nullptr;
}

void record_clear(r_context_t*, bool colour, bool depth, bool stencil)
{
    // The digits stand for colour, depth and stencil, so "clear 011" leaves the colours alone.
    events.push_back(std::string("clear ") + (colour ? "1" : "0") + (depth ? "1" : "0") + (stencil ? "1" : "0"));
}

// The same truck is loaded again for each row, so this also checks that a new interior replaces
// the channels of the one before: after the classic cab the fan channel must be gone and the book
// channel there. The log is checked for the module's messages, so a part that loads with a
// complaint fails the row.
TEST_F(game_actor_cab, the_interior_folder_picks_the_modern_or_the_classic_cab_with_its_fan_or_book)
{
    game_actor_u* truck = started_actor();
    driveable_vehicle_data_u* data = truck->get_truck_data();
    ASSERT_NE(data, nullptr);
    struct row_t {
        const char* interior;
        bool modern;
    };
    const row_t rows[] = {
        {"/vehicle/interior/modern/interior.pmd", true},
        {"/vehicle/interior/classic/interior.pmd", false},
    };
    for (const row_t& row : rows) {
        model_desc_u* desc = model_desc_obtain(string(row.interior));
        ASSERT_NE(desc, nullptr) << row.interior;
        data->interior_model.set(desc);
        capture_log_t log;
        truck->load_interior();
        EXPECT_FALSE(log.contains("[game_actor]")) << row.interior;
        EXPECT_EQ(truck->modern_interior, row.modern) << row.interior;
        EXPECT_EQ(truck->fan_channel >= 0, row.modern) << row.interior;
        EXPECT_EQ(truck->book_channel >= 0, !row.modern) << row.interior;
        for (unit_base_t* model : {truck->interior_model, truck->mirrors_model, truck->cab_anim_model, truck->hood_model})
            EXPECT_NE(truck->cab_object(model), nullptr) << row.interior;
        for (int channel : {truck->speedometer_channel, truck->rpm_gauge_channel, truck->fuel_gauge_channel,
                            truck->steering_wheel_channel, truck->cab_wiper_channel})
            EXPECT_GE(channel, 0) << row.interior;
        EXPECT_NE(truck->cab_camera_packet, nullptr);
        EXPECT_NE(truck->cab_scene_light, nullptr);
        EXPECT_EQ(truck->wiper_angle, row.modern ? 8.0f : 10.5f) << "the blade waits at its style's rest";
    }
    // Without an interior the truck has no cab: nothing of it is made or drawn.
    data->interior_model.reset();
    truck->load_interior();
    EXPECT_EQ(truck->interior_model, nullptr);
    EXPECT_EQ(truck->cab_anim_model, nullptr);
    EXPECT_EQ(truck->cab_camera_packet, nullptr);
    EXPECT_EQ(truck->cab_wiper_channel, -1);
    // Cab view without a cab: the mirror side has to be none in spite of the view, and update_cab
    // must get through with null models and a wiper channel of -1.
    truck->set_camera_mode(ACTOR_CAMERA_CAB);
    EXPECT_EQ(truck->get_mirror_side(), MIRROR_SIDE_NONE);
    truck->update_cab(dt);
}

// The scales are tested here without a truck. 200 * 0.00564883 is about 1.13 and is held at 1;
// 1500 rpm at 0.375 puts full scale at 4000, which 5000 exceeds. Side speed 2 adds 4 * 0.018 =
// 0.072 to the swing, -2 takes as much away, and the swing stays within -1 and 1. The book runs
// the other way: swing 0.5 gives 0.25, swing 1 gives 0, and swing -1 ends at 0.99, as the steering
// does at full right.
TEST(cab_gauges, positions_follow_steering_speed_engine_and_side_speed_within_their_scales)
{
    struct row_t {
        const char* what;
        float got;
        float expected;
    };
    const row_t rows[] = {
        {"steering full left", cab_steering_position(1.0f), 0.0f},
        {"steering straight", cab_steering_position(0.0f), 0.5f},
        {"steering full right", cab_steering_position(-1.0f), 0.99f},
        {"60 km/h", cab_speedometer_position(60.0f), 60.0f * 0.00564883f},
        {"177 km/h is full scale", cab_speedometer_position(177.0f), 177.0f * 0.00564883f},
        {"200 km/h stays at full scale", cab_speedometer_position(200.0f), 1.0f},
        {"reversing", cab_speedometer_position(-10.0f), 0.0f},
        {"1500 rpm", cab_rpm_gauge_position(1500.0f, true), 0.375f},
        {"5000 rpm", cab_rpm_gauge_position(5000.0f, true), 1.0f},
        {"engine off", cab_rpm_gauge_position(1500.0f, false), 0.0f},
        {"no side speed", cab_book_swing(0.5f, 0.0f), 0.5f},
        {"side speed 2", cab_book_swing(0.5f, 2.0f), 0.5f + 4.0f * 0.018f},
        {"side speed -2", cab_book_swing(0.5f, -2.0f), 0.5f - 4.0f * 0.018f},
        {"swing held at 1", cab_book_swing(0.99f, 10.0f), 1.0f},
        {"swing held at -1", cab_book_swing(-0.99f, -10.0f), -1.0f},
        {"book at swing 0.5", cab_book_position(0.5f), 0.25f},
        {"book at swing -1", cab_book_position(-1.0f), 0.99f},
        {"book at swing 1", cab_book_position(1.0f), 0.0f},
    };
    for (const row_t& row : rows) EXPECT_NEAR(row.got, row.expected, 1e-6f) << row.what;
}

// Checks that the truck's state reaches the right channel. The expected steering and speed
// positions come from the same functions that cab_gauges tests with fixed numbers, while the fuel
// gauge's time is the tank's value itself.
TEST_F(game_actor_cab, the_gauges_and_steering_wheel_stand_where_the_truck_state_puts_them)
{
    game_actor_u* truck = started_actor();
    const engine_api_t saved = engine_api_table;
    // render_cab gets a null context here, so the clear has to go to the recorder and not to the
    // engine.
    engine_api_table.gfx_clear = record_clear;
    struct row_t {
        float tank;
        float steering;
        bool engine;
    };
    const row_t rows[] = {{0.5f, 1.0f, false}, {1.0f, 0.0f, false}, {0.2f, -1.0f, true}};
    truck->set_camera_mode(ACTOR_CAMERA_CAB);
    for (const row_t& row : rows) {
        truck->tank = row.tank;
        truck->engine_on = row.engine;
        truck->get_vehicle()->set_steering(row.steering);
        truck->update_cab(dt);
        truck->render_cab(nullptr);
        EXPECT_NEAR(channel_time(truck->cab_anim_model, truck->fuel_gauge_channel), row.tank, 1e-4f) << row.tank;
        EXPECT_NEAR(channel_time(truck->cab_anim_model, truck->steering_wheel_channel),
                    cab_steering_position(row.steering), 1e-4f)
            << row.steering;
        const float rpm = channel_time(truck->cab_anim_model, truck->rpm_gauge_channel);
        // The test does not set the running engine's speed, so the needle has a known place only
        // when the engine is off.
        if (!row.engine) {
            EXPECT_NEAR(rpm, 0.0f, 1e-6f) << "a stopped engine reads 0 whatever the needle";
        }
        EXPECT_NEAR(channel_time(truck->cab_anim_model, truck->speedometer_channel),
                    cab_speedometer_position(truck->get_vehicle_speed_kmh()), 1e-4f);
    }
    engine_api_table = saved;
}

TEST_F(game_actor_cab, the_cab_is_drawn_only_in_the_cab_view_and_its_camera_follows_the_head)
{
    game_actor_u* truck = started_actor();
    const engine_api_t saved = engine_api_table;
    engine_api_table.gfx_clear = record_clear;
    events.clear();
    for (int mode : {ACTOR_CAMERA_FREE, ACTOR_CAMERA_CHASE, ACTOR_CAMERA_BUMPER, ACTOR_CAMERA_TOP, ACTOR_CAMERA_ROADSIDE}) {
        truck->set_camera_mode(mode);
        truck->render_cab(nullptr);
        truck->render_interior_mirrors(nullptr);
    }
    // The message is evaluated only when the check fails, and then events has a first entry;
    // front() on an empty vector would be undefined behaviour.
    EXPECT_TRUE(events.empty()) << events.front();
    truck->set_camera_mode(ACTOR_CAMERA_CAB);
    truck->render_cab(nullptr);
    engine_api_table = saved;
    // One entry for one render_cab: with depth and stencil wiped, what was drawn before cannot
    // cover the cab, while its colours stay in the picture.
    EXPECT_EQ(events, (std::vector<std::string>{"clear 011"})) << "the depth is cleared under the cab";

    // The packet holds the eye frame turned by the head: the view matrix takes a point
    // ahead of the turned head to straight ahead.
    struct row_t {
        float yaw;
        int side;
    };
    const row_t rows[] = {{30.0f, MIRROR_SIDE_LEFT}, {0.0f, MIRROR_SIDE_RIGHT}, {-45.0f, MIRROR_SIDE_RIGHT}};
    for (const row_t& row : rows) {
        truck->head_yaw = row.yaw;
        // Called after the yaw is set and before the matrices are read, so that they show this
        // row's head and not the last one's.
        truck->update_model_placement(nullptr);
        EXPECT_EQ(truck->get_mirror_side(), row.side) << row.yaw;
        mat4_t expected_view, expected_inverse;
        // The eye sits at the origin: only the head's turn enters the cab's matrices, not the
        // truck's place. The view matrix is the inverse of this placement, and matrix_inv is the
        // matrix of the placement itself.
        const placement_t eye(vec3_t(0, 0, 0), camera_turn_y(row.yaw));
        eye.compute_inverse_matrix(&expected_view);
        eye.compute_matrix(&expected_inverse);
        mat4_t view, projection;
        truck->get_cab_camera_matrices(&view, &projection);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(view[i], expected_view[i], 1e-5f) << row.yaw << " at " << i;
            EXPECT_NEAR(truck->cab_camera_packet->matrix_inv[i], expected_inverse[i], 1e-5f) << row.yaw << " at " << i;
        }
    }
    truck->set_camera_mode(ACTOR_CAMERA_CHASE);
    // Yaw 30 gave the left mirror in the cab view, so a side of none can come only from the change
    // of view.
    truck->head_yaw = 30.0f;
    EXPECT_EQ(truck->get_mirror_side(), MIRROR_SIDE_NONE) << "no mirror outside the cab view";
}

// A seat too near the truck's origin counts as none: squared length 0.09 gives no driver, while
// 0.31623 squared, just over 0.1, gives one. The rows alternate, so create_driver also has to take
// an earlier driver away. The last row leaves a driver for the checks further down.
TEST_F(game_actor_cab, a_driver_sits_at_the_wheel_only_on_a_seat_and_steers_with_the_truck)
{
    game_actor_u* truck = started_actor();
    driveable_vehicle_data_u* data = truck->get_truck_data();
    ASSERT_NE(data, nullptr);
    struct row_t {
        vec3_t seat;
        bool driver;
    };
    const row_t rows[] = {
        {vec3_t(0.3f, 0.0f, 0.0f), false},      // squared length 0.09
        {vec3_t(0.0f, 0.0f, 0.31623f), true},   // 0.1
        {vec3_t(0.0f, 0.0f, 0.0f), false},
        {vec3_t(-0.5f, 1.8f, -2.2f), true},     // the sample truck's seat
    };
    for (const row_t& row : rows) {
        data->driver_pos = row.seat;
        capture_log_t log;
        truck->create_driver();
        EXPECT_FALSE(log.contains("[game_actor]"));
        EXPECT_EQ(truck->cab_object(truck->driver_model) != nullptr, row.driver) << row.seat.z;
        EXPECT_EQ(truck->driver_channel >= 0, row.driver);
    }
    truck->set_camera_mode(ACTOR_CAMERA_CHASE);
    for (float s : {1.0f, 0.0f, -1.0f}) {
        truck->get_vehicle()->set_steering(s);
        truck->update_model_placement(nullptr);
        EXPECT_NEAR(channel_time(truck->driver_model, truck->driver_channel), cab_steering_position(s), 1e-4f) << s;
    }
    // The driver sits on the seat turned with the truck.
    model_object_u* driver = truck->cab_object(truck->driver_model);
    const placement_t at = truck->get_vehicle_placement();
    const placement_t& drawn = driver->get_node().get_relative();
    // driver_pos still holds the last row's seat, (-0.5, 1.8, -2.2). It is an offset in the
    // truck's space, so it is turned before the position is added.
    const vec3_t seat = at.position + normal_rotate(data->driver_pos, at.rotation);
    EXPECT_NEAR(drawn.position.x, seat.x, 1e-4f);
    EXPECT_NEAR(drawn.position.y, seat.y, 1e-4f);
    EXPECT_NEAR(drawn.position.z, seat.z, 1e-4f);
}

// The three resources are emptied and then expected to be the very objects of the storage's unit,
// compared by pointer, so they are shared and not copied.
TEST_F(game_actor_cab, the_storage_unit_with_the_same_model_lends_its_bonnet_and_animations)
{
    game_actor_u* truck = started_actor();
    driveable_vehicle_data_u* data = truck->get_truck_data();
    driveable_vehicle_data_u* stored = sample_truck();
    ASSERT_NE(data, nullptr);
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(data, stored) << "the vehicle drives a clone of the storage's unit";
    data->interior_hood_model.reset();
    data->wheel_anim.reset();
    data->wiper_anim.reset();
    truck->take_storage_resources();
    EXPECT_EQ(data->interior_hood_model.get(), stored->interior_hood_model.get());
    EXPECT_EQ(data->wheel_anim.get(), stored->wheel_anim.get());
    EXPECT_EQ(data->wiper_anim.get(), stored->wiper_anim.get());
    // Two null pointers would also be equal, so this shows that there was something to lend.
    EXPECT_NE(data->wiper_anim.get(), nullptr);
    // A truck whose model no storage unit has keeps what it has.
    data->wiper_anim.reset();
    data->model.set(model_desc_obtain(string("/vehicle/interior/modern/mirrors.pmd")));
    truck->take_storage_resources();
    EXPECT_EQ(data->wiper_anim.get(), nullptr);
}

// With 4 frames a sweep, the sweeps end at frames 3, 7 and 11. Frame 5 lies in the second and ends
// at 7. A channel standing exactly on an end, as at 3 or 7, runs through the next sweep, to 7 or
// 11. With 5 frames a sweep, 12 ends at 14. A count of 0 has no sweeps, and the frame comes back
// unchanged.
TEST(cab_wipers, a_stopped_channel_ends_at_the_last_frame_of_its_current_sweep)
{
    struct row_t {
        uint32_t frame, count, expected;
    };
    const row_t rows[] = {
        {0, 4, 3}, {1, 4, 3}, {5, 4, 7}, {3, 4, 7}, {7, 4, 11}, {12, 5, 14}, {6, 0, 6},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(cab_wiper_sweep_end(row.frame, row.count), row.expected) << row.frame << " of " << row.count;
}

class game_actor_wipers : public game_actor_sim {
protected:
    void SetUp() override
    {
        game_actor_sim::SetUp();
        saved_ = engine_api_table;
        engine_api_table._snd_create_oneshot = record_oneshot;
        events.clear();
    }
    void TearDown() override
    {
        engine_api_table = saved_;
        game_actor_sim::TearDown();
    }
    // Frames of dt: the cab's step and the wipers' channels; the angle after each frame.
    std::vector<float> run(game_actor_u* truck, float seconds)
    {
        std::vector<float> angles;
        // Adding 0.5 before the cut to int rounds to the nearest count, so a quotient that lands
        // just below a whole number loses no frame.
        const int frames = int(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) {
            truck->update_cab(dt);
            truck->advance_wiper_channels(dt);
            angles.push_back(truck->wiper_angle);
        }
        return angles;
    }
    bool finished(game_actor_u* truck)
    {
        auto* parts = dynamic_cast<model_object_u*>(truck->cab_anim_model);
        // Call it only for a truck whose cab parts are loaded and whose wiper channel is set.
        return parts->is_channel_finished(uint32_t(truck->cab_wiper_channel));
    }
    engine_api_t saved_{};
};

TEST_F(game_actor_wipers, one_sweep_of_the_modern_cab_goes_out_to_187_and_back_to_8_in_two_seconds)
{
    game_actor_u* truck = started_actor();
    truck->set_camera_mode(ACTOR_CAMERA_CAB);
    ASSERT_TRUE(truck->modern_interior);
    EXPECT_TRUE(finished(truck)) << "the wipers wait stopped";
    truck->switch_wipers();
    ASSERT_TRUE(truck->wipers_active);
    EXPECT_FALSE(finished(truck));
    // The blade covers 187 - 8 = 179 degrees out and the same back in 2 s, which is 179 degrees a
    // second. step is its way in one frame and the tolerance of the checks below, since a turn can
    // fall between two frames.
    const float step = 2.0f * 179.0f / 2.0f * dt;
    const std::vector<float> angles = run(truck, 2.0f);
    float highest = 0.0f;
    for (float a : angles) {
        highest = std::max(highest, a);
        EXPECT_GE(a, 8.0f);
        EXPECT_LE(a, 187.0f);
    }
    EXPECT_GT(highest, 187.0f - step) << "the blade reaches the far end";
    // run() stores the angle after each frame, so entry size / 2 - 1 is the angle after half the
    // frames, at 1 s.
    EXPECT_NEAR(angles[angles.size() / 2 - 1], 187.0f, step) << "at half the animation's length";
    EXPECT_LT(angles.back(), 8.0f + step) << "and is back at rest after the full length";
    run(truck, 2.0f * dt);  // the turn at rest may fall on the frame after
    EXPECT_EQ(events, (std::vector<std::string>{CAB_WIPER_FAR_SOUND, CAB_WIPER_REST_SOUND}));

    // Off in the middle of the next sweep: the blade finishes it and parks at rest.
    run(truck, 0.5f);
    // About 0.5 s into the sweep the blade is near 100 degrees and still on its way out, so the
    // switch comes before the far end.
    truck->switch_wipers();
    EXPECT_FALSE(truck->wipers_active);
    EXPECT_FALSE(finished(truck)) << "the channel ends its sweep";
    // Switching on again during that last sweep is refused.
    truck->switch_wipers();
    EXPECT_FALSE(truck->wipers_active);
    // 2 s cover the 1.5 s or so left of the sweep. The blade must pass 150 degrees on the way,
    // which shows that it went on outwards and did not turn back where it was switched off.
    const std::vector<float> parking = run(truck, 2.0f);
    EXPECT_EQ(parking.back(), 8.0f);
    EXPECT_TRUE(finished(truck)) << "the channel stopped at its sweep's end";
    EXPECT_GT(*std::max_element(parking.begin(), parking.end()), 150.0f) << "the sweep under way went on";
    const std::vector<float> resting = run(truck, 1.0f);
    for (float a : resting) EXPECT_EQ(a, 8.0f);
    // Once it has stopped the switch works again.
    truck->switch_wipers();
    EXPECT_TRUE(truck->wipers_active);
}

TEST_F(game_actor_wipers, outside_the_cab_the_blade_sweeps_silently_and_without_a_channel_it_rests)
{
    game_actor_u* truck = started_actor();
    truck->set_camera_mode(ACTOR_CAMERA_CHASE);
    truck->switch_wipers();
    run(truck, 2.0f);
    EXPECT_TRUE(events.empty());
    // A cab without a wiper animation has no length to sweep by: the blade stays at rest.
    auto* parts = dynamic_cast<model_object_u*>(truck->cab_anim_model);
    parts->stop_animation(uint32_t(truck->cab_wiper_channel));
    truck->cab_wiper_channel = -1;
    // Put in the middle of the sweep to show that the very first frame brings the blade back to 8,
    // although the wipers are still switched on.
    truck->wiper_angle = 90.0f;
    const std::vector<float> angles = run(truck, 0.5f);
    for (float a : angles) EXPECT_EQ(a, 8.0f);
}

TEST_F(game_actor_cab, the_toy_swings_in_a_scene_of_its_own_after_the_truck_and_is_drawn_at_a_tenth)
{
    // The controller lends the fixture's server for the test (the fixture deletes it).
    struct lent_server_t {
        base_ctrl_u* controller;
        // Runs on every way out of the test, also after a failed ASSERT, which returns from the
        // function, so the controller does not keep a pointer to the fixture's server.
        ~lent_server_t() { controller->physics_server = nullptr; }
    } lent{controller};
    // Set before started_actor(), so that the toy's scene is built on this server.
    controller->physics_server = server.get();
    game_actor_u* truck = started_actor();
    physics_scene_t* toy = truck->toy_scene;
    ASSERT_NE(toy, nullptr);
    ASSERT_NE(toy, scene) << "not the world's scene";
    EXPECT_EQ(toy->get_server(), server.get()) << "stepped with the others";
    EXPECT_EQ(toy->get_actor_count(), TOY_BODIES);
    EXPECT_EQ(toy->get_joint_count(), TOY_BODIES - 1);
    truck->build_toy_physics();
    toy = truck->toy_scene;
    for (unsigned i = 0; i < TOY_BODIES; ++i) {
        const vec3_t at = truck->toy_bodies[i]->get_current_placement().position;
        // Ball 2, for example, has to start at y = -0.5.
        EXPECT_NEAR(at.y, -0.25f * float(i), 1e-6f) << "ball " << i << " hangs straight";
    }
    // After a step the top ball moves with the truck, lifted.
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    vehicle->get_body()->set_linear_velocity_world(vec3_t(3.0f, 0.0f, -5.0f));
    // Half a step more than needed, so that rounding cannot leave the server short of one; a
    // second step would need 2 * dt.
    server->step(1.5f * dt);  // one whole step
    // The truck's velocity is read after the step, with that step's changes already in it, so a
    // toy stepped before the truck would carry an older value.
    const vec3_t expected = vehicle->get_body()->get_linear_velocity() + vec3_t(0.0f, TOY_LIFT, 0.0f);
    const vec3_t top = truck->toy_bodies[0]->get_linear_velocity();
    EXPECT_NEAR(top.x, expected.x, 1e-4f);
    EXPECT_NEAR(top.y, expected.y, 1e-4f);
    EXPECT_NEAR(top.z, expected.z, 1e-4f);

    // Drawn from the anchor at a tenth, relative to ball 1; model 0 is not drawn.
    for (int i = 0; i < 5; ++i) server->step(dt);
    truck->set_camera_mode(ACTOR_CAMERA_CAB);
    for (unsigned i = 0; i < TOY_BODIES; ++i) ASSERT_NE(truck->cab_object(truck->toy_models[i]), nullptr) << i;
    const vec3_t unmoved = truck->cab_object(truck->toy_models[0])->get_node().get_relative().position;
    truck->render_toy();
    const driveable_vehicle_data_u* data = truck->get_truck_data();
    const quat_t turn = truck->get_vehicle_placement().rotation;
    const vec3_t first = truck->toy_bodies[1]->get_world_placement().position;
    for (unsigned i = 1; i < TOY_BODIES; ++i) {
        const vec3_t drawn = truck->cab_object(truck->toy_models[i])->get_node().get_relative().position;
        // Ball 1 is the origin: its own difference is 0, so it is drawn at interior_toy. The
        // others keep their place relative to it, shrunk to a tenth and turned from the world into
        // the truck: in a level truck a ball 0.25 below ball 1 is drawn 0.025 below the anchor.
        const vec3_t want =
            data->interior_toy + normal_rotate_inv((truck->toy_bodies[i]->get_world_placement().position - first) * 0.1f, turn);
        EXPECT_NEAR(drawn.x, want.x, 1e-5f) << i;
        EXPECT_NEAR(drawn.y, want.y, 1e-5f) << i;
        EXPECT_NEAR(drawn.z, want.z, 1e-5f) << i;
    }
    const vec3_t still = truck->cab_object(truck->toy_models[0])->get_node().get_relative().position;
    EXPECT_EQ(still.x, unmoved.x);
    EXPECT_EQ(still.y, unmoved.y);

    // Without a toy model the chain hangs all the same, unseen.
    truck->get_truck_data()->toy_model.reset();
    truck->load_interior();
    for (unsigned i = 0; i < TOY_BODIES; ++i) EXPECT_EQ(truck->toy_models[i], nullptr) << i;
    EXPECT_EQ(truck->toy_scene->get_actor_count(), TOY_BODIES);
    const engine_api_t saved = engine_api_table;
    engine_api_table.gfx_clear = record_clear;
    // Nothing is checked afterwards: the call only has to get through with null toy models.
    truck->render_cab(nullptr);
    engine_api_table = saved;
}

}  // namespace
}  // namespace zelvo
