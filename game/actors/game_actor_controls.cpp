// The player's truck's controls: the set-up from the console variables, the impulses,
// the free camera and head look, the device reader, pedals and steering, the brake
// helpers, the cruise control and the joystick's force effects.
#include <algorithm>
#include <cmath>

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "game/game_vars.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/traffic/traffic_unit.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxshared/console/cvar.h"
#include "zxshared/host_api/inp_record.h"

namespace zelvo {

namespace {

// Turns keys or joystick axes into throttle, brake and steering inputs, and those inputs into
// commands for the truck. setup_controls picks the device and its scaling. For a joystick axis to
// win over the keys, read_device has to run after read_impulses, since both write throttle_input
// and brake_input. apply_driving_input then clears the truck's pedals and sets them from these
// inputs; apply_brakes and update_cruise_control build on that result and belong after it. The
// force effects are bound to joystick_index, so they are destroyed before that index changes.
constexpr float CRUISE_OFFSET_KMH = 2.5f;
constexpr float CRUISE_BAND_KMH = 5.0f;
constexpr float CRUISE_PEDAL_GRACE = 2.0f;  // seconds the accelerator leaves the cruise control on
constexpr float PARKING_BRAKE = 0.4f;
constexpr float MOTOR_BRAKE = 1.0f;
constexpr float MOTOR_BRAKE_OFF_KMH = 10.0f;
constexpr float STEER_RETURN = 6.0f;  // the extra rate when the input points the other way
constexpr float STEER_CENTRE_RATE = 5.0f;
constexpr float FF_PERIOD = 2.0f;
constexpr unsigned FF_FIRST = 0, FF_SECOND = 1, FF_THIRD = 2, FF_FOURTH = 3;

const cvar_t* variable(const char* name)
{
    return engine_api_table.cvar_get ? engine_api_table.cvar_get(name) : nullptr;
}
int int_of(const char* name, int otherwise)
{
    const cvar_t* v = variable(name);
    return v ? v->get_int() : otherwise;
}
// The fallback stands in for a missing variable only. A variable whose text holds no number gives
// 0, because strtod returns 0 for it.
float float_of(const char* name, float otherwise)
{
    const cvar_t* v = variable(name);
    return v ? float(std::strtod(v->get_string(), nullptr)) : otherwise;
}
float impulse(int code) { return engine_api_table.inp_impulse_value ? engine_api_table.inp_impulse_value(code) : 0.0f; }
// An axis number as the joystick record holds it: 0 to 6, anything else none (-1).
int axis_of(int number) { return number >= 0 && number < int(INP_JOYSTICK_AXES) ? number : -1; }

}  // namespace

// Starts from the keyboard and lets later settings override earlier ones: a joystick index other
// than -1 wins over the mouse setting. It can be run again to take over changed variables, since
// it first drops the old effects.
void game_actor_u::setup_controls()
{
    // Must come before joystick_index is read again, because the effects are destroyed on the
    // joystick they were created for. It also clears force_feedback, which is why the flag is set
    // further down and not above.
    destroy_force_effects();
    control_mode = ACTOR_CONTROL_KEYBOARD;
    steer_rate = 2.0f;
    joystick_record = nullptr;
    if (const cvar_t* mouse = variable("g_mouse_control"); mouse && mouse->get_int() == 1)
        control_mode = ACTOR_CONTROL_MOUSE;
    if (const cvar_t* joystick = variable("i_joystick1")) {
        force_feedback = int_of("g_joy_axis_ff", 0) == 1;
        joystick_index = joystick->get_int();
        if (joystick_index != -1) control_mode = ACTOR_CONTROL_JOYSTICK;
    }
    if (control_mode != ACTOR_CONTROL_JOYSTICK) return;

    // An index outside the joystick range gets no record and so falls back to the keyboard below.
    // The fallback also turns force_feedback off, so that update_force_feedback does nothing.
    const bool is_joystick = joystick_index >= 0 && joystick_index < int(INP_MAX_JOYSTICKS);
    joystick_record = is_joystick && engine_api_table._inp_get_trigger_code
                          ? engine_api_table._inp_get_trigger_code(unsigned(ACTOR_JOYSTICK_TRIGGER + joystick_index))
                          : nullptr;
    if (!joystick_record) {
        warning("[game_actor] Joystick %d has no input record; the truck is driven by the keyboard.", joystick_index);
        control_mode = ACTOR_CONTROL_KEYBOARD;
        force_feedback = false;
        return;
    }
    const int trigger = ACTOR_JOYSTICK_TRIGGER + joystick_index;
    // A missing variable leaves the axis as it was. A number outside the record's axes becomes -1,
    // which read_device takes as "not mapped", and then no dead zone is set.
    auto read_axis = [&](const char* name, const char* dead_zone, int* axis) {
        const cvar_t* v = variable(name);
        if (!v) return;
        *axis = axis_of(v->get_int());
        if (*axis >= 0 && engine_api_table._inp_joy_set_dead_zone)
            engine_api_table._inp_joy_set_dead_zone(trigger, float_of(dead_zone, 0.0f), *axis);
    };
    read_axis("g_joy_axis_throttle", "g_joy_axis_throttle_dz", &throttle_axis);
    read_axis("g_joy_axis_brake", "g_joy_axis_brake_dz", &brake_axis);
    read_axis("g_joy_axis_steer", "g_joy_axis_steer_dz", &steer_axis);
    // The sensitivity becomes a rate in steering units per second: 0.6 gives 0.6 * 10 + 0.5 = 6.5.
    // The 0.5 keeps the wheel moving at a sensitivity of 0.
    if (variable("g_joy_axis_steer_sens")) steer_rate = float_of("g_joy_axis_steer_sens", 0.6f) * 10.0f + 0.5f;
    // One axis serves both pedals. With scales of -1 and 1, an axis value of -0.7 gives throttle
    // 0.7 and brake -0.7, which read_device clamps to 0; a value of 0 presses neither.
    if (const cvar_t* combine = variable("g_joy_axis_combine"); combine && combine->get_int() == 1) {
        brake_axis = throttle_axis;
        throttle_offset = 0.0f;
        throttle_scale = -1.0f;
        brake_offset = 0.0f;
        brake_scale = 1.0f;
    } else {
        // Separate pedals run from 1 (released) to -1 (fully pressed), so 0.5 - 0.5 * axis maps
        // them to 0 to 1. An axis resting at 0 reads as half pressed.
        throttle_offset = brake_offset = 0.5f;
        throttle_scale = brake_scale = -0.5f;
    }
    // A parameter of 0 gives exponent 1, a linear response; 0.2 gives exponent 2, which makes the
    // steering finer around the centre.
    steer_exponent = float_of("g_steering_func_param", 0.0f) * 5.0f + 1.0f;
    create_force_effects();
}

// Reads the pedal keys as levels, 0 or 1, and the other keys as one-off activations that flip a
// state. The pedal values also stay in force for a joystick whose throttle or brake axis is not
// mapped.
void game_actor_u::read_impulses(float)
{
    throttle_input = impulse(ACTOR_IMPULSE_FORWARD) != 0.0f ? 1.0f : 0.0f;
    brake_input = impulse(ACTOR_IMPULSE_BACKWARD) != 0.0f ? 1.0f : 0.0f;
    vehicle_4wheel_u* truck = get_vehicle();
    if (game_impulse_activated(ACTOR_IMPULSE_GEARUP) && truck) truck->set_gear(truck->get_gear() + 1);
    if (game_impulse_activated(ACTOR_IMPULSE_GEARDOWN) && truck) truck->set_gear(truck->get_gear() - 1);
    if (game_impulse_activated(ACTOR_IMPULSE_WIPERS)) switch_wipers();
    // The key steps through three states: off, low beam, high beam, then off again. low_beam has a
    // meaning only while hlights is set, and turning the lights on resets it to the low beam.
    if (game_impulse_activated(ACTOR_IMPULSE_LIGHT)) {
        if (!hlights) {
            hlights = true;
            low_beam = true;
        } else if (low_beam) {
            low_beam = false;
        } else {
            hlights = false;
        }
        update_truck_light_packet();
    }
    // A side key flips its own side and clears the other. With the hazard lights on, the left key
    // therefore turns left off and clears right, so both go out. Resetting blink_phase starts the
    // new blinking from the beginning of its cycle.
    if (game_impulse_activated(ACTOR_IMPULSE_LBLINKER)) {
        left_indicator = !left_indicator;
        right_indicator = false;
        blink_phase = 0.0f;
    }
    if (game_impulse_activated(ACTOR_IMPULSE_RBLINKER)) {
        right_indicator = !right_indicator;
        left_indicator = false;
        blink_phase = 0.0f;
    }
    if (game_impulse_activated(ACTOR_IMPULSE_HAZARD)) {
        // Unless both sides are on already, both are switched on, so pressing the key while one
        // side blinks gives hazard lights and not darkness.
        const bool both = left_indicator && right_indicator;
        left_indicator = right_indicator = !both;
        blink_phase = 0.0f;
    }
    if (game_impulse_activated(ACTOR_IMPULSE_ATTACH)) {
        if (get_trailer()) {
            // Unhitching is refused at or above the speed limit; the key press is then simply
            // lost.
            if (truck && truck->get_speed_kmh() < GAME_ACTOR_UNHITCH_KMH) unhitch();
        } else {
            hitch();
            // The trailer is asked for again because hitch() may have found nothing to couple. The
            // placement is taken after coupling.
            if (trailer_u* towed = get_trailer()) safe_trailer_placement = towed->get_world_placement();
        }
    }
    if (game_impulse_activated(ACTOR_IMPULSE_HANDBRAKE)) set_parking_brake(!parking_brake);
    if (game_impulse_activated(ACTOR_IMPULSE_CRUISE)) {
        cruise_control = !cruise_control;
        cruise_timer = 0.0f;
        // The target lies 2.5 km/h under the present speed, which puts the present speed in the
        // middle of the 5 km/h band of update_cruise_control. Switched on at 80, the target is
        // 77.5 and the throttle starts at 1 - 0.2 * 2.5 = 0.5.
        if (cruise_control) cruise_speed = get_vehicle_speed_kmh() - CRUISE_OFFSET_KMH;
    }
    if (game_impulse_activated(ACTOR_IMPULSE_MOTORBRAKE)) {
        motor_brake = !motor_brake;
        set_motor_brake_sound(motor_brake);
    }
    if (game_impulse_activated(ACTOR_IMPULSE_FREE_CAMERA_JUMP)) jump_to_free_camera();
    // With an empty tank the key has no effect at all, so it does not switch a running engine off
    // either.
    if (game_impulse_activated(ACTOR_IMPULSE_START_ENGINE) && tank > 0.0f) set_engine(!engine_on);
    if (game_impulse_activated(ACTOR_IMPULSE_HORN)) {
        // The cast gives null for a controller of another kind, and the horn then gets no reply
        // from the traffic.
        const game_ctrl_u* game = dynamic_cast<const game_ctrl_u*>(current_controller());
        if (traffic_u* ai = game ? game->get_traffic() : nullptr) ai->start_horn_reply();
    }
}

// Adds the look impulses to the angles as they come and moves the camera along its own axes, with
// forward as -z. Only the movement is scaled by dt. If g_flyspeed is missing, the camera can turn
// but not move.
void game_actor_u::update_free_camera(float dt)
{
    const float m = impulse(ACTOR_IMPULSE_MLEFT) - impulse(ACTOR_IMPULSE_MRIGHT);
    const float p = impulse(ACTOR_IMPULSE_MLOOKUP) - impulse(ACTOR_IMPULSE_MLOOKDOWN);
    free_camera_pitch += p;
    // fmod keeps the sign of its first argument, so 360 is added first: yaw 5 with a turn of -10
    // gives 355 and not -5.
    free_camera_yaw = std::fmod(free_camera_yaw + m + 360.0f, 360.0f);
    // Left turns are positive, so the left limit is the upper bound and the right limit the lower
    // one.
    head_yaw = std::max(std::min(head_yaw + m, game_interior_camera_left_limit), game_interior_camera_right_limit);
    const float s = float_of("g_flyspeed", 0.0f) * dt;
    vec3_t move(0, 0, 0);
    if (impulse(ACTOR_IMPULSE_FORWARD) != 0.0f) move.z -= s;
    if (impulse(ACTOR_IMPULSE_BACKWARD) != 0.0f) move.z += s;
    if (impulse(ACTOR_IMPULSE_LEFT) != 0.0f) move.x -= s;
    if (impulse(ACTOR_IMPULSE_RIGHT) != 0.0f) move.x += s;
    vec3_t turned;
    normal_rotate(&turned, move, vec3_t(free_camera_pitch, free_camera_yaw, 0.0f));
    free_camera_position += turned;
}

// Fills steer_input with left positive and right negative. With both keys down, right wins because
// it is tested last. In mouse mode nothing is written here.
void game_actor_u::read_device()
{
    if (control_mode == ACTOR_CONTROL_KEYBOARD) {
        steer_input = 0.0f;
        if (impulse(ACTOR_IMPULSE_LEFT) != 0.0f) steer_input = 1.0f;
        if (impulse(ACTOR_IMPULSE_RIGHT) != 0.0f) steer_input = -1.0f;
    } else if (control_mode == ACTOR_CONTROL_JOYSTICK && joystick_record) {
        if (throttle_axis >= 0)
            throttle_input =
                std::clamp(joystick_record->axes[throttle_axis] * throttle_scale + throttle_offset, 0.0f, 1.0f);
        if (brake_axis >= 0)
            brake_input = std::clamp(joystick_record->axes[brake_axis] * brake_scale + brake_offset, 0.0f, 1.0f);
        if (steer_axis >= 0) {
            const float v = joystick_record->axes[steer_axis];
            // The power is taken of the absolute value, since a negative base with a fractional
            // exponent gives NaN, and the sign is put back afterwards. The minus makes a positive
            // axis steer right, as the keys do: 0.5 with exponent 2 gives -0.25.
            steer_input = -std::copysign(std::pow(std::fabs(v), steer_exponent), v);
        }
    }
}

// Sets the truck's pedals afresh from the inputs and moves the steering towards steer_input at a
// limited rate. In an automatic's reverse gear the pedals swap roles, so the brake input drives
// backwards and the throttle input brakes.
void game_actor_u::apply_driving_input(float dt)
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (truck) truck->brake = truck->throttle = 0.0f;
    const cvar_t* atrans = variable("g_atrans");
    const bool is_automatic = atrans && atrans->get_int() == 1;
    // Includes the test for a truck, so the reverse branches below can use the pointer without
    // testing it again.
    const bool is_reverse = is_automatic && truck && truck->get_gear() < 0;
    cruise_timer += dt;
    bool used_pedal = false;
    if (throttle_input > 0.0f) {
        if (is_reverse) {
            truck->brake = throttle_input;
        } else {
            set_throttle(throttle_input);
            used_pedal = true;
        }
        // The timer restarts when the cruise control is switched, so an accelerator still held at
        // that moment does not cancel it for two seconds. The brake gets no such grace.
        if (cruise_timer > CRUISE_PEDAL_GRACE) cruise_control = false;
    }
    if (brake_input != 0.0f) {
        if (is_reverse) {
            set_throttle(brake_input);
            used_pedal = true;
        } else if (truck) {
            truck->brake = brake_input;
        }
        cruise_control = false;
    }
    update_clutch(dt, used_pedal);

    const float s = steer_input;
    const float k = steer_rate;
    float S = steering;
    const bool may_centre = control_mode == ACTOR_CONTROL_KEYBOARD || std::fabs(s) < 0.0001f;
    if (s > 0.0f) {
        S = std::min(S + k * dt, s);
        // Still on the wrong side, the wheel gets a further step at six times the rate but stops
        // at the centre. From -0.5 with rate 2, dt 0.1 and input 1, it goes to -0.3, then 0.9, and
        // is cut to 0; the next frame goes on to 0.2.
        if (S < 0.0f) {
            S = std::min(S + STEER_RETURN * k * dt, s);
            if (S > 0.0f) S = 0.0f;
        }
    } else if (s < 0.0f) {
        S = std::max(S - k * dt, s);
        if (S > 0.0f) {
            S = std::max(S - STEER_RETURN * k * dt, s);
            if (S < 0.0f) S = 0.0f;
        }
    } else if (may_centre) {
        S = S > 0.0f ? std::max(S - STEER_CENTRE_RATE * dt, 0.0f) : std::min(S + STEER_CENTRE_RATE * dt, 0.0f);
    }
    steering = S;
    if (truck) truck->set_steering(S);
}

// Adds to the brake that apply_driving_input has set; run before it, the additions would be wiped.
// The sum is not limited here: a full pedal with both brakes on gives 2.4.
void game_actor_u::apply_brakes()
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    if (parking_brake) truck->brake += PARKING_BRAKE;
    if (motor_brake) {
        truck->brake += MOTOR_BRAKE;
        // The braking force is added before this test, so the motor brake still acts in the frame
        // that switches it off.
        if (truck->get_speed_kmh() < MOTOR_BRAKE_OFF_KMH) {
            motor_brake = false;
            set_motor_brake_sound(false);
        }
    }
}

// Gives full throttle below cruise_speed, then falls linearly to 0 at 5 km/h above it. With a
// target of 77.5, a speed of 80 gives 0.5 and 82.5 gives 0. The slope 0.2 is 1 / CRUISE_BAND_KMH,
// so change both together.
void game_actor_u::update_cruise_control()
{
    if (!cruise_control) return;
    const float v = get_vehicle_speed_kmh();
    if (v < cruise_speed) {
        set_throttle(1.0f);
        return;
    }
    const float d = v - cruise_speed;
    set_throttle(d > CRUISE_BAND_KMH ? 0.0f : 1.0f - 0.2f * d);
}

void game_actor_u::jump_to_free_camera()
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck || camera_mode != ACTOR_CAMERA_FREE) return;
    if (trailer_u* towed = get_trailer()) {
        // Taken before either vehicle moves, so that the trailer keeps its distance and direction
        // from the truck at the new place.
        const vec3_t offset = towed->get_world_placement().position - truck->get_placement().position;
        towed->set_position(free_camera_position + offset);
        truck->set_position(free_camera_position);
        return;
    }
    truck->set_placement(placement_t(free_camera_position, quat_t::zero));
    truck->set_position(free_camera_position);
}

// --- force feedback -----------------------------------------------------------------

void game_actor_u::create_force_effects()
{
    if (!force_feedback || !engine_api_table.inp_force_create) return;
    const int c = ACTOR_JOYSTICK_TRIGGER + joystick_index;
    const float gain = float_of("g_joy_ff_gain", 1.0f);
    const int32_t first[ACTOR_FF_PARAMS] = {3000, 3000, 0, 0, 0, 8000, 8000, 10000, 10000, 0};
    const int32_t fourth[ACTOR_FF_PARAMS] = {3000,  3000, 200000, int32_t(gain * 5000.0f), 0, 70000, 0,
                                             10000, 10000, 0};
    const int32_t third[ACTOR_FF_PARAMS] = {15000, 15000, 200000, int32_t(gain * 22000.0f), 0, 70000, 0,
                                            10000, 10000, 0};
    const int32_t speed[ACTOR_FF_PARAMS] = {1000, 1000, 0, 0, 0, 2000, 2000, 10000, 10000, 0};
    // This block is kept in a member because update_force_feedback rewrites two of its entries
    // later; the other blocks are needed only during creation.
    std::copy(speed, speed + ACTOR_FF_PARAMS, ff_speed_params);
    struct effect_t {
        unsigned slot;
        int kind;
        const int32_t* block;
        bool is_started;
    };
    const effect_t effects[] = {{FF_FIRST, 73, first, true},
                                {FF_FOURTH, 65, fourth, false},
                                {FF_THIRD, 67, third, false},
                                {FF_SECOND, 70, ff_speed_params, true}};
    for (const effect_t& e : effects) {
        ff_effects[e.slot] = engine_api_table.inp_force_create(c, e.kind);
        engine_api_table.inp_force_change(c, ff_effects[e.slot], e.block);
        // The other two effects are created and loaded but not played here.
        if (e.is_started) engine_api_table.inp_force_play(c, ff_effects[e.slot], 1, 0);
    }
    ff_timer = 0.0f;
}

void game_actor_u::update_force_feedback(float dt)
{
    if (!force_feedback) return;
    ff_timer += dt;
    if (ff_timer <= FF_PERIOD) return;
    // The speed is held between 10 and 40 km/h, so the level runs from 2500 to 10000; 20 km/h
    // gives 5000.
    const int32_t level = int32_t(std::clamp(get_vehicle_speed_kmh(), 10.0f, 40.0f) * 250.0f);
    ff_speed_params[5] = ff_speed_params[6] = level;
    if (engine_api_table.inp_force_change)
        engine_api_table.inp_force_change(ACTOR_JOYSTICK_TRIGGER + joystick_index, ff_effects[FF_SECOND],
                                          ff_speed_params);
    ff_timer = 0.0f;
}

// A slot of -1 means no effect, so a second call destroys nothing twice.
void game_actor_u::destroy_force_effects()
{
    const unsigned order[] = {FF_FIRST, FF_FOURTH, FF_SECOND, FF_THIRD};
    for (unsigned slot : order) {
        if (ff_effects[slot] >= 0 && engine_api_table.inp_force_destroy)
            engine_api_table.inp_force_destroy(ACTOR_JOYSTICK_TRIGGER + joystick_index, ff_effects[slot]);
        ff_effects[slot] = -1;
    }
    force_feedback = false;
}

}  // namespace zelvo
