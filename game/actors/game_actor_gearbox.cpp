// The player's truck's automatic gearbox, clutch and engine wear.
//
// Forward gears are chosen by engine speed: above ACTOR_GEAR_UP_RPM the gears above are
// tried while each comes closer to ACTOR_GEAR_TARGET_RPM, below ACTOR_GEAR_DOWN_RPM the
// gears below. At a standstill first gear and reverse swap only after the pedal that asks
// for the change was released and pressed again, so a brake held through the stop does not
// select reverse.
#include <algorithm>
#include <cmath>

#include "game/actors/game_actor.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_parts.h"

namespace zelvo {

namespace {

constexpr float CLUTCH_CLOSE_SLOW = 0.5f;  // per second below CLUTCH_SLOW_KMH
constexpr float CLUTCH_CLOSE = 4.0f;       // per second
constexpr float CLUTCH_OPEN = 5.0f;        // per second, slow and without pedals
constexpr float CLUTCH_SLOW_KMH = 10.0f;
constexpr float NEEDLE_UP = 800.0f;    // rpm per second
constexpr float NEEDLE_DOWN = 400.0f;  // rpm per second
constexpr float NEEDLE_SCALE = 0.63f;

// The number of the transmission's ratios: gears -1 to count - 1 are valid.
int ratio_count(const vehicle_u& truck)
{
    const driveable_vehicle_data_u* data = truck.get_data();
    const unit_base_t* unit = data ? data->transmission_data : nullptr;
    const transmission_data_u* transmission =
        unit && unit->is_alive() ? dynamic_cast<const transmission_data_u*>(unit) : nullptr;
    return transmission ? int(transmission->ratios.count) : 0;
}

}  // namespace

void game_actor_u::update_direction_change()
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    if (truck->get_speed_kmh() >= ACTOR_STANDSTILL_KMH) {
        reverse_armed = false;
        return;
    }
    const int gear = truck->get_gear();
    if (reverse_armed) {
        if (gear == 1 && brake_input > ACTOR_PEDAL_THRESHOLD) {
            truck->set_gear(-1);
            reverse_armed = false;
        } else if (gear == -1 && throttle_input > ACTOR_PEDAL_THRESHOLD) {
            truck->set_gear(1);
            reverse_armed = false;
        }
    } else if ((gear == 1 && brake_input < ACTOR_PEDAL_THRESHOLD) ||
               (gear == -1 && throttle_input < ACTOR_PEDAL_THRESHOLD)) {
        reverse_armed = true;
    }
}

void game_actor_u::update_automatic_gearbox()
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    update_direction_change();
    const int gear = truck->get_gear();
    if (gear < 1) return;
    const float rpm = truck->get_rpm();
    int best = gear;
    float distance = std::fabs(rpm - ACTOR_GEAR_TARGET_RPM);
    const int step = rpm > ACTOR_GEAR_UP_RPM ? 1 : rpm < ACTOR_GEAR_DOWN_RPM ? -1 : 0;
    if (step != 0) {
        const int last = ratio_count(*truck) - 1;
        for (int g = gear + step; g >= 1 && g <= last; g += step) {
            const float d = std::fabs(truck->rpm_at_gear(g) - ACTOR_GEAR_TARGET_RPM);
            if (d >= distance) break;
            best = g;
            distance = d;
        }
    }
    if (best != gear) {
        truck->set_gear(best);
        clutch = 1.0f;
    }
}

void game_actor_u::update_clutch(float dt, bool used_pedal)
{
    vehicle_4wheel_u* truck = get_vehicle();
    const bool is_slow = !truck || truck->get_speed_kmh() < CLUTCH_SLOW_KMH;
    if (clutch > 0.0f) clutch = std::max(clutch - dt * (is_slow ? CLUTCH_CLOSE_SLOW : CLUTCH_CLOSE), 0.0f);
    if (!used_pedal && is_slow) clutch = std::min(clutch + CLUTCH_OPEN * dt, 1.0f);
    if (truck) truck->clutch = clutch;
}

float game_actor_u::get_rpm_needle()
{
    vehicle_4wheel_u* truck = get_vehicle();
    // The needle moves once a frame, however often the frame reads it.
    if (truck && needle_frame != frame) {
        needle_frame = frame;
        const float target = truck->get_rpm();
        if (target > rpm_needle)
            rpm_needle = std::min(rpm_needle + NEEDLE_UP * frame_dt, target);
        else
            rpm_needle = std::max(rpm_needle - NEEDLE_DOWN * frame_dt, target);
    }
    return rpm_needle * NEEDLE_SCALE;
}

void game_actor_u::update_overrev(float dt)
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    if (get_rpm_needle() < ACTOR_OVERREV_RPM) overrev_time = 0.0f;
    overrev_time += dt;
    if (overrev_time > ACTOR_OVERREV_DELAY)
        truck->set_damage(std::min(truck->get_damage() + ACTOR_OVERREV_WEAR * dt, 1.0f));
}

}  // namespace zelvo
