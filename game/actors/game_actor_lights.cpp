// The player's truck's lights: the vehicle's light flag word (head lights, brake lights,
// indicators, reversing light) with the head lights' packet and the police's night rule,
// the particle flag word, and the blend of the truck's scene lights into a tunnel's light.
#include <cmath>

#include "game/actors/game_actor.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/police/police_ctrl.h"
#include "game/render/packets/eye_space_packets.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/scene_light.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/world/environment/environment.h"
#include "game/world/items/kdop_item.h"
#include "game/world/roads/road_item.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

// Turns the state of the truck and the world into two flag words and into light packets. The flag
// updates work out the wanted state afresh on each call, while the tunnel update keeps its
// progress in the lights themselves and the indicators keep theirs in blink_phase. update_lights
// and update_truck_light_packet both write to pp_global_truck_light, the first aiming it from the
// truck's placement and the second filling it from the chosen beam. Timed steps use frame_dt.
constexpr float BRAKE_LIGHT_THRESHOLD = 0.1f;
constexpr float SMOKE_NEEDLE = 1400.0f;
constexpr float SMOKE_THROTTLE = 0.1f;
constexpr float EFFECT_KMH = 15.0f;
constexpr float SPRAY_RAIN = 0.3f;
constexpr float SLIP_THRESHOLD = 0.5f;
constexpr unsigned SLIP_WHEEL = 2;  // the third wheel
constexpr float BLINK_LIT = 0.5f;   // the lamps are lit in the first half of a second

// Folds a missing game, a missing environment and a dead one into null, so callers test once and
// choose their own default, such as no rain.
environment_u* world_environment()
{
    game_ctrl_u* game = current_game();
    return game && game->environment && game->environment->is_alive() ? game->environment : nullptr;
}

void show_light(vehicle_4wheel_u* truck, uint32_t bit, bool is_set)
{
    if (is_set)
        truck->set_light_flags(bit);
    else
        truck->clear_light_flags(bit);
}

// The type is tested before the static_cast, which checks nothing itself. No ground counts as no
// tunnel.
bool is_tunnel(const kdop_item_u* ground)
{
    return ground && ground->get_type() == ITEM_TYPE_ROAD && static_cast<const road_item_u*>(ground)->has_railing_18();
}

}  // namespace

// Works from its arguments alone, and every limit is strict. With n 1000, throttle 0.5, 20 km/h,
// rain 0.5 in the open, slip 0.2 and material 16, the word holds smoke, spray and gravel; at
// exactly 15 km/h just the smoke would be left.
uint32_t game_actor_effect_flags(float n, float throttle, float speed_kmh, float rain, bool sheltered, float slip,
                                 uint32_t ground_material)
{
    uint32_t word = 0;
    if (n < SMOKE_NEEDLE && throttle > SMOKE_THROTTLE) word |= ACTOR_PARTICLE_SMOKE;
    const bool fast = speed_kmh > EFFECT_KMH;
    if (!sheltered && fast && rain > SPRAY_RAIN) word |= ACTOR_PARTICLE_SPRAY;
    if (fast && slip > SLIP_THRESHOLD) word |= ACTOR_PARTICLE_SLIP;
    if (fast && ground_material == 16) word |= ACTOR_PARTICLE_GRAVEL;
    if (fast && (ground_material == 15 || ground_material == 17 || ground_material == 18)) word |= ACTOR_PARTICLE_DUST;
    return word;
}

void game_actor_u::update_lights()
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    const float dt = frame_dt;
    // 1: no head lights at night is an offence, counted by the frame time.
    if (!hlights) {
        const environment_u* environment = world_environment();
        // With no environment the minute falls on the first minute of the day, so the test below
        // fails and no offence is counted.
        const uint32_t minute = environment ? environment->get_day_minutes() : ACTOR_DAY_FIRST_MINUTE;
        // Both boundary minutes still belong to the day.
        if (minute < ACTOR_DAY_FIRST_MINUTE || minute > ACTOR_DAY_LAST_MINUTE) {
            game_ctrl_u* game = current_game();
            if (police_ctrl_u* police = game ? game->get_police() : nullptr) police->add_offence(POLICE_NO_LIGHTS, dt);
        }
    }
    // 2: the head lights' cone follows the truck.
    if (hlights) {
        const placement_t at = truck->get_placement();
        // The lamp's offset is given in the truck's frame, so it is turned before the truck's
        // position is added. The direction is turned but not moved.
        if (pp_global_truck_light)
            pp_global_truck_light->set_position_direction(
                at.position + normal_rotate(ACTOR_HEAD_LIGHT_POSITION, at.rotation),
                normal_rotate(ACTOR_HEAD_LIGHT_DIRECTION, at.rotation));
    }
    // Stands outside the block above so that the flag is also cleared when the head lights go off.
    show_light(truck, ACTOR_LIGHT_HEAD, hlights);
    // 3, 4: brake and reversing lights.
    show_light(truck, ACTOR_LIGHT_BRAKE, truck->get_brake() > BRAKE_LIGHT_THRESHOLD);
    show_light(truck, ACTOR_LIGHT_REVERSE, truck->get_gear() < 0);
    // 5: the indicators blink once a second; both while reversing.
    blink_phase = std::fmod(blink_phase + dt, 1.0f);
    // The phase runs on even with no indicator set, so a first flash can be shorter than half a
    // second. A phase of 0.95 plus a 0.1 s frame wraps to 0.05, which is lit again.
    if (blink_phase > BLINK_LIT) {
        truck->clear_light_flags(ACTOR_LIGHT_LEFT | ACTOR_LIGHT_RIGHT);
    } else {
        const bool reversing = truck->get_gear() == -1;
        show_light(truck, ACTOR_LIGHT_LEFT, left_indicator || reversing);
        show_light(truck, ACTOR_LIGHT_RIGHT, right_indicator || reversing);
    }
}

void game_actor_u::update_effect_flags()
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    const environment_u* environment = world_environment();
    const no_weather_item_u* shelter = environment ? environment->get_no_weather_item() : nullptr;
    const bool sheltered = shelter && shelter->contains(truck->get_placement().position);
    const float rain = environment ? environment->rain_intensity : 0.0f;
    const uint32_t word = game_actor_effect_flags(get_rpm_needle(), truck->get_throttle(), truck->get_speed_kmh(), rain,
                                                  sheltered, truck->slip[SLIP_WHEEL], truck->ground_material);
    // Clears the five effect bits before the new word goes in, otherwise an effect whose condition
    // has ended would stay on.
    truck->clear_particle_flags(ACTOR_PARTICLE_SMOKE | ACTOR_PARTICLE_DUST | ACTOR_PARTICLE_GRAVEL |
                                ACTOR_PARTICLE_SPRAY | ACTOR_PARTICLE_SLIP);
    truck->set_particle_flags(word);
}

void game_actor_u::update_tunnel_light()
{
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return;
    kdop_item_u* ground = truck->get_ground_item();
    const bool tunnel = is_tunnel(ground);
    const vec3_t at = truck->get_placement().position;
    const float dt = frame_dt;
    for (pp_scene_light_u* light : {truck->scene_light, cab_scene_light}) {
        if (!light || !light->is_alive()) continue;
        // A running blend is left to finish before the tunnel is looked at again for this light. A
        // truck that leaves a tunnel during the blend into it therefore starts the blend back
        // afterwards.
        if (light->is_blending()) {
            light->update_blend(dt);
            continue;
        }
        if (tunnel) {
            // Comparing the master keeps the blend from starting again on every frame spent in the
            // tunnel.
            if (light->master.get() != pp_global_tunnel_light.get() && pp_global_tunnel_light)
                light->start_blend(pp_global_tunnel_light.get(), 1.0f);
            continue;
        }
        if (!pp_global_scene_light) continue;
        const float factor = ground ? ground->get_segment_factor(at) : 1.0f;
        // A light still tied to another master blends back to the scene light at the ground's
        // factor. One already tied to it just follows the factor, and changes no larger than the
        // step are skipped; with no ground its intensity stays as it is.
        if (light->master.get() != pp_global_scene_light.get())
            light->start_blend(pp_global_scene_light.get(), factor);
        else if (ground && std::fabs(factor - light->intensity) > ACTOR_LIGHT_FACTOR_STEP)
            light->set_intensity(factor);
    }
}

void game_actor_u::update_truck_light_packet()
{
    if (!pp_global_truck_light) return;
    pp_truck_light_u& packet = *pp_global_truck_light;
    // Zero colours put the light out while the packet stays in place. Its position, cone and
    // attenuation keep their last values.
    if (!hlights) {
        packet.ambient = vec4_t(0, 0, 0, 0);
        packet.diffuse = vec4_t(0, 0, 0, 0);
        packet.specular = vec4_t(0, 0, 0, 0);
        return;
    }
    const game_actor_light_t& beam = low_beam ? low_beam_light : high_beam_light;
    packet.ambient = beam.light.ambient;
    packet.diffuse = beam.light.diffuse;
    packet.specular = beam.light.specular;
    packet.position = beam.light.position;
    packet.spot_direction = beam.light.spot_direction;
    packet.spot_exponent = beam.light.spot_exponent;
    packet.spot_cutoff = beam.light.spot_cutoff;
    packet.attenuation = beam.attenuation;
}

}  // namespace zelvo
