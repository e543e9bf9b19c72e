// The player's truck's view modes: switching, the placements, the chase view's smoothing
// and the pull-in behind a wall, and the actor camera following the truck.
#include <gtest/gtest.h>

#include <cmath>

#include "game/actors/base_camera.h"
#include "game/actors/truck_cameras.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game_actor_sim.h"
#include "zxcore/math/rotation.h"

namespace zelvo {
namespace {

using game_actor_view = game_actor_sim;

// Every row is independent: it sets its starting mode, presses one impulse and handles it. The
// cycle runs on from roadside to the cab, and the free view also goes back to the cab.
TEST_F(game_actor_view, the_camera_impulses_switch_modes_with_their_field_of_view_and_near_value)
{
    game_actor_u* truck = started_actor();
    EXPECT_EQ(truck->camera_mode, ACTOR_CAMERA_CHASE) << "a new truck starts in the chase view";
    struct row_t {
        int from;
        int impulse;
        int mode;
        float fov;
        float near_value;
    };
    // The near value is 0.25 in the cab and 1 in the other modes; the field of view is 57 except
    // at the bumper, where it is 70.
    const row_t rows[] = {
        {ACTOR_CAMERA_CAB, ACTOR_IMPULSE_CAMERA_CYCLE, ACTOR_CAMERA_CHASE, 57.0f, 1.0f},
        {ACTOR_CAMERA_CHASE, ACTOR_IMPULSE_CAMERA_CYCLE, ACTOR_CAMERA_BUMPER, 70.0f, 1.0f},
        {ACTOR_CAMERA_TOP, ACTOR_IMPULSE_CAMERA_CYCLE, ACTOR_CAMERA_ROADSIDE, 57.0f, 1.0f},
        {ACTOR_CAMERA_ROADSIDE, ACTOR_IMPULSE_CAMERA_CYCLE, ACTOR_CAMERA_CAB, 57.0f, 0.25f},
        {ACTOR_CAMERA_FREE, ACTOR_IMPULSE_CAMERA_CYCLE, ACTOR_CAMERA_CAB, 57.0f, 0.25f},
        {ACTOR_CAMERA_CHASE, ACTOR_IMPULSE_CAMERA3, ACTOR_CAMERA_BUMPER, 70.0f, 1.0f},
        {ACTOR_CAMERA_BUMPER, ACTOR_IMPULSE_CAMERA1, ACTOR_CAMERA_CAB, 57.0f, 0.25f},
        {ACTOR_CAMERA_CAB, ACTOR_IMPULSE_CAMERA_FREE, ACTOR_CAMERA_FREE, 57.0f, 1.0f},
    };
    for (const row_t& row : rows) {
        truck->set_camera_mode(row.from);
        // Set after set_camera_mode(), which may change the field of view itself, so the check
        // below sees only what the impulse did. The yaw of 30 makes a reset to 0 visible in the
        // same way.
        truck->view_fov = 57.0f;
        truck->head_yaw = 30.0f;
        press(row.impulse);
        truck->handle_camera_input();
        EXPECT_EQ(truck->camera_mode, row.mode) << row.from << " by " << row.impulse;
        EXPECT_FLOAT_EQ(truck->view_fov, row.fov) << row.from << " by " << row.impulse;
        EXPECT_FLOAT_EQ(truck->view_near, row.near_value) << row.from << " by " << row.impulse;
        if (row.mode == ACTOR_CAMERA_CAB) {
            EXPECT_FLOAT_EQ(truck->head_yaw, 0.0f) << "the cab view looks ahead";
        }
        // The near value must also reach the game's view description, where a game process is
        // there to ask.
        if (const game_proc_t* process = game_proc()) {
            viewport_t view;
            process->get_view_desc(&view);
            EXPECT_FLOAT_EQ(view.near_distance, row.near_value);
        }
    }
    // Several in one frame: the last in order wins.
    press(ACTOR_IMPULSE_CAMERA4);
    // Camera 1 is pressed last but camera 4 wins, so the order in which the impulses are handled
    // decides, not the order of the presses.
    press(ACTOR_IMPULSE_CAMERA1);
    truck->handle_camera_input();
    EXPECT_EQ(truck->camera_mode, ACTOR_CAMERA_TOP);
    // The free view starts where the truck is.
    truck->set_camera_mode(ACTOR_CAMERA_FREE);
    EXPECT_FLOAT_EQ(truck->free_camera_position.x, truck->get_vehicle_placement().position.x);
}

// Covers the step function alone, without a truck, so state, target and time can be chosen freely.
TEST(game_actor_chase, the_heading_turns_the_short_way_at_its_rate_and_not_below_a_tenth_of_a_degree)
{
    struct row_t {
        float state;
        float target;
        float dt;
        float expected;
    };
    // From 350 to 10 the short way is +20 degrees. 20 x 0.05 reaches the cap of 1, so the rate is
    // 20 x 1.2 = 24 a second: 374, which wraps to 14, after one second, and 352.4 after a tenth.
    // The third row turns the other way, 10 - 2.4 = 7.6.
    const row_t rows[] = {
        {350.0f, 10.0f, 1.0f, 14.0f},  // 24 degrees a second through 0
        {350.0f, 10.0f, 0.1f, 352.4f},
        {10.0f, 350.0f, 0.1f, 7.6f},
        {0.0f, 5.0f, 1.0f, 1.5f},  // min(5 x 0.05, 1) x 5 x 1.2
        {100.0f, 100.1f, 1.0f, 100.0f},
        {200.0f, 199.9f, 1.0f, 200.0f},
    };
    for (const row_t& row : rows)
        EXPECT_NEAR(game_actor_chase_heading_step(row.state, row.target, row.dt), row.expected, 1e-3f)
            << row.state << " towards " << row.target;
}

TEST(game_actor_chase, the_base_distance_by_orbit_angle_and_trailer)
{
    struct row_t {
        float orbit;
        bool trailer;
        float expected;
    };
    // The trailer matters only from behind, where 9 becomes 20. From the front it is 8 and from
    // the sides 7, with or without one.
    for (const row_t& row : {row_t{0.0f, true, 20.0f}, row_t{0.0f, false, 9.0f}, row_t{180.0f, false, 8.0f},
                             row_t{180.0f, true, 8.0f}, row_t{80.0f, false, 7.0f}, row_t{270.0f, true, 7.0f}})
        EXPECT_NEAR(game_actor_chase_base_distance(row.orbit, row.trailer), row.expected, 1e-4f) << row.orbit;
}

TEST_F(game_actor_view, a_stopped_truck_is_seen_from_the_base_distance_and_from_5m_when_pulled_in)
{
    game_actor_u* truck = started_actor();
    truck->set_camera_mode(ACTOR_CAMERA_CHASE);
    // With no speed and no pull-in the distance is the bare base distance: 9 for a truck alone,
    // seen from behind.
    truck->speed_state = 0.0f;
    truck->pull_in = 1.0f;
    EXPECT_FLOAT_EQ(truck->get_chase_distance(), 9.0f);
    truck->pull_in = 0.0f;
    truck->speed_state = 1.0f;
    truck->free_camera_yaw = 180.0f;
    EXPECT_FLOAT_EQ(truck->get_chase_distance(), 5.0f) << "regardless of speed and orbit";
    // The chase camera stands behind the truck, above it, looking at it.
    truck->free_camera_yaw = 0.0f;
    truck->pull_in = 1.0f;
    // A step of 0 s gives the placement without letting any smoothing move on.
    const placement_t at = truck->get_mode_placement(0.0f);
    const vec3_t p = truck->get_vehicle_placement().position;
    const vec3_t forward = normal_rotate(vec3_t(0, 0, -1), truck->get_vehicle_placement().rotation);
    // The horizontal offset from truck to camera, projected on the truck's forward direction (-z
    // turned with the truck). Below -5 means more than 5 m behind.
    EXPECT_LT((at.position.x - p.x) * forward.x + (at.position.z - p.z) * forward.z, -5.0f) << "behind";
    EXPECT_GT(at.position.y, p.y + 2.0f);
}

TEST_F(game_actor_view, the_top_view_slides_at_2_a_second_and_the_roadside_point_is_kept_to_70m)
{
    game_actor_u* truck = started_actor();
    truck->set_camera_mode(ACTOR_CAMERA_TOP);
    EXPECT_FLOAT_EQ(truck->top_slide, -1.0f) << "forward gears slide to -1";
    truck->top_slide = 1.0f;
    // 2 a second for 0.25 s takes the slide from 1 to 0.5. The full second after it would reach
    // -1.5, but the slide stops at its target of -1.
    truck->get_mode_placement(0.25f);
    EXPECT_FLOAT_EQ(truck->top_slide, 0.5f);
    truck->get_mode_placement(1.0f);
    EXPECT_FLOAT_EQ(truck->top_slide, -1.0f);
    const placement_t top = truck->get_mode_placement(0.0f);
    EXPECT_NEAR(top.position.y - truck->get_vehicle_placement().position.y, 29.0f, 1e-3f);

    truck->set_camera_mode(ACTOR_CAMERA_ROADSIDE);
    const vec3_t p = truck->get_vehicle_placement().position;
    // Offset along x alone, so the distance is exactly 70 m and the squared distance 4900.
    truck->roadside_point = p + vec3_t(70.0f, 0.0f, 0.0f);
    const placement_t kept = truck->get_mode_placement(0.0f);
    EXPECT_FLOAT_EQ(truck->roadside_point.x, p.x + 70.0f) << "at exactly 70 m the point stays";
    // The camera's height grows with the logarithm of the squared distance: ln(4900 / 30) is about
    // 5.1 m.
    EXPECT_NEAR(kept.position.y - p.y, std::log(4900.0f / 30.0f), 1e-3f);
    // The point lies on the +x side of the truck, so a camera turned towards the truck looks along
    // -x.
    const vec3_t looking = normal_rotate(vec3_t(0, 0, -1), kept.rotation);
    EXPECT_LT(looking.x, -0.9f) << "looking at the truck";
    // On no item there is no new point to choose: it is kept farther away too.
    truck->roadside_point = p + vec3_t(100.0f, 0.0f, 0.0f);
    truck->get_mode_placement(0.0f);
    EXPECT_FLOAT_EQ(truck->roadside_point.x, p.x + 100.0f);
}

// The camera placement is asked for once per simulated frame, and each call moves pull_in by one
// step of frame_dt. Extra calls would therefore change the expected values.
TEST_F(game_actor_view, a_wall_pulls_the_chase_camera_in_and_it_eases_out_once_the_view_is_free)
{
    game_actor_u* truck = started_actor();
    truck->set_camera_mode(ACTOR_CAMERA_CHASE);
    // Set by hand because no frame runs here to set it.
    truck->frame_dt = 0.1f;
    const placement_t free_view = truck->get_camera_placement();
    EXPECT_FLOAT_EQ(truck->pull_in, 1.0f);
    const vec3_t origin = truck->get_vehicle_placement().position + vec3_t(0, 0.5f, 0);
    // Halfway between a point just above the truck and the free camera, so the wall cuts the line
    // of sight.
    const vec3_t middle = (origin + free_view.position) * 0.5f;
    physics_shape_t* wall = box(middle, vec3_t(8.0f, 8.0f, 0.4f), 12);
    // 5 steps of 0.1 s at 0.9 a second take off 0.45, from 1 to 0.55.
    for (int i = 0; i < 5; ++i) truck->get_camera_placement();
    EXPECT_NEAR(truck->pull_in, 0.55f, 1e-4f) << "0.9 a second while blocked";
    wall->disable();
    // 5 steps at 0.3 a second add 0.15, giving 0.7. Easing out is three times slower than pulling
    // in.
    for (int i = 0; i < 5; ++i) truck->get_camera_placement();
    EXPECT_NEAR(truck->pull_in, 0.7f, 1e-4f) << "0.3 a second once free";
    // Other modes never test the view.
    wall->enable();
    truck->set_camera_mode(ACTOR_CAMERA_BUMPER);
    // The wall is back in the way of this very placement, yet the bumper view reports it as free.
    EXPECT_TRUE(truck->is_camera_view_free(free_view));
}

TEST_F(game_actor_view, the_truck_owns_its_cameras_and_its_input_runs_only_while_its_camera_is_current)
{
    game_actor_u* truck = started_actor();
    ASSERT_NE(camera_of(truck->actor_camera), nullptr);
    ASSERT_NE(camera_of(truck->mirror_camera), nullptr);
    // Needed for the first half: with no current camera the truck's frame must leave the camera
    // impulse without effect.
    EXPECT_EQ(controller->active_camera, nullptr) << "the fixture lets go of it";
    press(ACTOR_IMPULSE_CAMERA3);
    truck->update_frame(dt);
    EXPECT_EQ(truck->camera_mode, ACTOR_CAMERA_CHASE) << "another camera is current: no input";
    // Same impulse and same frame as before; the only difference is that the truck's own camera is
    // now current.
    camera_set_current(controller, truck->actor_camera);
    press(ACTOR_IMPULSE_CAMERA3);
    truck->update_frame(dt);
    EXPECT_EQ(truck->camera_mode, ACTOR_CAMERA_BUMPER);
    // The actor camera shows the mode's placement.
    auto* camera = static_cast<actor_camera_u*>(truck->actor_camera);
    camera->follow(truck);
    // The bumper view chosen above sits 1.5 m above the vehicle's position.
    EXPECT_FLOAT_EQ(camera->placement.position.y, truck->get_vehicle_placement().position.y + 1.5f);
    // Leaves the controller without a current camera again, as the fixture had it.
    camera_set_current(controller, nullptr);
}

}  // namespace
}  // namespace zelvo
