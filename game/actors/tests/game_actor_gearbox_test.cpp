// The player's truck's automatic gearbox, clutch, engine wear and engine-speed needle, and
// the sample truck driven on flat ground.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/vehicle/vehicle_parts.h"
#include "game_actor_sim.h"

namespace zelvo {
namespace {

// Writes gear, engine speed, road speed and pedals straight into a started truck, calls its update
// methods, and checks the gear, clutch, damage and needle they leave. Except in the last test no
// physics step runs between the calls, so the values written stay put from frame to frame.
// update_frame picks gears itself while g_atrans is 1, so the wear and needle tests switch that
// off first. The last test closes the loop instead: held input, then the frame update, then one
// simulation step, repeated until fourth gear.
class game_actor_gearbox : public game_actor_sim {
protected:
    // A started truck whose transmission has reverse and eight gears: at 3200 rpm in
    // fifth the gears above give 2600, 2100 and 1600 rpm, the gears below 2400, 3000 and
    // 4000 per 2000 rpm.
    game_actor_u* eight_gear_truck()
    {
        game_actor_u* truck = started_actor();
        const driveable_vehicle_data_u* data = truck->get_vehicle()->get_data();
        transmission_data_u* transmission = static_cast<transmission_data_u*>(data->transmission_data);
        // The index is the gear number, with slot 0 for reverse. Fifth is 1.0, so a shift from
        // fifth to gear g turns rpm into rpm x ratios[g], for example 3200 x 0.8125 = 2600 in
        // sixth.
        const float ratios[] = {3.0f, 2.5f, 2.0f, 1.5f, 1.2f, 1.0f, 2600.0f / 3200.0f, 2100.0f / 3200.0f, 0.5f};
        transmission->ratios.resize(9);
        for (unsigned i = 0; i < 9; ++i) transmission->ratios.data[i] = ratios[i];
        return truck;
    }
    // Puts the vehicle in gear at rpm and speed km/h.
    static void state(vehicle_4wheel_u* vehicle, int gear, float rpm, float kmh)
    {
        vehicle->gear = gear;
        vehicle->rpm = rpm;
        vehicle->speed = kmh / 3.6f;
    }
};

TEST_F(game_actor_gearbox, forward_gears_follow_the_engine_speed)
{
    game_actor_u* truck = eight_gear_truck();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    struct case_t {
        const char* what;
        int gear;
        float rpm;
        int expected;
    };
    // From 3200 rpm in fifth, sixth gives 2600, 150 away from 2750, and seventh gives 2100, 650
    // away, so the search stops at sixth. From 2000 rpm, fourth gives 2400 and third 3000, 350 and
    // then 250 away, while second at 4000 is farther, so third wins.
    const case_t cases[] = {
        {"up to the gear nearest 2750, stopping at the first that is not nearer", 5, 3200.0f, 6},
        {"2990 exactly searches nothing", 5, 2990.0f, 5},
        {"2200 exactly searches nothing", 5, 2200.0f, 5},
        {"down while each gear comes nearer", 5, 2000.0f, 3},
        {"no gear above the top", 8, 3500.0f, 8},
        {"reverse never shifts while moving", -1, 3500.0f, -1},
        {"neutral never shifts", 0, 1000.0f, 0},
    };
    for (const case_t& c : cases) {
        state(vehicle, c.gear, c.rpm, 40.0f);
        // The clutch starts closed so that a 1 afterwards can only come from the shift, which
        // throws it fully open.
        truck->clutch = 0.0f;
        truck->update_automatic_gearbox();
        EXPECT_EQ(vehicle->get_gear(), c.expected) << c.what;
        EXPECT_EQ(truck->clutch, c.expected != c.gear ? 1.0f : 0.0f) << c.what;
    }

    // The variable g_atrans other than 1 leaves the gear to the driver.
    set_var("g_atrans", "0");
    state(vehicle, 5, 3200.0f, 40.0f);
    truck->update_frame(0.01f);
    EXPECT_EQ(vehicle->get_gear(), 5);
    set_var("g_atrans", "1");
    truck->update_frame(0.01f);
    EXPECT_EQ(vehicle->get_gear(), 6);
}

TEST_F(game_actor_gearbox, a_stopped_truck_changes_direction_only_after_the_pedal_is_pressed_again)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    struct step_t {
        const char* what;
        float kmh;
        float brake, throttle;
        int gear;
    };
    // The rows form one sequence, because the gearbox remembers between calls whether both pedals
    // were released at a standstill. Reordering or dropping a row changes what the later ones
    // expect.
    const step_t steps[] = {
        {"braking while moving", 5.0f, 1.0f, 0.0f, 1},
        {"stopped with the brake still held", 0.0f, 1.0f, 0.0f, 1},
        {"still held", 0.0f, 1.0f, 0.0f, 1},
        {"released", 0.0f, 0.0f, 0.0f, 1},
        {"pressed again: reverse", 0.0f, 1.0f, 0.0f, -1},
        {"the accelerator held from before", 0.0f, 0.0f, 1.0f, -1},
        {"released", 0.0f, 0.0f, 0.0f, -1},
        {"the accelerator again: first", 0.0f, 0.0f, 1.0f, 1},
        {"moving disarms", 3.0f, 0.0f, 0.0f, 1},
        {"the brake at speed does not reverse", 3.0f, 1.0f, 0.0f, 1},
    };
    state(vehicle, 1, 800.0f, 5.0f);
    for (const step_t& s : steps) {
        vehicle->speed = s.kmh / 3.6f;
        truck->brake_input = s.brake;
        truck->throttle_input = s.throttle;
        truck->update_automatic_gearbox();
        EXPECT_EQ(vehicle->get_gear(), s.gear) << s.what;
    }
}

TEST_F(game_actor_gearbox, the_clutch_closes_by_speed_and_opens_for_a_slow_truck_without_pedals)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    struct case_t {
        const char* what;
        float kmh;
        float from;
        bool pedal;
        float seconds;
        float expected;
    };
    // The closing rates follow from the rows: 4 per second at 40 km/h, so 0.24 s leaves 1 - 0.96 =
    // 0.04, and 0.5 per second at 5 km/h.
    const case_t cases[] = {
        {"closes in 0.25 s", 40.0f, 1.0f, true, 0.24f, 0.04f},
        {"closed after 0.25 s", 40.0f, 1.0f, true, 0.26f, 0.0f},
        {"closes in 2 s when slow", 5.0f, 1.0f, true, 1.0f, 0.5f},
        {"opens within 0.2 s when slow without pedals", 5.0f, 0.0f, false, 0.2f, 0.905f},
        {"fully open by 0.25 s", 5.0f, 0.0f, false, 0.25f, 1.0f},
        {"stays as it closes at speed without pedals", 40.0f, 1.0f, false, 0.1f, 0.6f},
    };
    for (const case_t& c : cases) {
        vehicle->speed = c.kmh / 3.6f;
        truck->clutch = c.from;
        // The margin of 1e-4 keeps rounding in the summed t from adding one more step, which at
        // speed would move the clutch by 0.04, far beyond the tolerance.
        for (float t = 0.0f; t < c.seconds - 1e-4f; t += 0.01f) truck->update_clutch(0.01f, c.pedal);
        EXPECT_NEAR(truck->clutch, c.expected, 2e-3f) << c.what;
        EXPECT_EQ(vehicle->clutch, truck->clutch) << c.what;
    }
}

TEST_F(game_actor_gearbox, an_engine_held_over_its_limit_wears_after_five_seconds_up_to_full_damage)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    set_var("g_atrans", "0");
    vehicle->rpm = 5000.0f;
    truck->rpm_needle = 5000.0f;  // x 0.63 = 3150, over the limit
    vehicle->set_damage(0.0f);
    truck->overrev_time = 0.0f;
    for (int i = 0; i < 499; ++i) truck->update_frame(0.01f);
    EXPECT_EQ(vehicle->get_damage(), 0.0f);
    // This frame brings the summed time to about 5 s, where rounding decides whether wear has
    // begun, so nothing is checked here. The next second adds 0.1 damage, and the tolerance allows
    // for two frames of 0.001.
    truck->update_frame(0.01f);
    for (int i = 0; i < 100; ++i) truck->update_frame(0.01f);
    EXPECT_NEAR(vehicle->get_damage(), 0.1f, 2e-3f);
    vehicle->set_damage(0.995f);
    for (int i = 0; i < 100; ++i) truck->update_frame(0.01f);
    EXPECT_EQ(vehicle->get_damage(), 1.0f);

    // Below the limit the time starts again.
    vehicle->rpm = truck->rpm_needle = 4000.0f;
    truck->update_frame(0.01f);
    // The count restarts with the current frame's 0.01 s, not with zero.
    EXPECT_NEAR(truck->overrev_time, 0.01f, 1e-6f);
}

TEST_F(game_actor_gearbox, the_needle_moves_once_a_frame_however_often_it_is_read)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    set_var("g_atrans", "0");
    truck->rpm_needle = 0.0f;
    vehicle->rpm = 3000.0f;
    for (int i = 0; i < 100; ++i) {
        truck->update_frame(0.01f);  // reads it once
        // If reading moved the needle, eight reads a frame would carry it to 3000 within the
        // second instead of 800.
        for (int k = 0; k < 7; ++k) truck->get_rpm_needle();
    }
    EXPECT_NEAR(truck->rpm_needle, 800.0f, 0.05f);
    EXPECT_NEAR(truck->get_rpm_needle(), 800.0f * 0.63f, 0.05f);
    vehicle->rpm = 0.0f;
    for (int i = 0; i < 100; ++i) truck->update_frame(0.01f);
    EXPECT_NEAR(truck->rpm_needle, 400.0f, 0.05f) << "down at 400 per second";
}

TEST_F(game_actor_gearbox, the_sample_truck_at_full_throttle_shifts_up_above_2990_rpm_into_fourth)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    hold(ACTOR_IMPULSE_FORWARD);
    int highest = vehicle->get_gear();
    for (float t = 0.0f; t < 30.0f && highest < 4; t += dt) {
        truck->update_input(dt);
        // Gear and engine speed are taken before update_frame because the shift happens inside it,
        // and the check needs the speed that caused the shift.
        const int gear = vehicle->get_gear();
        const float rpm = vehicle->get_rpm();
        truck->update_frame(dt);
        if (vehicle->get_gear() > gear) {
            EXPECT_GT(rpm, 2990.0f) << "into " << vehicle->get_gear() << " at " << t;
        }
        highest = std::max(highest, vehicle->get_gear());
        run_steps(1);
    }
    EXPECT_GE(highest, 4) << vehicle->get_speed_kmh() << " km/h";
    EXPECT_TRUE(truck->engine_on);
}

}  // namespace
}  // namespace zelvo
