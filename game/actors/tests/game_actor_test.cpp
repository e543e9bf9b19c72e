// The player's truck's unit and life cycle in the real scene: the new unit, a new game,
// a missing initial truck, replacing the truck, the queries, a saved truck read back and
// a save without its vehicle; and the engine's starter.
#include <gtest/gtest.h>

#include "game/management/base_ctrl_unit.h"
#include "game/physics/physics_actor.h"
#include "game/render/packets/packet_classes.h"
#include "game/vehicle/vehicle_storage.h"
#include "game_actor_sim.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"

namespace zelvo {
namespace {

// Compares axis by axis, so the distance between the points may be a little over the tolerance. A
// tolerance of 0 asks for exact equality.
void expect_near(const vec3_t& a, const vec3_t& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

using game_actor_unit = game_actor_sim;

// Checks a unit that was made but not started: the defaults are there, while the vehicle only
// comes with start().
TEST_F(game_actor_unit, a_new_unit_holds_the_initial_state_and_both_head_lights)
{
    game_actor_u* truck = make_actor();
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->money, 10000.0f);
    EXPECT_EQ(truck->tank, 1.0f);
    EXPECT_TRUE(truck->low_beam);
    EXPECT_FALSE(truck->hlights);
    // Makes the first city frame of a new game no entry, so it brings no welcome.
    EXPECT_TRUE(truck->inside_city);
    EXPECT_EQ(truck->camera_mode, ACTOR_CAMERA_CHASE);
    EXPECT_EQ(truck->truck_color, 0xFF0B0B8Bu);
    EXPECT_EQ(truck->get_vehicle(), nullptr);
    const game_actor_light_t& high = truck->high_beam_light;
    EXPECT_EQ(high.light.diffuse.x, 6.0f);
    EXPECT_EQ(high.light.diffuse.w, 0.0f);
    EXPECT_EQ(high.light.ambient.x, 0.0f);
    EXPECT_EQ(high.light.position.w, 1.0f);
    EXPECT_EQ(high.light.spot_exponent, 12.0f);
    EXPECT_EQ(high.light.spot_cutoff, 80.0f);
    expect_near(high.attenuation, vec3_t(1, 0, 0), 0.0f);
    const game_actor_light_t& low = truck->low_beam_light;
    // The low beam is weaker than the high beam, 4 against 6, with the same exponent.
    EXPECT_EQ(low.light.diffuse.y, 4.0f);
    EXPECT_EQ(low.light.spot_exponent, 12.0f);
    expect_near(low.attenuation, vec3_t(1, 0, 0), 0.0f);
}

// The start position is set before start(), which reads it, and the checks then follow it through
// to the vehicle, its paint, the focus point and the hook.
TEST_F(game_actor_unit, start_puts_the_painted_initial_truck_above_the_start_in_first_gear)
{
    controller->start_position = vec3_t(10.0f, 0.5f, -4.0f);
    game_actor_u* truck = make_actor();
    truck->start();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    ASSERT_NE(vehicle, nullptr);
    // The truck is put 2 m above the start, so 0.5 becomes 2.5.
    expect_near(vehicle->get_placement().position, vec3_t(10.0f, 2.5f, -4.0f));
    EXPECT_EQ(vehicle->get_gear(), 1);
    EXPECT_FALSE(vehicle->use_truck_light);
    ASSERT_NE(vehicle->paint, nullptr);
    // The colour's lowest byte becomes x and its highest w: 0xFF0B0B8B gives 0x8B / 255, about
    // 0.545, and 0xFF / 255 = 1.
    EXPECT_NEAR(vehicle->paint->color.x, 0x8B / 255.0f, 1e-6f);
    EXPECT_NEAR(vehicle->paint->color.w, 1.0f, 1e-6f);
    EXPECT_EQ(truck->vehicle_data, vehicle->get_data());
    // The focus lies 1.5 m above the vehicle: 2.5 + 1.5 = 4.
    expect_near(truck->get_focus_point(), vec3_t(10.0f, 4.0f, -4.0f));
    vec3_t hook;
    truck->get_hook_position(&hook);
    // The hook's offset is added without turning it, which fits a truck that starts unturned.
    expect_near(hook, vehicle->get_placement().position + vehicle->get_data()->thook_position);
}

// A missing initial truck is an error to report, not a reason to stop: input, frames and queries
// must all cope with a null vehicle.
TEST_F(game_actor_unit, without_the_initial_truck_the_failure_is_reported_and_frames_run_without_a_vehicle)
{
    unit_base_t::release_owned(controller->truck_storage);
    // The controller's pointer is cleared by hand, since the unit behind it was just released. The
    // garbage pass then runs before the truck is made and looks for its storage.
    controller->truck_storage = nullptr;
    unit_system_t::clean_garbage();
    // Opened before start(), so the message falls within the capture.
    capture_log_t log;
    game_actor_u* truck = make_actor();
    truck->start();
    EXPECT_TRUE(log.contains("Unable to find initial truck."));
    EXPECT_EQ(truck->get_vehicle(), nullptr);
    // Throttle, starter, camera jump, cruise control and motor brake are all asked for at once, to
    // lead the frames through code that would use a vehicle.
    hold(ACTOR_IMPULSE_FORWARD);
    press(ACTOR_IMPULSE_START_ENGINE);
    press(ACTOR_IMPULSE_FREE_CAMERA_JUMP);
    truck->cruise_control = true;
    truck->motor_brake = true;
    // 100 steps of 0.02 s make 2 s, longer than the 1.25 s the starter needs, so the end of a
    // start would be reached as well.
    for (int i = 0; i < 100; ++i) {
        truck->update_input(0.02f);
        truck->update_frame(0.02f);
    }
    EXPECT_EQ(truck->get_damage(), 0.0f);
    EXPECT_EQ(truck->get_rpm_needle(), 0.0f);
    // Without a vehicle the focus is the usual 1.5 m above the origin.
    expect_near(truck->get_focus_point(), vec3_t(0, 1.5f, 0));
}

TEST_F(game_actor_unit, replace_truck_keeps_the_old_placement_and_stops_the_engine)
{
    game_actor_u* truck = started_actor();
    truck->engine_on = true;
    const placement_t before = truck->get_vehicle_placement();
    // Only the address is compared later; the pointer is not followed once the truck has been
    // replaced.
    unit_base_t* old = truck->vehicle;
    // The placement passed in is only a fallback. The old vehicle still stands somewhere, so its
    // placement wins over (100, 5, 100).
    truck->replace_truck(sample_truck(), placement_t(vec3_t(100, 5, 100), quat_t::zero));
    ASSERT_NE(truck->get_vehicle(), nullptr);
    EXPECT_NE(truck->vehicle, old);
    expect_near(truck->get_vehicle_placement().position, before.position);
    EXPECT_FALSE(truck->engine_on);

    // Third gear makes the reset visible: on_vehicle_changed() must bring the truck back to first
    // and refresh vehicle_data.
    truck->get_vehicle()->set_gear(3);
    truck->on_vehicle_changed();
    EXPECT_EQ(truck->get_gear(), 1);
    EXPECT_EQ(truck->vehicle_data, truck->get_vehicle()->get_data());

    // Without a vehicle the given placement is used.
    unit_base_t* lent = truck->take_vehicle();
    ASSERT_NE(lent, nullptr);
    EXPECT_FALSE(truck->has_vehicle());
    truck->replace_truck(sample_truck(), placement_t(vec3_t(30, 2, 0), quat_t::zero));
    expect_near(truck->get_vehicle_placement().position, vec3_t(30, 2, 0));
    // take_vehicle() handed the vehicle over to the test, so the test has to let go of it.
    unit_base_t::release_link(lent);
}

TEST_F(game_actor_unit, the_listener_stands_still_in_the_roadside_camera_while_the_truck_moves)
{
    game_actor_u* truck = started_actor();
    // Set on the physics body directly, so the listener's velocity is known without running a
    // frame.
    truck->get_vehicle()->get_body()->set_linear_velocity(vec3_t(0, 0, -10));
    vec3_t velocity;
    truck->get_listener_velocity(&velocity);
    EXPECT_NEAR(velocity.z, -10.0f, 1e-3f);
    truck->camera_mode = ACTOR_CAMERA_ROADSIDE;
    truck->get_listener_velocity(&velocity);
    expect_near(velocity, vec3_t(0, 0, 0), 0.0f);
}

// Writes the truck as a unit text and reads it back into root (the first root).
void round_trip(unit_base_t* unit, std::string* text, owner_ptr_t<unit_base_t>* root)
{
    // The file lives in memory and serves both ways: the unit is written, the bytes are copied out
    // for failure messages, and the same file is then read from its start. If loading yields no
    // root, *root is left as it was, so the caller must check it.
    memory_file_t file;
    {
        unit_save_t writer(file, UNIT_TRAVERSE_OWNED_ANY);
        writer.add(unit);
        EXPECT_TRUE(writer.save(UNIT_PAYLOAD_TEXT));
        // Reset and then destroyed at the closing brace, so the writer is finished before the
        // bytes are copied.
        writer.reset();
    }
    text->assign(file.bytes.begin(), file.bytes.end());
    // Writing leaves the position at the end; without going back the reader would find nothing.
    file.seek(0, FS_SEEK_SET);
    unit_load_t reader(file, *unit_system_t::get_default());
    reader.load();
    if (reader.get_root_count()) *root = reader.take_root(0);
}

// Loading takes two steps: the text gives back the truck, and setup_vehicle() then readies its
// vehicle. The second half shows that finish_load() turns down a truck that has none.
TEST_F(game_actor_unit, a_saved_truck_comes_back_to_its_placement_and_a_save_without_its_vehicle_is_refused)
{
    game_actor_u* truck = started_actor();
    truck->money = 1234.0f;
    truck->move_truck_to(vec3_t(20, 1, 7));
    run_steps(1);
    // Read after the step, so it is the placement that actually goes into the save.
    const vec3_t at = truck->get_vehicle_placement().position;
    std::string text;
    owner_ptr_t<unit_base_t> read;
    capture_log_t load_log;
    round_trip(truck, &text, &read);
    std::string messages;
    // Collected only to explain a failed load in the assertion below.
    for (const auto& e : load_log.entries) messages += e.text + "\n";
    ASSERT_NE(read.get(), nullptr) << messages;
    game_actor_u* loaded = dynamic_cast<game_actor_u*>(read.get());
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->is_alive()) << text;
    loaded->setup_vehicle();
    ASSERT_NE(loaded->get_vehicle(), nullptr);
    expect_near(loaded->get_vehicle_placement().position, at, 1e-2f);
    EXPECT_EQ(loaded->money, 1234.0f);
    EXPECT_EQ(loaded->vehicle_data, loaded->get_vehicle()->get_data());
    // The sample truck's cab is modern: the blade parks at that style's rest.
    EXPECT_TRUE(loaded->modern_interior);
    EXPECT_EQ(loaded->wiper_angle, loaded->modern_wiper_rest);

    // Made but never started, so it has no vehicle for finish_load() to find.
    game_actor_u* empty = make_actor();
    capture_log_t log;
    EXPECT_FALSE(empty->finish_load());
    EXPECT_TRUE(log.contains("no vehicle"));
}

// --- the engine ---------------------------------------------------------------------

TEST_F(game_actor_unit, the_accelerator_starts_the_engine_after_the_starter_and_stopping_is_immediate)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    struct step_t {
        const char* what;
        bool is_stop_asked;  // set_engine (false) first
        float seconds;       // frames of the per-frame order before the checks
        bool engine_on;
        bool pending;
    };
    // On a stopped engine the accelerator does not reach the vehicle; it sets the starter going
    // instead.
    truck->set_throttle(0.7f);
    EXPECT_EQ(vehicle->throttle, 0.0f) << "a stopped engine takes no throttle";
    // The steps add up to 1.0, 1.2 and 1.3 s. The starter needs 1.25 s, so the change is still
    // pending after the second step and done after the third.
    const step_t steps[] = {
        {"starting", false, 1.0f, false, true},
        {"still starting after a second set_engine", true, 0.2f, false, true},
        {"running 1.25 s after the accelerator", false, 0.1f, true, false},
    };
    for (const step_t& s : steps) {
        if (s.is_stop_asked) truck->set_engine(false);  // ignored while the starter runs
        // The small margin keeps rounding in t from adding a frame: for 0.1 s the loop ends after
        // exactly ten steps of 0.01.
        for (float t = 0.0f; t < s.seconds - 1e-4f; t += 0.01f) truck->update_frame(0.01f);
        EXPECT_EQ(truck->engine_on, s.engine_on) << s.what;
        EXPECT_EQ(truck->engine_change_pending, s.pending) << s.what;
    }
    truck->set_throttle(0.7f);
    EXPECT_EQ(vehicle->throttle, 0.7f);
    truck->set_engine(false);
    EXPECT_FALSE(truck->engine_on) << "off at once";

    // With the engine off and the tank empty, neither the accelerator nor the starter impulse may
    // leave a change pending.
    truck->tank = 0.0f;
    truck->set_throttle(0.7f);
    EXPECT_EQ(vehicle->throttle, 0.0f);
    EXPECT_FALSE(truck->engine_change_pending);
    press(ACTOR_IMPULSE_START_ENGINE);
    truck->update_input(0.01f);
    EXPECT_FALSE(truck->engine_change_pending) << "the starter does nothing on an empty tank";
}

}  // namespace
}  // namespace zelvo
