/*
 * Drives the police car: it waits where the controller put it, then chases the truck until it
 * catches it, loses it or tips over. Each update shifts gears, runs the waiting or chasing step
 * and last measures the squared distance to the truck, so both steps use the reading of an earlier
 * frame. The controller's counters lead to the chase, and the car ends by having its owner destroy
 * it, after which the update must stop.
 */
#include "game/management/police/police_vehicle.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/police/police_links.h"
#include "soundbase/sound_unit.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxcore/math/vec_helpers.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(police_vehicle_u);

namespace {

constexpr float DEGREES_PER_RADIAN = 57.2957764f;
constexpr float STEER_LIMIT_DEGREES = 30.0f;
constexpr float STEER_SCALE = 0.033333335f;
constexpr float STEER_POWER = 2.5f;

float float_sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// Normalises v in place unless it is too short to have a direction.
void normalize_checked(vec3_t* v)
{
    const float squared = dot(*v, *v);
    if (squared > vec_traits_t<float>::EPSILON) *v = *v * (1.0f / std::sqrt(squared));
}

// The player's truck while it has a vehicle, else null.
const police_truck_t* truck_with_vehicle()
{
    const game_ctrl_u* game = police_world();
    const police_truck_t* truck = game ? game->get_truck_link() : nullptr;
    return truck && truck->has_vehicle() ? truck : nullptr;
}

}  // namespace

police_vehicle_u::~police_vehicle_u()
{
    release_vehicle();
    release_siren();
}

void police_vehicle_u::destroy()
{
    release_vehicle();
    release_siren();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void police_vehicle_u::release_vehicle()
{
    unit_base_t* former = vehicle;
    vehicle = nullptr;
    unit_base_t::release_owned(former);
}

void police_vehicle_u::release_siren()
{
    sound_u* former = siren;
    siren = nullptr;
    unit_base_t::release_owned(former);
}

police_car_t* police_vehicle_u::get_car() const
{
    if (!vehicle || !vehicle->is_alive()) return nullptr;
    return dynamic_cast<police_car_t*>(vehicle);
}

void police_vehicle_u::setup(unit_base_t* vehicle_data)
{
    release_vehicle();
    unit_system_t* system = unit_system_t::get_default();
    const unit_descriptor_t* type = system ? system->find_unit_type(string(POLICE_CAR_CLASS)) : nullptr;
    unit_base_t* made = type ? system->create_unit(*type) : nullptr;
    if (made && !dynamic_cast<police_car_t*>(made)) {
        unit_base_t::discard(made);
        made = nullptr;
    }
    if (!made) {
        error("The police car has no vehicle: the class %s is missing.", POLICE_CAR_CLASS);
    } else {
        made->add_ref();
        made->set_owned(true);
        vehicle = made;
        const game_ctrl_u* game = police_world();
        dynamic_cast<police_car_t*>(made)->setup(game ? game->physics_scene : nullptr, vehicle_data);
    }
    // Equal values read as no movement, so wait cannot raise the alert before check_distance has
    // measured the truck.
    distance = previous_distance = POLICE_FAR;

    release_siren();
    sound_u* sound = engine_api_table._snd_create
                         ? engine_api_table._snd_create(string(POLICE_SIREN_SOUND), POLICE_SIREN_FLAGS, POLICE_SIREN_TAG)
                         : nullptr;
    if (!sound) return;
    sound->add_ref();
    sound->set_owned(true);
    siren = sound;
    sound->min_distance = POLICE_SIREN_MIN_DISTANCE;
    sound->state |= SOUND_CHANGED;
    sound->max_distance = POLICE_SIREN_MAX_DISTANCE;
    sound->state |= SOUND_CHANGED;
}

void police_vehicle_u::set_placement(const placement_t& placement)
{
    if (police_car_t* car = get_car()) car->set_placement(placement);
}

void police_vehicle_u::place_model()
{
    if (police_car_t* car = get_car()) car->update_model_placement();
}

void police_vehicle_u::update()
{
    police_car_t* car = get_car();
    if (!car) return;
    // Reverse is left alone: shift_gears could turn -1 into 0 or 1 and break off the backing that
    // chase times.
    if (car->get_gear() != -1) shift_gears(*car);
    if (state == POLICE_CAR_WAITING) {
        wait(*car);
    } else if (state == POLICE_CAR_CHASING) {
        if (!chase(*car, game_frame_seconds())) return;
    }
    // The chase may have destroyed the car through its owner.
    if (police_car_t* still = get_car()) check_distance(*still);
}

void police_vehicle_u::shift_gears(police_car_t& car)
{
    const float rpm = car.get_rpm();
    if (rpm > POLICE_GEAR_UP_RPM) {
        const int32_t up = car.get_gear() + 1;
        car.set_gear(up < POLICE_TOP_GEAR ? up : POLICE_TOP_GEAR);
    }
    if (rpm < POLICE_GEAR_DOWN_RPM) {
        // The lower bound also takes the car out of neutral: from gear 0 at low revs, 0 - 1 = -1
        // becomes 1.
        const int32_t down = car.get_gear() - 1;
        car.set_gear(down > 1 ? down : 1);
    }
}

void police_vehicle_u::wait(police_car_t& car)
{
    car.set_brake(1.0f);
    car.set_throttle(0.0f);
    // A chase needs the alert first; ramming only replaces the distance condition. The alert is
    // raised below, so it counts from the next call on, and a decaying total does not withdraw it
    // here.
    if (alerted && owner &&
        (owner->counters[POLICE_RAMMED] > POLICE_RAM_CHASE || distance > POLICE_CHASE_DISTANCE_SQ))
        state = POLICE_CAR_CHASING;
    if (owner && owner->total >= POLICE_ALERT_TOTAL) {
        if (distance > POLICE_WATCH_DISTANCE_SQ) {
            previous_distance = distance;
        } else if (previous_distance < distance) {
            // Inside the watch distance a growing distance means the two are drawing apart:
            // squared readings of 2500 and then 2601, 50 m and then 51 m, raise the alert, the
            // reverse order does not.
            alerted = true;
        }
    }
}

void police_vehicle_u::sound_siren(police_car_t& car)
{
    if (!siren || !siren->is_alive()) return;
    if (!(siren->state & SOUND_PLAYING)) siren->state |= SOUND_CHANGED | SOUND_REQUESTED;
    const placement_t placement = car.get_placement();
    const vec3_t velocity = car.get_linear_velocity();
    for (unsigned i = 0; i < 3; ++i) siren->position[i] = placement.position[i];
    siren->state |= SOUND_CHANGED;
    for (unsigned i = 0; i < 3; ++i) siren->velocity[i] = velocity[i];
    siren->state |= SOUND_CHANGED;
}

bool police_vehicle_u::chase(police_car_t& car, float dt)
{
    beacon_timer = std::fmod(beacon_timer + dt, POLICE_BEACON_PERIOD);
    if (beacon_timer > POLICE_BEACON_PERIOD * 0.5f) {
        car.set_light_flags(POLICE_BEACON_B);
        car.clear_light_flags(POLICE_BEACON_A);
    } else {
        car.clear_light_flags(POLICE_BEACON_B);
        car.set_light_flags(POLICE_BEACON_A);
    }
    sound_siren(car);

    // Gear -1 itself marks the backing phase. Until reverse_timer runs out the car backs straight
    // at full throttle and skips the stuck test, the steering and the catch below.
    if (car.get_gear() == -1) {
        reverse_timer = reverse_timer - dt > 0.0f ? reverse_timer - dt : 0.0f;
        car.set_steering(0.0f);
        car.set_throttle(1.0f);
        car.set_brake(0.0f);
        if (reverse_timer <= 0.0f) car.set_gear(1);
        return true;
    }
    if (car.get_speed_kmh() < POLICE_STUCK_SPEED_KMH) {
        stuck_timer += dt;
    } else {
        // The time runs back down instead of being cleared, so short bursts of speed do not hide a
        // stuck car: 1 s slow and then 0.4 s faster leaves 0.6 s.
        stuck_timer = stuck_timer - dt > 0.0f ? stuck_timer - dt : 0.0f;
    }
    if (stuck_timer > POLICE_STUCK_SECONDS) {
        reverse_timer = POLICE_REVERSE_SECONDS;
        stuck_timer = 0.0f;
        car.set_gear(-1);
        return true;
    }

    if (const police_truck_t* truck = truck_with_vehicle()) {
        const placement_t own = car.get_placement();
        vec3_t d = truck->get_vehicle_placement().position - own.position;
        normalize_checked(&d);
        const vec3_t f = normal_rotate(vec3_t(0, 0, -1), own.rotation);
        // The sign tells which way to steer: for f = (0, 0, -1) and d = (1, 0, 0) it is -1, so the
        // 90 degrees become -90, are clamped to -30 and give full steering of -1.
        const float side = f.z * d.x - f.x * d.z + f.y * d.y > 0.0f ? 1.0f : -1.0f;
        float a = vec3_angle(f, d) * DEGREES_PER_RADIAN * side;
        if (a > STEER_LIMIT_DEGREES) a = STEER_LIMIT_DEGREES;
        if (a < -STEER_LIMIT_DEGREES) a = -STEER_LIMIT_DEGREES;
        const float s = a * STEER_SCALE;
        // The power softens small corrections: 15 degrees scales to 0.5 and steers about 0.18,
        // while 30 steers 1. It needs the absolute value, because pow of a negative base with
        // exponent 2.5 is NaN.
        car.set_steering(float_sign(s) * std::pow(std::fabs(s), STEER_POWER));
    }
    car.set_throttle(1.0f);
    car.set_brake(0.0f);

    if (distance < POLICE_CATCH_DISTANCE_SQ && owner) {
        // Copied first, since destroy_car ends the object that holds owner. The false result below
        // keeps update from measuring the destroyed car.
        police_ctrl_u* police = owner;
        // This car is destroyed here: nothing below touches it.
        police->destroy_car();
        police->stop_player();
        game_ctrl_u* game = police_world();
        mission_manager_u* missions = game ? game->get_mission_manager() : nullptr;
        base_mission_ctrl_u* mission = missions ? missions->current_mission : nullptr;
        if (mission && mission->is_alive()) mission->reduce_time(POLICE_MISSION_PENALTY);
        return false;
    }
    return true;
}

void police_vehicle_u::check_distance(police_car_t& car)
{
    const placement_t own = car.get_placement();
    // The y of the car's up axis is 1 when it stands level and 0 on its side. Tested before the
    // truck is looked up, so a tipped car goes even without one.
    if (normal_rotate(vec3_t(0, 1, 0), own.rotation).y < POLICE_UPRIGHT_Y) {
        if (owner) owner->destroy_car();
        return;
    }
    const police_truck_t* truck = truck_with_vehicle();
    if (!truck) return;
    previous_distance = distance;
    const vec3_t offset = own.position - truck->get_vehicle_placement().position;
    distance = dot(offset, offset);
    // This holds for a waiting car too, so the limit has to stay above the 300 m at which the
    // controller places cars; otherwise a new one could go at its first measurement.
    if (distance > POLICE_LOSE_DISTANCE_SQ && owner) owner->destroy_car();
}

}  // namespace zelvo
