// How an AI vehicle drives: the nearest obstacle of the step, the fuzzy speed control and
// the road rules, lane changes to overtake, to make way or at random, and its lights.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/management/world_def_records.h"
#include "game/physics/physics_actor.h"
#include "game/traffic/traffic_unit.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "soundbase/sound_unit.h"
#include "zxcore/runtime/random.h"

namespace zelvo {

namespace {

// As a cap in control_speed() this value has no effect, so obstacles that carry it slow a vehicle
// through the gap alone.
constexpr float SPEED_MAX = 3.37e38f;        // the speed of an obstacle that never moves away
constexpr float CONE_COSINE = 0.97f;         // about 14° either side of the direction of travel
constexpr float SLOW_ROAD_FACTOR = 1.1f;     // the gaps grow by this off slow roads
// Length measures are squared lengths, to be divided into squared distances: 81 stands for 9 m, so
// on a slow road a player 27 m away is at a gap of 3.
constexpr float PLAYER_LENGTH_MEASURE = 81.0f;
// The limits ending in SQ are compared with squared distances, which saves a root: 3600 is 60 m,
// 225 is 15 m and 10000 is 100 m.
constexpr float PLAYER_OVERTAKE_SQ = 3600.0f;
constexpr float PLAYER_HONK_SQ = 225.0f;
constexpr float HONK_CHANCE = 0.99f;          // a random number above it honks
constexpr float SAME_LANE = 0.7f;             // |lane - player lane| below it: the player's lane
// This is 1.5 squared, so a vehicle 45 m away gives the same gap as a plain one at 30 m.
constexpr float WRECK_FACTOR = 2.25f;
constexpr float LIGHT_LENGTH_MEASURE = 49.0f;
constexpr float STOP_LENGTH_MEASURE = 900.0f;
constexpr float CAP_DISTANCE_SQ = 900.0f;     // within 30 m the obstacle's speed caps the target
// That is about one AI step in 300 for each vehicle.
constexpr float OFFSET_CHANCE = 0.99666f;     // a random number above it draws a new speed offset
constexpr float OFFSET_RANGE = 5.0f;
constexpr float OVERTAKE_FACTOR = 35.0f;
constexpr float MAKE_WAY_FACTOR = 3.0f;
constexpr float LANE_CHANGE_OFFSET = 10.0f;
constexpr float LANE_CHANGE_COOLDOWN = 4.0f;
constexpr float LANE_CHANGE_END_DISTANCE = 60.0f;  // no change this near the item's end
constexpr float LANE_CHANGE_PLAYER_SQ = 10000.0f;
// Minutes since midnight: day runs from 6:00 to 19:00, both included.
constexpr uint32_t DAY_START_MINUTE = 360;
constexpr uint32_t DAY_END_MINUTE = 1140;
constexpr float FOG_HEADLIGHTS = 0.0031f;
constexpr float FOG_STAGGER = 0.00001f;
constexpr float BLINK_OFF_PHASE = 0.5f;

// The sign is the side of the road and the size counts lanes outwards from 1. Lane changes add or
// subtract this sign, so they move across lanes without switching sides.
int32_t sign_of(int32_t lane)
{
    return lane < 0 ? -1 : 1;
}

float distance_sq(const vec3_t& a, const vec3_t& b)
{
    return length_squared(a - b);
}

bool is_horn_playing(const sound_u* horn)
{
    // A horn that was requested but has not started yet counts as playing, so it is not started
    // twice.
    return (horn->state & (SOUND_REQUESTED | SOUND_PLAYING)) != 0;
}

}  // namespace

// --- road class and free speed ---

void traffic_u::update_road_class(traffic_vehicle_t* v)
{
    // A vehicle is fast only on a road item outside a city that does not have a single lane. The
    // slow flag is not cleared here, so on other item types it keeps its last value.
    v->is_fast_road = false;
    kdop_item_u* on = v->item.get();
    if (!on) return;
    if (on->get_type() == ITEM_TYPE_ROAD) {
        if (!v->is_changing_lane) make_way(v);
        road_item_u* road = as_road(v->item.get());
        if (!road) return;
        v->is_slow_road = (road->item_flags & ROAD_IN_CITY_AREA) != 0;
        const road_look_t* look = road->get_look();
        if (look && look->lanes == 1)
            v->is_slow_road = true;
        else if (!v->is_slow_road)
            v->is_fast_road = true;
    } else if (on->get_type() == ITEM_TYPE_PREFAB) {
        v->is_slow_road = (on->item_flags & PREFAB_FLAG_IN_CITY) != 0;
    }
}

void traffic_u::set_free_target_speed(traffic_vehicle_t* v) const
{
    float target = v->base_speed + v->speed_offset;
    // The minimum is applied before the two limits, so a slow road or a turn wins over it.
    target = std::max(target, v->is_fast_road ? fast_road_min_speed : free_road_min_speed);
    if (v->is_slow_road) target = std::min(target, slow_road_top_speed);
    if (v->indicator) target = std::min(target, turn_top_speed);
    v->target_speed = target;
}

// --- obstacles ---

void traffic_u::set_obstacle(traffic_vehicle_t* v, float d2, float length_measure, float speed) const
{
    // Only a strictly nearer obstacle replaces the one held, so the sources can be asked in any
    // order and the nearest remains.
    if (v->has_obstacle && !(d2 < v->obstacle_distance_sq)) return;
    v->has_obstacle = true;
    v->obstacle_distance_sq = d2;
    v->obstacle_speed = speed;
    // A larger measure makes the same distance count as closer: 30 m with a measure of 100 is a
    // gap of 3 on a slow road and about 2.86 elsewhere.
    v->obstacle_length_measure = v->is_slow_road ? length_measure : length_measure * SLOW_ROAD_FACTOR;
}

// Returns the squared distance, or -1 when the point is no nearer than the obstacle already held
// or lies outside the cone. Callers therefore test for a result above 0.
float traffic_u::distance_ahead(const traffic_vehicle_t* v, const vec3_t& point) const
{
    const float d2 = distance_sq(point, v->position);
    if (v->has_obstacle && !(d2 < v->obstacle_distance_sq)) return -1.0f;
    // Height is left out of the direction, so slopes do not push a point out of the cone, but it
    // still counts in the distance. A point with no horizontal offset has no direction and is
    // rejected.
    vec3_t to(point.x - v->position.x, 0.0f, point.z - v->position.z);
    vec3_t along(v->tangent.x, 0.0f, v->tangent.z);
    if (!normalize(&to) || !normalize(&along)) return -1.0f;
    return dot(to, along) > CONE_COSINE ? d2 : -1.0f;
}

void traffic_u::detect_player(traffic_vehicle_t* v)
{
    if (!frame.player) return;
    vec3_t points[3];
    const unsigned count = std::min(frame.player->get_obstacle_points(points), 3u);
    const bool on_road = v->is_on_road();
    for (unsigned i = 0; i < count; ++i) {
        const float d2 = distance_ahead(v, points[i]);
        if (!(d2 > 0.0f)) continue;
        // The player's lane is a fraction while it moves across: for lane 2, a player at 1.4
        // counts and one at 1.2 does not. Off the roads, or during a lane change, any point in the
        // cone counts.
        if (on_road && !v->is_changing_lane && !(std::fabs(float(v->lane) - frame.player_lane) < SAME_LANE))
            continue;
        // The fields can be written directly, because distance_ahead() has already turned down
        // anything that is not nearer.
        v->has_obstacle = true;
        v->obstacle_distance_sq = d2;
        v->obstacle_speed = frame.player->get_speed();
        v->obstacle_length_measure = v->is_slow_road ? PLAYER_LENGTH_MEASURE : PLAYER_LENGTH_MEASURE * SLOW_ROAD_FACTOR;
        // This may move the vehicle to another lane before the remaining points are looked at.
        if (d2 < PLAYER_OVERTAKE_SQ) try_overtake(v);
        if (d2 < PLAYER_HONK_SQ && on_road && v->horn && v_rand() > HONK_CHANCE && !is_horn_playing(v->horn)) {
            v->horn->position[0] = v->position.x;
            v->horn->position[1] = v->position.y;
            v->horn->position[2] = v->position.z;
            v->horn->play();
        }
    }
}

// Listed vehicles, such as wrecks and those changing lane, may lie across the way without being in
// this vehicle's queue, so they are found by the cone and not by links.
void traffic_u::detect_listed(traffic_vehicle_t* v)
{
    for (uint32_t index : listed) {
        const traffic_vehicle_t* other = vehicle_at(index);
        if (!other || other == v) continue;
        // A wreck is moved by physics, so its body tells where it is.
        const vec3_t point = other->wreck && other->body ? other->body->get_world_placement().position
                                                          : other->interpolated.position;
        const float d2 = distance_ahead(v, point);
        if (!(d2 > 0.0f)) continue;
        const float measure = other->is_changing_lane ? other->length_measure : other->length_measure * WRECK_FACTOR;
        set_obstacle(v, d2, measure, SPEED_MAX);
    }
}

// Used when nothing is ahead in the vehicle's own queue: the last vehicle in the queue of each
// coming step is then the one to follow.
void traffic_u::detect_ahead_links(traffic_vehicle_t* v)
{
    for (const route_step_t& step : v->steps) {
        kdop_item_u* on = step.item.get();
        if (!on) continue;
        uint32_t last = TRAFFIC_NO_VEHICLE;
        if (on->get_type() == ITEM_TYPE_ROAD) {
            road_item_u* road = as_road(on);
            if (road) last = get_lane_tail(road->road_id, int32_t(step.lane));
        } else {
            last = get_route_tail(on, step.lane);
        }
        const traffic_vehicle_t* other = vehicle_at(last);
        if (!other || other == v) continue;
        set_obstacle(v, distance_sq(other->position, v->position), other->length_measure, other->speed);
    }
    // On the second steps, whoever has less way left to the end of its curve goes first, and a tie
    // yields to the other. With 20 m left, a vehicle with 15 m to go is an obstacle and one with
    // 25 m is not.
    const float own_rest = (1.0f - v->t) * v->curve_length;
    for (const route_step_t& step : v->second_steps) {
        const traffic_vehicle_t* other = vehicle_at(get_route_tail(step.item.get(), step.lane));
        if (!other || other == v) continue;
        if ((1.0f - other->t) * other->curve_length <= own_rest)
            set_obstacle(v, distance_sq(other->position, v->position), other->length_measure, other->speed);
    }
}

void traffic_u::detect_light(traffic_vehicle_t* v)
{
    traffic_light_timer_u* timer = v->light_timer.get();
    const uint32_t* state = timer && v->light_index >= 0 ? timer->get_state(uint32_t(v->light_index)) : nullptr;
    // No timer, a negative index or no state counts as no light, and every state other than green
    // stops the vehicle.
    if (!state || *state == TRAFFIC_LIGHT_GREEN) return;
    // The obstacle stands at the end of the current curve: at t = 0.75 on 80 m that is 20 m away,
    // or 400 squared.
    const float rest = (1.0f - v->t) * v->curve_length;
    const float d2 = rest * rest;
    if (v->has_obstacle && !(d2 < v->obstacle_distance_sq)) return;
    v->has_obstacle = true;
    v->obstacle_distance_sq = d2;
    v->obstacle_speed = SPEED_MAX;
    v->obstacle_length_measure = LIGHT_LENGTH_MEASURE;
}

// --- driving ---

void traffic_u::drive(traffic_vehicle_t* v)
{
    // The obstacle is found afresh in every step; nothing carries over from the last one.
    v->has_obstacle = false;
    detect_player(v);
    detect_listed(v);
    // Looked up after detect_player(), which can change the lane and with it the vehicle ahead.
    const traffic_vehicle_t* ahead = vehicle_at(v->ahead);
    if (!ahead) detect_ahead_links(v);
    if (v->light_index != -1) detect_light(v);
    if (!v->wreck) {
        if (v_rand() > OFFSET_CHANCE) {
            // The first draw is stored because C++ does not fix which operand is evaluated first.
            // The offset falls between -5 and 5.
            const float a = v_rand();
            v->speed_offset = a * OFFSET_RANGE - v_rand() * OFFSET_RANGE;
        }
        if (ahead) set_obstacle(v, distance_sq(ahead->position, v->position), ahead->length_measure, ahead->speed);
    }
    // While this timer runs, an obstacle at distance 0 replaces any that was found, which makes
    // the gap 0.
    if (v->leave_mark > 0.0f) {
        v->has_obstacle = true;
        v->obstacle_distance_sq = 0.0f;
        v->obstacle_length_measure = STOP_LENGTH_MEASURE;
        v->leave_mark -= ai_step_seconds;
    }
    if (!v->has_obstacle) {
        set_free_target_speed(v);
        return;
    }
    control_speed(v);
    ahead = vehicle_at(v->ahead);
    // Only a vehicle of the same or a lower speed class is worth overtaking.
    if (ahead && v->speed_class >= ahead->speed_class) try_overtake(v);
}

// Measures the gap in obstacle lengths and lets the fuzzy rules turn it and its change since the
// last call into an acceleration. A squared distance of 400 with a measure of 100 is a gap of 2;
// after 2.5 before, the change is -0.5, so the vehicle is closing in.
void traffic_u::control_speed(traffic_vehicle_t* v) const
{
    const float gap = std::sqrt(v->obstacle_distance_sq / v->obstacle_length_measure);
    const float change = gap - v->previous_gap;
    v->previous_gap = gap;
    // The acceleration acts over one AI step, whatever the frame rate.
    float target = v->speed + fuzzy.acceleration(gap, change) * ai_step_seconds;
    // Hard braking over a whole step could pass zero, so it ends at a standstill.
    target = std::max(target, 0.0f);
    if (v->obstacle_distance_sq < CAP_DISTANCE_SQ) target = std::min(target, v->obstacle_speed);
    target = std::min(target, v->base_speed + v->speed_offset);
    if (v->is_slow_road) target = std::min(target, slow_road_top_speed);
    if (v->indicator) target = std::min(target, turn_top_speed);
    v->target_speed = target;
}

// --- lane changes ---

namespace {

// The lane count of the first item of a road queue; 0 without a look.
int32_t queue_lane_count(const traffic_queue_t& queue)
{
    road_item_u* first = queue.items.empty() ? nullptr : queue.items.front().get_raw();
    const road_look_t* look = first ? first->get_look() : nullptr;
    return look ? look->lanes : 0;
}

}  // namespace

void traffic_u::try_overtake(traffic_vehicle_t* v)
{
    if (v->is_changing_lane || !v->is_on_road()) return;
    road_item_u* road = as_road(v->item.get());
    const traffic_queue_t* queue = road ? find_road_queue(road->road_id) : nullptr;
    if (!queue) return;
    // The vehicle ahead must be near: with a measure of 81 the limit is the root of 2835, about 53
    // m. With nobody ahead, as when the player is the obstacle, the test is skipped.
    if (const traffic_vehicle_t* ahead = vehicle_at(v->ahead))
        if (distance_sq(ahead->interpolated.position, v->interpolated.position) > OVERTAKE_FACTOR * v->length_measure)
            return;
    const int32_t sign = sign_of(v->lane);
    // One draw picks the side. If there is no lane on that side, the other is not tried in this
    // call.
    if (v_rand() > 0.5f) {
        if (std::abs(v->lane) != 1) change_lane(v, v->lane - sign);
    } else if (std::abs(v->lane) < queue_lane_count(*queue)) {
        change_lane(v, v->lane + sign);
    }
}

// Moves one lane outwards for a vehicle of a higher class close behind, within about 1.7 lengths.
// In the outermost lane there is nowhere to go.
void traffic_u::make_way(traffic_vehicle_t* v)
{
    const traffic_vehicle_t* behind = vehicle_at(v->behind);
    road_item_u* road = as_road(v->item.get());
    const traffic_queue_t* queue = road ? find_road_queue(road->road_id) : nullptr;
    if (!behind || !queue || std::abs(v->lane) == queue_lane_count(*queue)) return;
    if (v->speed_class < behind->speed_class &&
        distance_sq(behind->interpolated.position, v->interpolated.position) <= MAKE_WAY_FACTOR * v->length_measure)
        change_lane(v, v->lane + sign_of(v->lane));
}

void traffic_u::drift_lane(traffic_vehicle_t* v)
{
    road_item_u* road = as_road(v->item.get());
    const traffic_queue_t* queue = road ? find_road_queue(road->road_id) : nullptr;
    if (!queue) return;
    const int32_t n = queue_lane_count(*queue);
    const int32_t lane = std::abs(v->lane);
    // The higher the class, the further in a vehicle may stay. With three lanes, class 1 drifts
    // out of lanes 1 and 2, class 2 only out of lane 1, and class 3 stays where it is.
    if (lane != n && lane < n - int32_t(v->speed_class) + 1) change_lane(v, v->lane + sign_of(v->lane));
}

bool traffic_u::can_change_lane(const traffic_vehicle_t* v, int32_t lane) const
{
    if (v->lane_change_cooldown > 0.0f) return false;
    if ((1.0f - v->t) * v->curve_length < LANE_CHANGE_END_DISTANCE) return false;
    vec3_t front;
    if (frame.player && std::fabs(float(lane) - frame.player_lane) < SAME_LANE && frame.player->get_front_point(&front) &&
        distance_sq(front, v->position) < LANE_CHANGE_PLAYER_SQ)
        return false;
    const traffic_queue_slot_t slot = slot_of(v->item.get_raw(), lane);
    if (!slot.head) return true;
    // The count bounds the walk to the size of the pool, so even links that form a ring cannot
    // hold it forever.
    for (uint32_t at = *slot.head, n = 0; is_valid_link(at) && n < TRAFFIC_POOL_SIZE; at = vehicles[at].behind, ++n) {
        const traffic_vehicle_t& other = vehicles[at];
        // Distances are compared only within one item, since both must be measured along the same
        // stretch.
        if (&other == v || other.item.get_raw() != v->item.get_raw()) continue;
        // The one further along sets the room needed: if its measure is 49, the two must be at
        // least 49 m apart.
        const float measure = v->distance > other.distance ? v->length_measure : other.length_measure;
        if (std::fabs(v->distance - other.distance) < measure) return false;
    }
    return true;
}

// Takes the vehicle out of its queue, has the road move it and links it into the new lane at the
// same t. A refused change leaves the record untouched, while a lane that cannot be used marks the
// end of its route.
void traffic_u::change_lane(traffic_vehicle_t* v, int32_t lane)
{
    if (!can_change_lane(v, lane)) return;
    road_item_u* road = as_road(v->item.get());
    if (!road || !find_road_queue(road->road_id) || std::abs(lane) > TRAFFIC_MAX_LANE) {
        v->is_route_end = true;
        return;
    }
    v->speed_offset = LANE_CHANGE_OFFSET;
    set_free_target_speed(v);
    v->lane_change_cooldown = LANE_CHANGE_COOLDOWN;
    // The side and t are saved now, because the road's call below puts the record on another
    // curve.
    const bool is_left = std::abs(v->lane) > std::abs(lane);
    const float old_t = v->t;
    // Must come before the road's call, while the record still has the lane whose queue it is in.
    unlink_vehicle(v->pool_index);
    road->change_lane(v, lane);
    // After the item's call: putting the record on the new lane's curve clears the requests.
    if (is_left)
        v->indicator_first = 1;
    else
        v->indicator_second = 1;
    insert_vehicle(v, road, lane, old_t);
    // The speed is fitted to the new neighbours, and the one behind has the last word: at 20
    // between 15 ahead and 18 behind, it becomes 15 and then 18.
    if (const traffic_vehicle_t* ahead = vehicle_at(v->ahead)) {
        v->speed = std::min(v->speed, ahead->speed);
        v->target_speed = std::min(v->target_speed, ahead->target_speed);
    }
    if (const traffic_vehicle_t* behind = vehicle_at(v->behind)) {
        v->speed = std::max(v->speed, behind->speed);
        v->target_speed = std::max(v->target_speed, behind->target_speed);
    }
    // Listing it lets vehicles in other queues see it through detect_listed().
    list_vehicle(v->pool_index);
}

// --- lights ---

void traffic_u::update_lights(traffic_vehicle_t* v) const
{
    // The pool index shifts the clock, so headlights do not all switch at once: vehicle 30 turns
    // them on half an hour before vehicle 0. Sums past midnight need no wrap, as they still count
    // as night.
    const uint32_t minutes = frame.day_minutes + v->pool_index;
    const bool is_day = minutes >= DAY_START_MINUTE && minutes <= DAY_END_MINUTE;
    const float fog = frame.fog_density + float(v->pool_index) * FOG_STAGGER;
    // Only these four lights are worked out anew; any other flag in the word is kept.
    uint32_t flags = v->light_flags & ~(TRAFFIC_LIGHT_HEAD | TRAFFIC_LIGHT_BRAKE | TRAFFIC_LIGHT_LEFT | TRAFFIC_LIGHT_RIGHT);
    if (!is_day || fog > FOG_HEADLIGHTS) flags |= TRAFFIC_LIGHT_HEAD;
    if (v->brake_light_timer > 0.0f) {
        flags |= TRAFFIC_LIGHT_BRAKE;
        v->brake_light_timer -= ai_step_seconds;
    }
    // The phase is shared, so all indicators blink in time, and a wreck with both requests set
    // flashes on both sides.
    if (blink_phase <= BLINK_OFF_PHASE) {
        if (v->indicator_first) flags |= TRAFFIC_LIGHT_LEFT;
        if (v->indicator_second) flags |= TRAFFIC_LIGHT_RIGHT;
    }
    v->light_flags = flags;
}

}  // namespace zelvo
