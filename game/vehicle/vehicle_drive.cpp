// The driving model of a vehicle (vehicle.h): what one physics step does to the body and
// the four wheels. Lengths in metres, speeds in m/s, wheel speeds in rad/s, engine speed in
// rpm, the tyre formula's angles in degrees, forces in newtons. "step" is the scene's step
// length, "rate" its integer step rate.
#include <algorithm>
#include <cmath>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_parts.h"
#include "zxcore/math/rotation.h"
#include "zxcore/math/vec_helpers.h"

namespace zelvo {

namespace {

constexpr float RAD_TO_DEG = 57.295776f;
constexpr float RPM_TO_RAD_S = 0.10471976f;  // 2 pi / 60
constexpr float RAD_S_TO_RPM = 9.549296f;    // 60 / 2 pi
// A quarter of the weight of one kilogram in kilonewtons (9.81 / 4000).
constexpr float QUARTER_WEIGHT_KN = 0.0024525f;
constexpr float GRAVITY = 9.81f;
constexpr float IDLE_RPM = 300.0f;

// Callers pass -steer to enter a steered wheel's axes and +steer to bring the force back to body
// axes; the two calls must stay paired.
vec3_t turned(const vec3_t& v, float yaw_degrees)
{
    vec3_t out;
    normal_rotate(&out, v, vec3_t(0.0f, yaw_degrees, 0.0f));
    return out;
}

// The formula reads up to a[6], so a shorter curve counts as absent and yields no force.
const float* coefficients(const pacejka_data_u* curve)
{
    return curve && curve->a.count >= 7 ? curve->a.data : nullptr;
}

}  // namespace

// Derives stiffness, peak and curvature from the load, then passes x (slip angle in degrees or
// slip in percent) through the sine and arctangent. Callers multiply the result by the load in
// newtons. peak is zeroed first, so it is defined on every early return.
float vehicle_pacejka(const pacejka_data_u* curve, float load_kn, float x, float* peak)
{
    if (peak) *peak = 0.0f;
    const float* a = coefficients(curve);
    if (!a || !(load_kn > 0.0f) || a[3] == 0.0f) return 0.0f;
    const float c = a[4];
    const float d = a[0] * load_kn + a[1];
    if (c * d == 0.0f) return 0.0f;
    // Makes b * c * d, the slope at x = 0, equal a[2] times the sine. The sine is 1 when load_kn
    // equals a[3]: atan(1) is 45 degrees, doubled 90.
    const float b = std::sin(2.0f * std::atan(load_kn / a[3])) * a[2] / (c * d);
    const float e = a[5] * load_kn + a[6];
    if (peak) *peak = d;
    const float bx = b * x;
    return d * std::sin(c * std::atan(bx - e * (bx - std::atan(bx))));
}

// --- the drive train ---

float vehicle_u::get_gear_ratio(int32_t g) const
{
    const driveable_vehicle_data_u* data = get_data();
    const transmission_data_u* transmission =
        data ? static_cast<const transmission_data_u*>(data->transmission_data) : nullptr;
    if (g == 0 || !transmission) return 0.0f;
    const unsigned index = g < 0 ? 0u : unsigned(g);
    return index < transmission->ratios.count ? transmission->ratios.data[index] : 0.0f;
}

// Converts the engine speed at an unchanged wheel speed: 1500 rpm going from ratio 3 to ratio 2
// gives 1500 / 3 * 2 = 1000. Neutral on either side gives 0.
float vehicle_u::rpm_at_gear(int32_t g) const
{
    const float current = get_gear_ratio(gear);
    if (gear == 0 || current == 0.0f) return 0.0f;
    return get_gear_ratio(g) * (rpm / current);
}

void vehicle_u::set_gear(int32_t g)
{
    const driveable_vehicle_data_u* data = get_data();
    const transmission_data_u* transmission =
        data ? static_cast<const transmission_data_u*>(data->transmission_data) : nullptr;
    if (!transmission || g < -1 || g >= int32_t(transmission->ratios.count)) return;
    // Must precede the change of gear, because rpm_at_gear divides by the ratio of the gear still
    // engaged.
    rpm = rpm_at_gear(g);
    gear = g;
}

float vehicle_u::engine_torque(float at_rpm, float k) const
{
    const driveable_vehicle_data_u* data = get_data();
    const engine_data_u* engine = data ? static_cast<const engine_data_u*>(data->engine_data) : nullptr;
    if (!engine) return 0.0f;
    const float peak = engine->torque;
    const float health = 1.0f - damage;
    if (at_rpm <= IDLE_RPM) return health * 0.33f * peak * k;
    if (at_rpm > 2500.0f) return health * peak * k;
    // Linear from 0.33 of the peak at 300 rpm to all of it at 2500; the small factor is 1 / 2200.
    // At 1400 rpm: 0.5 * 0.67 + 0.33 = 0.665.
    return health * ((1.0f - (2500.0f - at_rpm) * 0.00045454546f) * (peak - 0.33f * peak) + 0.33f * peak) * k;
}

// rate is in rpm per second: 600 at a step of 1/30 s moves rpm by at most 20 per call, never past
// the target. A target under idle sets idle at once, without the ramp.
void vehicle_u::approach_rpm(float target, float rate)
{
    const float step = scene ? scene->get_step() : 1.0f / 30.0f;
    if (target < IDLE_RPM) {
        rpm = IDLE_RPM;
    } else if (target <= rpm) {
        rpm = std::max(target, rpm - step * rate);
    } else {
        rpm = std::min(target, rpm + step * rate);
    }
}

// One load in newtons serves all four wheels. With either rear wheel off the ground it is 0, and
// the tyre curve then returns 0 for the front wheels too.
float vehicle_u::get_wheel_load() const
{
    const driveable_vehicle_data_u* data = get_data();
    if (!data || !contact[2] || !contact[3]) return 0.0f;
    return (mass * 0.25f + data->wheel_mass) * GRAVITY;
}

// Passes x = 0 because only the peak is wanted. The limits are in kilonewtons: 2000 kg gives a
// load of 4.905, so a peak of 1 allows 4.905 kN.
void vehicle_u::compute_static_limits()
{
    const driveable_vehicle_data_u* data = get_data();
    const wheel_data_u* wheel = data ? static_cast<const wheel_data_u*>(data->wheel_data) : nullptr;
    const float load_kn = mass * QUARTER_WEIGHT_KN;
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        float peak = 0.0f;
        vehicle_pacejka(wheel ? static_cast<const pacejka_data_u*>(wheel->pacejka_longitudinal) : nullptr, load_kn,
                        0.0f, &peak);
        longitudinal_max[i] = peak * mass * QUARTER_WEIGHT_KN;
        vehicle_pacejka(wheel ? static_cast<const pacejka_data_u*>(wheel->pacejka_lateral) : nullptr, load_kn, 0.0f,
                        &peak);
        lateral_max[i] = peak * mass * QUARTER_WEIGHT_KN;
    }
}

// --- the step ---

void vehicle_u::simulate()
{
    // The helpers below use body, scene, data and wheels without testing them and rely on these
    // checks.
    if (!body || !scene || !get_data() || body->is_sleeping()) return;
    for (physics_dynamic_actor_t* wheel : wheels)
        if (!wheel) return;
    // The order matters: the wheel forces need this step's grip, speed and direction, and the spin
    // needs the omega they leave behind.
    update_grip();
    update_velocity();
    apply_wheel_forces();
    update_wheel_spin();
    if (speed * 3.6f < 1.0f && brake > 0.1f) stop_motion();
}

void vehicle_u::update_grip()
{
    // rear_lateral_grip comes on top of grip for the rear wheels: on material 16 their sideways
    // force from the tyre curve keeps 0.8 * 0.25 = 0.2.
    switch (ground_material) {
    case 14: grip = 0.8f; rear_lateral_grip = 0.5f; break;
    case 15:
    case 17:
    case 18: grip = 0.8f; rear_lateral_grip = 0.8f; break;
    case 16: grip = 0.8f; rear_lateral_grip = 0.25f; break;
    default: grip = 1.0f; rear_lateral_grip = 1.0f; break;
    }
}

void vehicle_u::update_velocity()
{
    const chasis_data_u* chasis = static_cast<const chasis_data_u*>(get_data()->chasis_data);
    const vec3_t v = body->get_linear_velocity();
    const float squared = length_squared(v);
    // Avoids dividing by a length near zero; direction is then the tiny velocity itself, not a
    // unit vector.
    direction = squared > vec_traits_t<float>::EPSILON ? v / std::sqrt(squared) : v;
    body->add_force_world(-direction * squared * chasis->cdrag);
    const float now = std::sqrt(squared);
    // speed still holds the previous step's value here, so it is overwritten only afterwards.
    acceleration = (now - speed) / scene->get_step();
    speed = now;
}

void vehicle_u::apply_wheel_forces()
{
    const chasis_data_u* chasis = static_cast<const chasis_data_u*>(get_data()->chasis_data);
    body->add_force_world(-direction * chasis->ccr * speed);
    const quat_t q = body->get_current_rotation();
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        physics_dynamic_actor_t* wheel = wheels[i];
        // Wheel actors share the body's orientation and do not turn by themselves: rolling lives
        // in omega and steering in steer, so the local velocities and relative forces below are in
        // body axes.
        wheel->set_rotation(q);
        if (wheel->is_sleeping()) wheel->set_sleeping(false);
        wheel->set_angular_velocity(vec3_t());
        const float steer = i < 2 ? wheel_angle[i] * 40.0f : 0.0f;
        vec3_t lateral;
        if (contact[i]) lateral = lateral_tyre_force(i, steer);
        // Also called for a wheel in the air, since it advances omega, slip and rpm. Both force
        // calls must precede the ellipse, whose limits they refresh.
        vec3_t longitudinal = longitudinal_tyre_force(i, steer) * grip;
        if (i >= 2) {
            if (brake > 0.1f) lateral.x *= 0.45f;
            lateral.x *= rear_lateral_grip;
        }
        // The friction ellipse: both forces shrink together when their shares exceed 1.
        const float u = lateral.x / std::max(lateral_max[i], 0.001f) * 0.001f;
        // Forces are in newtons and limits in kilonewtons, hence the last factor; the floor
        // prevents a division by zero.
        const float w = longitudinal.z / std::max(longitudinal_max[i], 0.001f) * 0.001f;
        const float shares = u * u + w * w;
        if (shares > 1.0f) {
            // Two shares of 0.8 sum to 1.28, so k is 0.884 and each share drops to 0.707, whose
            // squares add up to 1.
            const float k = 1.0f / std::sqrt(shares);
            lateral.x *= k;
            longitudinal.z *= k;
        }
        if (wheel->is_sleeping()) wheel->set_sleeping(false);
        wheel->add_relative_force((longitudinal + lateral) * scene->get_inverse_scale());
    }
    // Cleared after the loop, because get_wheel_load reads the rear contacts for every wheel.
    // Touches must be recorded anew before the next step.
    for (bool& touched : contact) touched = false;
    all_grounded = grounded_count == 4;
    grounded_count = 0;
    if (brake > 0.5f && speed < 1.0f) clear_velocities();
}

// Picks one of three models: cancelling the motion below 1 m/s, low_slip_lateral_force at small
// angles, the tyre curve otherwise. Only the curve refreshes lateral_max; the other two leave the
// earlier limit in force.
vec3_t vehicle_u::lateral_tyre_force(unsigned i, float steer)
{
    vec3_t v = normal_rotate_inv(wheels[i]->get_linear_velocity(), body->get_current_rotation());
    if (steer != 0.0f) v = turned(v, -steer);
    vec3_t force;
    const float squared = length_squared(v);
    if (squared < 1.0f) {
        // Stops a quarter of the mass moving sideways and vertically within one step.
        force = vec3_t(v.x, v.y, 0.0f) * mass * (-0.25f) / scene->get_step();
    } else {
        const vec3_t unit = v / std::sqrt(squared);
        // The angle to straight ahead (-z), signed and weighted by the sideways part: a heading 30
        // degrees off has a unit.x of 0.5 and gives 15.
        const float alpha = vec3_angle(unit, vec3_t(0, 0, -1)) * unit.x * RAD_TO_DEG;
        if (alpha != 0.0f && std::fabs(alpha) < 0.8f) return low_slip_lateral_force(i, steer);
        const float load = get_wheel_load();
        const wheel_data_u* wheel = static_cast<const wheel_data_u*>(get_data()->wheel_data);
        float peak = 0.0f;
        const float value =
            vehicle_pacejka(static_cast<const pacejka_data_u*>(wheel->pacejka_lateral), load * 0.001f, alpha, &peak);
        lateral_max[i] = peak * mass * QUARTER_WEIGHT_KN;
        force = vec3_t(-value * load * grip, 0.0f, 0.0f);
        if (i > 1) force = force * 2.0f;
    }
    if (steer != 0.0f) force = turned(force, steer);
    return force;
}

// Removes the sideways speed of a quarter of the mass within one step: 0.1 m/s at 2000 kg and 30
// steps per second takes 0.1 * 500 * 30 = 1500 N at full grip. The clamp bounds the force.
vec3_t vehicle_u::low_slip_lateral_force(unsigned i, float steer)
{
    vec3_t v;
    wheels[i]->get_local_velocity(&v);
    if (steer != 0.0f) v = turned(v, -steer);
    const float x = std::clamp(v.x, -0.8f, 0.8f);
    vec3_t force(-x * mass * 0.25f * float(scene->get_step_rate()) * grip, 0.0f, 0.0f);
    if (steer != 0.0f) force = turned(force, steer);
    return force;
}

// The slip against the road gives the road's torque on the wheel, engine and brakes then change
// omega, and the new slip gives the force on the body. It also updates slip, longitudinal_max and
// rpm, so it must run once per wheel and step.
vec3_t vehicle_u::longitudinal_tyre_force(unsigned i, float steer)
{
    const driveable_vehicle_data_u* data = get_data();
    const transmission_data_u* transmission = static_cast<const transmission_data_u*>(data->transmission_data);
    const brakes_data_u* brakes = static_cast<const brakes_data_u*>(data->brakes_data);
    const wheel_data_u* wheel = static_cast<const wheel_data_u*>(data->wheel_data);
    const pacejka_data_u* curve = static_cast<const pacejka_data_u*>(wheel->pacejka_longitudinal);
    const float r = data->wheel_radius;
    const float step = scene->get_step();

    omega[i] = std::clamp(omega[i], -150.0f, 150.0f);
    vec3_t v;
    wheels[i]->get_local_velocity(&v);
    if (steer != 0.0f) v = turned(v, -steer);
    float w_road = -v.z / r;  // the free-rolling wheel speed
    // Relative difference to free rolling: an omega of 22 against 20 gives 0.1, which the curve
    // receives as 10 percent.
    float s = std::fabs(w_road) > 0.0001f ? std::clamp((omega[i] - w_road) / std::fabs(w_road), -1.0f, 1.0f) : 0.0f;
    // Slow wheels restart from free rolling, since a small divisor would turn slight differences
    // into full slip.
    if (std::fabs(omega[i]) < 10.0f) {
        s = 0.0f;
        omega[i] = w_road;
    }
    const float load = get_wheel_load();
    float peak = 0.0f;
    const float road_value = vehicle_pacejka(curve, load * 0.001f, s * 100.0f, &peak);
    longitudinal_max[i] = peak * mass * QUARTER_WEIGHT_KN;
    const float road_torque = contact[i] ? -road_value * load * r : 0.0f;

    // The wheel speed the engine allows at its target speed; unbounded in neutral.
    float target = gear >= 2 ? rpm + 100.0f : gear == 1 ? transmission->rpm_limit : 3000.0f;
    target = std::min(target, transmission->rpm_limit);
    const float ratio = get_gear_ratio(gear);
    const bool is_bounded = ratio != 0.0f;
    // At 2000 rpm, ratio 5 and differential 4 this is 209.4 / 5 / 4 = 10.5 rad/s. Neutral has
    // ratio 0 and must skip the division.
    const float w_max = is_bounded ? target * RPM_TO_RAD_S / ratio / transmission->differential_ratio : 0.0f;

    // An undriven wheel rolls with the road and returns before rpm, engine and brakes are handled.
    if (!driven[i]) {
        omega[i] = w_road;
        slip[i] = 0.0f;
        return vec3_t();
    }
    if (is_bounded && std::fabs(omega[i]) > std::fabs(w_max)) omega[i] = w_max;
    // Runs for each driven wheel, so every one of them can move rpm by 600 * step.
    if (gear != 0) approach_rpm(ratio * omega[i] * transmission->differential_ratio * RAD_S_TO_RPM, 600.0f);
    const float drive_torque = throttle > 0.0f ? engine_torque(rpm, throttle) * ratio * (1.0f - clutch) *
                                                     transmission->differential_ratio * drive_share
                                               : 0.0f;
    // Damage above 0.99 brakes fully whatever the input; otherwise input up to 0.1 is ignored.
    const float b = damage > 0.99f ? 1.0f : (brake > 0.1f ? brake : 0.0f);
    float brake_torque = b * brakes->torque * (i < 2 ? brakes->balance : 1.0f - brakes->balance);
    if (throttle < 0.05f && gear != 0 && speed * 3.6f > 20.0f)
        brake_torque += engine_torque(rpm, 1.0f) * ratio * transmission->differential_ratio * 0.15f;

    // The inertia is 40 * r * r: a radius of 0.5 gives 10, so 100 Nm over 1/30 s adds 0.33 rad/s.
    const float inverse_inertia = 1.0f / (r * r * 40.0f);
    omega[i] += step * (drive_torque + road_torque) * inverse_inertia;
    if (is_bounded && std::fabs(omega[i]) > std::fabs(w_max)) omega[i] = w_max;
    // The brakes act toward zero without crossing it.
    if (omega[i] > 0.0f) {
        omega[i] -= step * inverse_inertia * brake_torque;
        if (omega[i] < 0.0f) omega[i] = 0.0f;
    } else {
        omega[i] += step * inverse_inertia * brake_torque;
        if (omega[i] > 0.0f) omega[i] = 0.0f;
    }
    // Lets a standing vehicle pull away: a road speed of exactly 0 would give slip 0 and no force,
    // while against 0.0001 an omega of 0.5 counts as full slip.
    if (std::fabs(w_road) < 0.0001f && throttle > 0.0f) w_road = 0.0001f;
    s = std::fabs(w_road) > 0.0f ? std::clamp((omega[i] - w_road) / std::fabs(w_road), -1.0f, 1.0f) : 0.0f;
    slip[i] = s;
    const float limit = 1000.0f * longitudinal_max[i];
    const float f = std::clamp(vehicle_pacejka(curve, load * 0.001f, s * 100.0f, nullptr) * load, -limit, limit);
    vec3_t force(0.0f, 0.0f, -f);
    if (steer != 0.0f) force = turned(force, steer);
    // In neutral the throttle alone sets the target, 2500 rpm at half, approached ten times as
    // fast as in gear.
    if (gear == 0) approach_rpm(throttle * 5000.0f, 6000.0f);
    return force;
}

void vehicle_u::update_wheel_spin()
{
    const float step = scene->get_step();
    // fmod keeps the angle small so that it does not lose precision; 10 rad/s over 1/30 s turns it
    // by 19.1 degrees.
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) spin[i] = std::fmod(spin[i] - step * omega[i] * RAD_TO_DEG, 360.0f);
}

// --- holding still ---

void vehicle_u::stop_motion()
{
    if (!body) return;
    body->set_linear_velocity_world(vec3_t());
    body->set_sleeping(false);
    body->set_angular_velocity(vec3_t());
    for (physics_dynamic_actor_t* wheel : wheels) {
        if (!wheel) continue;
        wheel->set_sleeping(false);
        wheel->set_linear_velocity_world(vec3_t());
        wheel->set_sleeping(false);
        wheel->set_angular_velocity(vec3_t());
    }
    // With the throttle pressed, the forces added in this step stay so that the vehicle can pull
    // away; otherwise they are dropped and cannot move it again.
    if (throttle >= 0.1f) return;
    body->set_force_world(vec3_t());
    for (physics_dynamic_actor_t* wheel : wheels)
        if (wheel) wheel->set_force_world(vec3_t());
}

// Unlike stop_motion, it also zeroes omega, speed and acceleration, so the next step starts from
// rest, but it leaves angular velocities and forces alone.
void vehicle_u::clear_velocities()
{
    if (body) body->set_linear_velocity_world(vec3_t());
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        if (wheels[i]) {
            wheels[i]->set_sleeping(false);
            wheels[i]->set_linear_velocity_world(vec3_t());
        }
        omega[i] = 0.0f;
    }
    speed = 0.0f;
    acceleration = 0.0f;
}

}  // namespace zelvo
