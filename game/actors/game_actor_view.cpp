// The player's truck's view modes: free, cab, chase, bumper, top and roadside, the camera
// impulses that switch them, the placement of each mode, the chase view's smoothing and
// the pull-in of the chase and top views while a wall stands between truck and camera.
#include <algorithm>
#include <cmath>

#include "game/actors/base_camera.h"
#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/physics/physics_scene.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_item.h"
#include "zxcore/math/angles.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

constexpr float CAB_FOV = 57.0f;
constexpr float BUMPER_FOV = 70.0f;
constexpr float CAB_NEAR = 0.25f;
constexpr float OUTSIDE_NEAR = 1.0f;
// The square is compared with length_squared, so no root is needed.
constexpr float ROADSIDE_RADIUS2 = 4900.0f;  // 70 m, squared
constexpr unsigned VIEW_RAY_MATERIAL = 20;

// Null when no controller runs or the current one is not a base_ctrl_u, so callers test it before
// use.
base_ctrl_u* view_world() { return dynamic_cast<base_ctrl_u*>(current_controller()); }

// Angles are in degrees: x is pitch, y yaw and z roll, the order in which the free view fills
// them.
quat_t ypr(const vec3_t& angles)
{
    quat_t q;
    q.set_ypr(angles);
    return q;
}

// The truck's forward direction (0, 0, -1) turned by rotation, flat and of unit length.
vec3_t flat_forward(const quat_t& rotation)
{
    vec3_t f = normal_rotate(vec3_t(0, 0, -1), rotation);
    // Dropping the height before normalising keeps the truck's pitch and roll out of the chase and
    // top views; only its heading reaches them.
    f.y = 0.0f;
    vec3_normalize_checked(f);
    return f;
}

}  // namespace

// Turns the chase heading towards the target by the shorter way round and returns it in 0 to 360
// degrees. From 350 to 10 the difference starts at -700 and the loop lifts it to 20, so the
// heading passes through 0 instead of swinging back 340 degrees.
float game_actor_chase_heading_step(float state, float target, float dt)
{
    float d = std::fmod(target, 360.0f) - (std::fmod(state, 360.0f) + 360.0f);
    while (d < -180.0f) d += 360.0f;
    // The rate grows with the square of the gap up to 20 degrees and in proportion beyond it: a
    // gap of 20 turns at 24 degrees a second, a gap of 10 at 6. Below 0.1 degree the heading
    // rests, so it does not creep.
    if (std::fabs(d) > 0.1f) state += std::min(std::fabs(d) * 0.05f, 1.0f) * d * dt * 1.2f;
    return std::fmod(state + 360.0f, 360.0f);
}

// Orbit 0 is behind the truck, 180 in front. A trailer lengthens only the rear half: behind, the
// distance is 9 or, with a trailer, 20; in front it is 8. The cosine shortens it towards the
// sides, where the floor of 7 holds: with a trailer, orbit 60 gives 10 and orbit 90 gives 7.
float game_actor_chase_base_distance(float orbit, bool has_trailer)
{
    const float d = orbit >= 90.0f && orbit <= 270.0f ? 8.0f : has_trailer ? 20.0f : 9.0f;
    return std::max(std::fabs(std::cos(orbit * 3.14159265358979f / 180.0f)) * d, 7.0f);
}

// A fov of 0 means "keep the present one"; the near distance is written in either case.
void game_actor_u::set_view_values(float fov, float near_distance)
{
    if (fov > 0.0f) {
        view_fov = fov;
        if (base_ctrl_u* world = view_world()) world->set_view(fov);
    }
    view_near = near_distance;
    if (game_proc_t* process = game_proc()) process->set_view_near(near_distance);
}

// Enters a mode, also when it is already the current one, and resets the state that mode's
// placement builds on, so that the view starts settled instead of easing in from old values.
void game_actor_u::set_camera_mode(int mode)
{
    const placement_t truck = get_vehicle_placement();
    float fov = 0.0f;
    switch (mode) {
    case ACTOR_CAMERA_FREE:
        // The free camera starts at the truck; fov stays 0 here, so the angle of the view before
        // it is kept.
        free_camera_position = truck.position;
        break;
    case ACTOR_CAMERA_CHASE: {
        fov = CAB_FOV;
        vec3_t forward = normal_rotate(vec3_t(0, 0, -1), truck.rotation);
        forward.y = 0.0f;
        // The heading is set straight to the truck's, or the smoothing would swing the camera
        // round from wherever the last chase ended. The free camera's yaw doubles as the chase
        // orbit, hence its reset to 0, behind the truck.
        cartes_2_ypr(&chase_heading, forward);
        free_camera_pitch = free_camera_yaw = free_camera_roll = 0.0f;
        break;
    }
    case ACTOR_CAMERA_BUMPER:
        fov = BUMPER_FOV;
        break;
    default:
        fov = CAB_FOV;
        break;
    }
    camera_mode = mode;
    // The top view's slide starts at the end that suits the gear: -1 ahead of the truck, 1 behind
    // it in reverse.
    if (vehicle_4wheel_u* vehicle = get_vehicle()) top_slide = vehicle->get_gear() != -1 ? -1.0f : 1.0f;
    // The cab's sound set inside, the outside's set in every other view.
    if (mode == ACTOR_CAMERA_CAB) {
        set_view_values(fov, CAB_NEAR);
        select_sound_set(0);
        head_yaw = 0.0f;
        wiper_angle = rest_wiper_angle();
    } else {
        set_view_values(fov, OUTSIDE_NEAR);
        select_sound_set(1);
    }
}

void game_actor_u::handle_camera_input()
{
    if (game_impulse_activated(ACTOR_IMPULSE_CAMERA_CYCLE)) {
        // The step to the next view adds 1, so the modes from cab to roadside must stay
        // consecutive. Roadside wraps to the cab, and the free view also leads there.
        if (camera_mode >= ACTOR_CAMERA_CAB && camera_mode <= ACTOR_CAMERA_ROADSIDE) {
            set_camera_mode(camera_mode == ACTOR_CAMERA_ROADSIDE ? ACTOR_CAMERA_CAB : camera_mode + 1);
        } else {
            set_camera_mode(ACTOR_CAMERA_CAB);
        }
        // The cycle impulse wins: direct choices made in the same frame are not looked at.
        return;
    }
    // Indexed by mode, so the order must follow the camera modes' numbers, with the free mode at
    // 0. If several impulses fire in one frame, the highest mode is set last and stays.
    const int impulses[] = {ACTOR_IMPULSE_CAMERA_FREE, ACTOR_IMPULSE_CAMERA1, ACTOR_IMPULSE_CAMERA2,
                            ACTOR_IMPULSE_CAMERA3,     ACTOR_IMPULSE_CAMERA4, ACTOR_IMPULSE_CAMERA5};
    for (int mode = ACTOR_CAMERA_FREE; mode <= ACTOR_CAMERA_ROADSIDE; ++mode)
        if (game_impulse_activated(impulses[mode])) set_camera_mode(mode);
}

float game_actor_u::get_chase_distance() const
{
    const float d = game_actor_chase_base_distance(free_camera_yaw, has_trailer());
    const driveable_vehicle_data_u* data = get_truck_data();
    const float coef = data ? data->camera_Z_coef : 1.0f;
    // Only the part beyond 5 is scaled, so a full pull-in still leaves the camera 5 away. With a
    // base of 9 and a coefficient of 1 the distance is 9 at rest, 12 at full speed_state and 5
    // when pull_in is 0.
    return (speed_state * 3.0f + d - 5.0f) * pull_in * coef + 5.0f;
}

// Computes the current mode's placement and also moves its smoothed state on by dt. Calling it
// again with dt 0 leaves heading, speed and slide as they are, which lets get_camera_placement try
// another pull_in within the same frame.
placement_t game_actor_u::get_mode_placement(float dt)
{
    const placement_t truck = get_vehicle_placement();
    const vec3_t& p = truck.position;
    const quat_t& r = truck.rotation;
    const driveable_vehicle_data_u* data = get_truck_data();
    vehicle_4wheel_u* vehicle = get_vehicle();
    switch (camera_mode) {
    case ACTOR_CAMERA_FREE:
        return placement_t(free_camera_position, ypr(vec3_t(free_camera_pitch, free_camera_yaw, free_camera_roll)));
    case ACTOR_CAMERA_CAB:
        return placement_t(p + vec3_t(-0.51f, 2.7f, 0.0f), r * camera_turn_y(head_yaw));
    case ACTOR_CAMERA_CHASE: {
        vec3_t h;
        cartes_2_ypr(&h, flat_forward(r));
        chase_heading.y = game_actor_chase_heading_step(chase_heading.y, h.y, dt);
        const float a = free_camera_yaw;
        const float c = std::fabs(std::cos(a * 3.14159265358979f / 180.0f));
        // How far the camera is lowered as it orbits: 0 behind the truck, 0.5 at the side, 1.5 in
        // front. Both formulas give 0.5 at 90 degrees, so there is no jump.
        const float e = a > 90.0f && a < 270.0f ? c + 0.5f : (1.0f - c) * 0.5f;
        // Full pull-back is reached at 40 km/h; speed_state follows at 0.6 a second, so going from
        // 0 to 1 takes about 1.7 seconds.
        const float target = std::clamp(get_vehicle_speed_kmh() * 0.025f, 0.0f, 1.0f);
        speed_state = speed_state < target ? std::min(speed_state + 0.6f * dt, target)
                                           : std::max(speed_state - 0.6f * dt, target);
        const float distance = get_chase_distance();
        quat_t pitch;
        pitch.set(vec3_t(1, 0, 0), -12.0f);
        const quat_t q = ypr(chase_heading) * camera_turn_y(a) * pitch;
        // The offset is turned by the same rotation as the view, so orbit and pitch move the eye
        // along with the look; +z lies behind, as forward is -z.
        vec3_t at = p + normal_rotate(vec3_t(0.0f, 2.5f, distance), q);
        at.y -= e + (data ? data->camera_Y_ofs : 0.0f);
        return placement_t(at, q);
    }
    case ACTOR_CAMERA_BUMPER:
        return placement_t(p + vec3_t(0.0f, 1.5f, -0.1f), r);
    case ACTOR_CAMERA_TOP: {
        const quat_t q = camera_look_along(flat_forward(r));
        const bool is_reverse = vehicle && vehicle->get_gear() == -1;
        // The slide crosses from -1 to 1 in one second when the gear changes to or from reverse,
        // moving the camera between 6 ahead of and 6 behind the truck.
        top_slide = is_reverse ? std::min(top_slide + 2.0f * dt, 1.0f) : std::max(top_slide - 2.0f * dt, -1.0f);
        quat_t down;
        down.set(vec3_t(-1, 0, 0), 90.0f);
        // pull_in lowers this view from 29 above the truck to 4 at the least.
        return placement_t(p + vec3_t(0.0f, 25.0f * pull_in + 4.0f, 0.0f) + normal_rotate(vec3_t(0, 0, 6.0f * top_slide), q),
                           q * down);
    }
    case ACTOR_CAMERA_ROADSIDE:
    default: {
        // The point is kept until the truck is over 70 m away; if no new one is found, the search
        // runs again on the next call.
        if (length_squared(p - roadside_point) > ROADSIDE_RADIUS2) choose_roadside_point(p);
        // The camera rises with distance: about 5.1 at 70 m, 0 near 5.5 m. The floor of -0.9 also
        // catches a truck exactly on the point, where the logarithm is minus infinity.
        const float h = std::max(std::log(length_squared(p - roadside_point) / 30.0f), -0.9f);
        const vec3_t at = roadside_point + vec3_t(0.0f, h, 0.0f);
        return placement_t(at, camera_look_along(p - at));
    }
    }
}

void game_actor_u::choose_roadside_point(const vec3_t& truck)
{
    // On no item the point stays where it is: there is nothing to stand beside.
    kdop_item_u* item = get_ground_item();
    if (!item || !item->is_alive()) return;
    if (item->get_type() == ITEM_TYPE_ROAD) {
        const road_item_u* road = dynamic_cast<const road_item_u*>(item);
        placement_t first, second;
        if (!road || !road->get_side_placement(&first, 0.33f, true) || !road->get_side_placement(&second, 0.66f, false))
            return;
        // Of the two side placements the one nearer the truck wins; if either cannot be had, the
        // old point stays.
        const bool is_first = length_squared(first.position - truck) < length_squared(second.position - truck);
        roadside_point = (is_first ? first.position : second.position) + vec3_t(0.0f, 2.0f, 0.0f);
        return;
    }
    node_item_u* node = item->get_node_count() > 0 ? item->get_node(0) : nullptr;
    if (node && node->is_alive()) roadside_point = node->position + vec3_t(0.0f, 4.0f, 0.0f);
}

// Casts a ray from just above the truck towards the camera. Only the chase and top views can be
// blocked; the others, and a world without a physics scene, count as free.
bool game_actor_u::is_camera_view_free(const placement_t& view)
{
    if (camera_mode != ACTOR_CAMERA_CHASE && camera_mode != ACTOR_CAMERA_TOP) return true;
    base_ctrl_u* world = view_world();
    if (!world || !world->physics_scene) return true;
    const vec3_t origin = get_vehicle_placement().position + vec3_t(0.0f, 0.5f, 0.0f);
    vec3_t d = view.position - origin;
    // The ray runs 1 beyond the camera, so a wall just behind it counts as well. The length has to
    // be taken before d is normalised.
    const float length = std::sqrt(length_squared(d)) + 1.0f;
    vec3_normalize_checked(d);
    world->query_box(origin, vec3_t(length, length, length));
    physics_ray_hit_t hit;
    return !world->physics_scene->raycast_closest_world(VIEW_RAY_MATERIAL, origin, d, length, &hit);
}

// Pulls the camera in at 0.9 a second while blocked and lets it out at 0.3 a second, but only if
// the eased view is free too. Otherwise the old pull_in is restored, which keeps the camera from
// hopping in and out beside a wall.
placement_t game_actor_u::get_camera_placement()
{
    const placement_t first = get_mode_placement(frame_dt);
    if (!is_camera_view_free(first)) {
        pull_in = std::max(pull_in - 0.9f * frame_dt, 0.0f);
        // The smaller pull_in shows from the next frame on; this frame still uses the placement
        // already computed.
        return first;
    }
    const float kept = pull_in;
    pull_in = std::min(pull_in + 0.3f * frame_dt, 1.0f);
    const placement_t eased = get_mode_placement(0.0f);
    if (is_camera_view_free(eased)) return eased;
    pull_in = kept;
    return first;
}

}  // namespace zelvo
