// The player's truck's controls: steering, the joystick's axes and their set-up, the
// cruise control, the pedals in automatic reverse, the head look, the switches, the brake
// helpers, the free camera's flight and the joystick's force effects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game_actor_sim.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/inp_record.h"

namespace zelvo {
namespace {

using game_actor_controls = game_actor_sim;

// Steps only the input step, dt at a time, for seconds.
void steer_for(game_actor_u* truck, float seconds, float dt = 0.01f)
{
    // Stopping 1e-4 s short of the end keeps rounding in the summed t from adding a step: 0.5 s at
    // 0.01 s makes 50 steps, not 51.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) truck->update_input(dt);
}

TEST_F(game_actor_controls, the_keyboard_steers_at_its_rate_returns_faster_and_centres)
{
    game_actor_u* truck = started_actor();
    struct case_t {
        const char* what;
        float from;
        int held;  // impulse held, or 0
        int also_held;
        float seconds;
        float expected;
    };
    // Positive steering is to the left. From the centre a key moves the wheel at 2 per second, so
    // 0.25 s gives 0.5. From the other side it first returns at 14 per second: -1 + 14 x 0.05 =
    // -0.3. After 0.08 s that rate alone would reach 0.12, but the wheel has to stop at 0 first.
    const case_t cases[] = {
        {"full lock after 0.5 s", 0.0f, ACTOR_IMPULSE_LEFT, 0, 0.5f, 1.0f},
        {"half way after 0.25 s", 0.0f, ACTOR_IMPULSE_LEFT, 0, 0.25f, 0.5f},
        {"back at the centre 0.2 s after the release", 1.0f, 0, 0, 0.2f, 0.0f},
        {"from full right at 14 per second", -1.0f, ACTOR_IMPULSE_LEFT, 0, 0.05f, -0.3f},
        {"stopping at the centre", -1.0f, ACTOR_IMPULSE_LEFT, 0, 0.08f, 0.0f},
        {"right wins when both are held", 0.0f, ACTOR_IMPULSE_LEFT, ACTOR_IMPULSE_RIGHT, 0.1f, -0.2f},
    };
    for (const case_t& c : cases) {
        truck->steering = c.from;
        if (c.held) hold(c.held);
        if (c.also_held) hold(c.also_held);
        steer_for(truck, c.seconds);
        EXPECT_NEAR(truck->steering, c.expected, 1e-4f) << c.what;
        // The vehicle must be handed the same value that the truck keeps, within the same input
        // step.
        EXPECT_NEAR(truck->get_vehicle()->get_steering(), c.expected, 1e-4f) << c.what;
        // All rows share one truck, so both keys are let go here. A key left held would steer in
        // the next row too.
        hold(ACTOR_IMPULSE_LEFT, 0.0f);
        hold(ACTOR_IMPULSE_RIGHT, 0.0f);
    }
}

TEST_F(game_actor_controls, joystick_axes_drive_the_pedals_and_steering_by_the_set_up)
{
    // The variables are set before the truck is made, since the control mode and steering
    // constants are checked straight after make_actor, with no further set-up call.
    set_var("i_joystick1", "0");
    set_var("g_joy_axis_throttle", "1");
    set_var("g_joy_axis_brake", "2");
    set_var("g_joy_axis_steer", "0");
    set_var("g_steering_func_param", "0.2");
    game_actor_u* truck = make_actor();
    ASSERT_EQ(truck->control_mode, ACTOR_CONTROL_JOYSTICK);
    EXPECT_EQ(truck->steer_exponent, 2.0f);
    EXPECT_NEAR(truck->steer_rate, 6.5f, 1e-5f);  // sensitivity 0.6
    // A pedal axis rests at 1 and is fully pressed at -1. The brake axis at 1 therefore gives 1 x
    // -0.5 + 0.5 = 0.
    joystick(0)->axes[1] = -1.0f;
    joystick(0)->axes[2] = 1.0f;
    joystick(0)->axes[0] = -0.5f;
    truck->read_device();
    EXPECT_EQ(truck->throttle_input, 1.0f) << "-1 x -0.5 + 0.5";
    EXPECT_EQ(truck->brake_input, 0.0f);
    // Squaring with the sign kept turns -0.5 into -0.25, and the negation makes it 0.25, because a
    // negative axis has to steer left, which is positive.
    EXPECT_NEAR(truck->steer_input, 0.25f, 1e-6f) << "-(sign v |v|^2)";

    // With the axes combined the brake takes over the throttle's axis, and the two pedals use
    // opposite halves of it. The change counts only once setup_controls has read the variables
    // again.
    set_var("g_joy_axis_combine", "1");
    truck->setup_controls();
    EXPECT_EQ(truck->brake_axis, 1);
    truck->read_device();
    EXPECT_EQ(truck->throttle_input, 1.0f) << "-1 x -1 + 0";
    EXPECT_EQ(truck->brake_input, 0.0f) << "clamp(-1, 0, 1)";

    // Axis numbers beyond the record's seven axes count as none.
    struct axis_t {
        const char* value;
        int expected;
    };
    // Axes are numbered from 0, so 6 is the last valid one and 7 is the first to be turned into
    // -1, the mark for no axis.
    for (const axis_t& a : {axis_t{"7", -1}, axis_t{"16", -1}, axis_t{"-3", -1}, axis_t{"6", 6}}) {
        set_var("g_joy_axis_steer", a.value);
        truck->setup_controls();
        EXPECT_EQ(truck->steer_axis, a.expected) << a.value;
        truck->read_device();  // reads no axis outside the record
    }

    // The log has to be capturing before setup_controls runs, because the message is written
    // during that call. The truck must then fall back to the keyboard.
    capture_log_t log;
    set_var("i_joystick1", "10");
    truck->setup_controls();
    EXPECT_EQ(truck->control_mode, ACTOR_CONTROL_KEYBOARD);
    EXPECT_TRUE(log.contains("Joystick 10 has no input record"));
}

TEST_F(game_actor_controls, cruise_control_holds_its_speed_until_the_brake_or_a_late_accelerator)
{
    game_actor_u* truck = started_actor();
    truck->engine_on = true;
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    // Speeds are kept in metres per second, hence the division by 3.6. Switching on at 82.5 km/h
    // must store 80, so the held speed differs from the current one.
    vehicle->speed = 82.5f / 3.6f;
    press(ACTOR_IMPULSE_CRUISE);
    truck->update_input(0.01f);
    ASSERT_TRUE(truck->cruise_control);
    EXPECT_NEAR(truck->cruise_speed, 80.0f, 1e-3f);
    struct case_t {
        float kmh;
        float throttle;
    };
    // The throttle stays full up to the held 80 km/h and has faded to nothing 5 km/h above it: at
    // 82.5 it is 1 - 2.5 / 5 = 0.5.
    for (const case_t& c : {case_t{70.0f, 1.0f}, case_t{80.0f, 1.0f}, case_t{82.5f, 0.5f}, case_t{85.0f, 0.0f},
                            case_t{90.0f, 0.0f}}) {
        vehicle->speed = c.kmh / 3.6f;
        // The control is stepped by itself here, so no pedal key takes part in the throttle that
        // is checked.
        truck->update_cruise_control();
        EXPECT_NEAR(vehicle->throttle, c.throttle, 1e-4f) << c.kmh;
    }
    hold(ACTOR_IMPULSE_FORWARD);
    // The 0.01 s step that switched the control on and these 1.9 s stay below the 2 s limit. The
    // next 0.2 s pass it with the accelerator still held.
    steer_for(truck, 1.9f);
    EXPECT_TRUE(truck->cruise_control) << "the accelerator within 2 s keeps it";
    steer_for(truck, 0.2f);
    EXPECT_FALSE(truck->cruise_control) << "the accelerator after 2 s ends it";

    // The accelerator is released before the control is switched on again, so that the brake alone
    // can end the second run.
    hold(ACTOR_IMPULSE_FORWARD, 0.0f);
    press(ACTOR_IMPULSE_CRUISE);
    truck->update_input(0.01f);
    ASSERT_TRUE(truck->cruise_control);
    hold(ACTOR_IMPULSE_BACKWARD);
    truck->update_input(0.01f);
    EXPECT_FALSE(truck->cruise_control) << "the brake ends it at once";
}

TEST_F(game_actor_controls, the_pedals_swap_in_automatic_reverse_only)
{
    game_actor_u* truck = started_actor();
    truck->engine_on = true;
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    struct case_t {
        const char* atrans;
        int gear;
        int pedal;
        float throttle;
        float brake;
    };
    // The keys change roles only when g_atrans is 1 and the gear is -1. Changing either one, as
    // the last three rows do, restores the plain meaning of forward as throttle and backward as
    // brake.
    const case_t cases[] = {
        {"1", -1, ACTOR_IMPULSE_FORWARD, 0.0f, 1.0f},
        {"1", -1, ACTOR_IMPULSE_BACKWARD, 1.0f, 0.0f},
        {"1", 1, ACTOR_IMPULSE_FORWARD, 1.0f, 0.0f},
        {"0", -1, ACTOR_IMPULSE_FORWARD, 1.0f, 0.0f},
        {"0", -1, ACTOR_IMPULSE_BACKWARD, 0.0f, 1.0f},
    };
    for (const case_t& c : cases) {
        set_var("g_atrans", c.atrans);
        vehicle->set_gear(c.gear);
        hold(c.pedal);
        // A single step of 0.01 s must already give the full pedal value, so keyboard pedals are
        // not ramped as the steering is.
        truck->update_input(0.01f);
        EXPECT_EQ(vehicle->throttle, c.throttle) << c.atrans << " " << c.gear << " " << c.pedal;
        EXPECT_EQ(vehicle->brake, c.brake) << c.atrans << " " << c.gear << " " << c.pedal;
        hold(c.pedal, 0.0f);
    }
}

TEST_F(game_actor_controls, the_head_look_stops_at_the_interior_camera_limits)
{
    game_actor_u* truck = make_actor();
    // The impulse is added once per call and is not scaled by the time step: two calls with 50
    // make 100. The head stops at its left limit of 60, while the free camera's yaw has no such
    // limit.
    hold(ACTOR_IMPULSE_MLEFT, 50.0f);
    truck->update_free_camera(0.01f);
    truck->update_free_camera(0.01f);
    EXPECT_EQ(truck->head_yaw, 60.0f);
    EXPECT_EQ(truck->free_camera_yaw, 100.0f);
    hold(ACTOR_IMPULSE_MLEFT, 0.0f);
    // The head would go to 60 - 200 = -140 and is held at -62. The free camera goes to 100 - 200 =
    // -100, which is wrapped to 260.
    hold(ACTOR_IMPULSE_MRIGHT, 200.0f);
    truck->update_free_camera(0.01f);
    EXPECT_EQ(truck->head_yaw, -62.0f);
    EXPECT_EQ(truck->free_camera_yaw, 260.0f);

    // The limit is changed on a truck already made, so it must be read during the update: -62 +
    // 200 = 138 is now held at 30.
    set_var("g_interior_camera_left_limit", "30");
    hold(ACTOR_IMPULSE_MRIGHT, 0.0f);
    hold(ACTOR_IMPULSE_MLEFT, 200.0f);
    truck->update_free_camera(0.01f);
    EXPECT_EQ(truck->head_yaw, 30.0f);
}

TEST_F(game_actor_controls, the_free_camera_flies_at_g_flyspeed_along_its_view)
{
    game_actor_u* truck = make_actor();
    set_var("g_flyspeed", "20");
    hold(ACTOR_IMPULSE_FORWARD);
    truck->update_free_camera(0.5f);
    // At yaw 0 the view points along negative z, and 20 per second for 0.5 s covers 10.
    EXPECT_NEAR(truck->free_camera_position.z, -10.0f, 1e-4f);
    hold(ACTOR_IMPULSE_FORWARD, 0.0f);
    truck->free_camera_yaw = 90.0f;
    hold(ACTOR_IMPULSE_RIGHT);
    truck->update_free_camera(0.5f);
    // The sideways flight starts where the first one ended, at z = -10, so 10 is added back before
    // its length is measured. Turning the view by 90 degrees must change neither that length nor
    // the height.
    EXPECT_NEAR(std::hypot(truck->free_camera_position.x, truck->free_camera_position.z + 10.0f), 10.0f, 1e-3f);
    EXPECT_NEAR(truck->free_camera_position.y, 0.0f, 1e-4f);
}

TEST_F(game_actor_controls, the_switches_cycle_the_lights_indicators_and_hazard)
{
    game_actor_u* truck = make_actor();
    struct case_t {
        int impulse;
        bool hlights, low_beam, left, right;
    };
    // The rows run in order on one truck, each from the state the last one left. The light switch
    // steps through low beam, lights without low beam, and off. An indicator replaces the opposite
    // one and goes out when pressed again, and a second hazard press clears both sides.
    const case_t cases[] = {
        {ACTOR_IMPULSE_LIGHT, true, true, false, false},     {ACTOR_IMPULSE_LIGHT, true, false, false, false},
        {ACTOR_IMPULSE_LIGHT, false, false, false, false},   {ACTOR_IMPULSE_LIGHT, true, true, false, false},
        {ACTOR_IMPULSE_LBLINKER, true, true, true, false},   {ACTOR_IMPULSE_RBLINKER, true, true, false, true},
        {ACTOR_IMPULSE_HAZARD, true, true, true, true},      {ACTOR_IMPULSE_HAZARD, true, true, false, false},
        {ACTOR_IMPULSE_LBLINKER, true, true, true, false},   {ACTOR_IMPULSE_LBLINKER, true, true, false, false},
    };
    for (const case_t& c : cases) {
        // A phase other than 0 is put in first, so the check below can tell that the indicator and
        // hazard switches restart the blinking.
        truck->blink_phase = 0.5f;
        press(c.impulse);
        truck->read_impulses(0.01f);
        EXPECT_EQ(truck->hlights, c.hlights) << c.impulse;
        EXPECT_EQ(truck->low_beam, c.low_beam) << c.impulse;
        EXPECT_EQ(truck->left_indicator, c.left) << c.impulse;
        EXPECT_EQ(truck->right_indicator, c.right) << c.impulse;
        if (c.impulse != ACTOR_IMPULSE_LIGHT) {
            EXPECT_EQ(truck->blink_phase, 0.0f);
        }
    }
}

TEST_F(game_actor_controls, parking_and_engine_brakes_add_to_the_pedal_and_the_engine_brake_lets_go_when_slow)
{
    game_actor_u* truck = started_actor();
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    press(ACTOR_IMPULSE_HANDBRAKE);
    press(ACTOR_IMPULSE_MOTORBRAKE);
    truck->read_impulses(0.01f);
    ASSERT_TRUE(truck->parking_brake);
    ASSERT_TRUE(truck->motor_brake);
    vehicle->speed = 50.0f / 3.6f;
    vehicle->brake = 0.25f;
    truck->apply_brakes();
    // The two brakes together add 1.4 to the pedal's 0.25, and the sum is not limited to 1.
    EXPECT_NEAR(vehicle->brake, 1.65f, 1e-5f);
    EXPECT_TRUE(truck->motor_brake);
    vehicle->speed = 9.0f / 3.6f;
    // apply_brakes adds to the value it finds, so the pedal is cleared to keep the earlier 1.65
    // out of the second sum.
    vehicle->brake = 0.0f;
    truck->apply_brakes();
    EXPECT_NEAR(vehicle->brake, 1.4f, 1e-5f) << "it brakes in the frame it lets go";
    EXPECT_FALSE(truck->motor_brake);
}

// --- force effects ------------------------------------------------------------------

std::vector<std::string> ff_calls;
// Writing the block out during the call keeps its numbers as they were then, whatever the truck
// later does with the same memory.
std::string block_text(const int32_t* p)
{
    std::string text;
    for (int i = 0; i < ACTOR_FF_PARAMS; ++i) text += (i ? " " : "") + std::to_string(p[i]);
    return text;
}
// Effects are numbered from 1 in the order of their creation, so the expected calls can name each
// one by a fixed number.
int ff_next = 1;
int record_create(int c, int kind)
{
    ff_calls.push_back("create " + std::to_string(c) + " " + std::to_string(kind));
    return ff_next++;
}
bool record_change(int c, int effect, const int32_t* p)
{
    ff_calls.push_back("change " + std::to_string(c) + " " + std::to_string(effect) + ": " + block_text(p));
    return true;
}
bool record_play(int c, int effect, int iterations, int flags)
{
    ff_calls.push_back("play " + std::to_string(c) + " " + std::to_string(effect) + " " +
                       std::to_string(iterations) + " " + std::to_string(flags));
    return true;
}
bool record_destroy(int c, int effect)
{
    ff_calls.push_back("destroy " + std::to_string(c) + " " + std::to_string(effect));
    return true;
}

TEST_F(game_actor_controls, force_effects_are_made_changed_with_the_speed_and_destroyed_in_order)
{
    // The host's force functions record what the truck hands them.
    engine_api_t saved = engine_api_table;
    // The table is shared by the whole program. The copy taken above is put back at the end, or
    // later tests would call these recorders.
    engine_api_table.inp_force_create = record_create;
    engine_api_table.inp_force_change = record_change;
    engine_api_table.inp_force_play = record_play;
    engine_api_table.inp_force_destroy = record_destroy;
    ff_calls.clear();
    ff_next = 1;
    set_var("i_joystick1", "1");
    set_var("g_joy_axis_ff", "1");
    set_var("g_joy_ff_gain", "0.5");
    game_actor_u* truck = make_actor();
    truck->start();
    // Each effect gets its parameters before it is played. Effects 1 and 4 are started at once,
    // while 2 and 3 are only prepared.
    const std::vector<std::string> made = {
        "create 324 73",
        "change 324 1: 3000 3000 0 0 0 8000 8000 10000 10000 0",
        "play 324 1 1 0",
        "create 324 65",
        "change 324 2: 3000 3000 200000 2500 0 70000 0 10000 10000 0",
        "create 324 67",
        "change 324 3: 15000 15000 200000 11000 0 70000 0 10000 10000 0",
        "create 324 70",
        "change 324 4: 1000 1000 0 0 0 2000 2000 10000 10000 0",
        "play 324 4 1 0",
    };
    EXPECT_EQ(ff_calls, made);
    ff_calls.clear();

    struct case_t {
        float kmh;
        int32_t level;
    };
    // The levels fit 2500 plus 150 for each km/h, held at 10000: 25 km/h gives 6250, and 90 km/h
    // would give 16000 without the limit.
    for (const case_t& c : {case_t{0.0f, 2500}, case_t{25.0f, 6250}, case_t{90.0f, 10000}}) {
        truck->get_vehicle()->speed = c.kmh / 3.6f;
        truck->update_force_feedback(1.5f);
        EXPECT_TRUE(ff_calls.empty()) << "not before 2 s";
        truck->update_force_feedback(0.6f);
        // Only effect 4 follows the speed, so one update past the interval makes one call. The
        // size is asserted because the first entry is read next.
        ASSERT_EQ(ff_calls.size(), 1u);
        EXPECT_EQ(ff_calls[0], "change 324 4: 1000 1000 0 0 0 " + std::to_string(c.level) + " " +
                                   std::to_string(c.level) + " 10000 10000 0");
        ff_calls.clear();
    }

    truck->setup_controls();
    // Setting the controls up again must first let go of the old effects. Their order is 1, 2, 4,
    // 3, which is not the order of creation.
    const std::vector<std::string> destroyed = {"destroy 324 1", "destroy 324 2", "destroy 324 4", "destroy 324 3"};
    EXPECT_EQ(std::vector<std::string>(ff_calls.begin(), ff_calls.begin() + 4), destroyed);
    // This runs while the recorders are still in place, so the invented effect numbers do not
    // reach the restored host functions.
    truck->destroy_force_effects();
    engine_api_table = saved;
}

}  // namespace
}  // namespace zelvo
