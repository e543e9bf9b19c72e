/*
 * Runs the traffic's frame and its fixed AI steps, and manages the pool of records that the rest
 * of the traffic works on. After loading, a record's index is either on the free stack or in the
 * active list; take_vehicle() and remove_vehicle() move it between them. update() first turns
 * touched vehicles into wrecks, then runs the AI steps that are due, and last blends each record
 * between its previous and current placement. Nothing can be taken from the pool until
 * load_colors_and_models() has filled the free stack, and release_all() empties it again.
 */
#include "game/traffic/traffic_unit.h"

#include <algorithm>
#include <cmath>

#include "game/engine_api.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_shape.h"
#include "game/ui/map/ui_comp_map_overlay.h"
#include "game/vehicle/trailer.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/roads/road_item.h"
#include "soundbase/sound_unit.h"
#include "zxcore/math/rotation.h"
#include "zxcore/runtime/random.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(traffic_u);

namespace {

constexpr float ACCELERATION = 10.0f;     // m/s² towards a higher target speed
constexpr float BRAKE_LIGHT_SECONDS = 1.0f;
constexpr float RAD_TO_DEG = 57.295776f;
constexpr float DRIFT_CHANCE = 0.999f;    // a random number above it lets a vehicle drift
constexpr float WAVE_CHANCE = 0.66f;      // share of drivers who may wave again

// The traffic the map component asks for its vehicles.
traffic_u* map_traffic = nullptr;

// A plain function, as the map's source is a function pointer, so the traffic is found through
// map_traffic. The placements are copied out because the collected pointers lead into live
// records; out is added to, not emptied.
void map_vehicles(array_dyn_t<placement_t>* out)
{
    if (!map_traffic || !out) return;
    std::vector<const placement_t*> placements;
    map_traffic->collect_vehicle_placements(&placements);
    for (const placement_t* p : placements) out->append(*p);
}

}  // namespace

// Brings a record back to empty and frees what it owns. It doesn't mend the links of its
// neighbours, so a queued record must be unlinked first. pool_index and traffic are left alone,
// since they belong to the slot and not to the vehicle.
void traffic_vehicle_t::reset()
{
    item.reset();
    end_node.reset();
    light_timer.reset();
    steps.clear();
    second_steps.clear();
    lane = -1;
    distance = target_distance = curve_length = t = 0.0f;
    position = vec3_t(0, 0, 0);
    orientation = quat_t();
    tangent = vec3_t(0, 0, -1);
    is_changing_lane = false;
    start = end = start_tangent = end_tangent = vec3_t(0, 0, 0);
    speed = 0.0f;
    is_route_end = false;
    prefers_marked = false;
    indicator_first = indicator_second = 0;
    indicator = 0;
    leave_mark = 0.0f;
    light_index = -1;
    offsets = lane_ramps_t();
    reference_position = vec3_t(0, 0, 0);

    ahead = behind = TRAFFIC_NO_VEHICLE;
    queue = traffic_queue_slot_t();
    current = previous = interpolated = placement_t();
    // The trailer hangs on a pulling body of its own: it goes first, then the physics.
    if (trailer) unit_base_t::release_owned(trailer);
    trailer = nullptr;
    delete_physics();
    first_shape_size = vec3_t(0, 0, 0);
    // No model: the value fails the range check in remove_vehicle(), so a record that never got a
    // model is not counted off as a truck.
    model_index = 0xFFFFFFFFu;
    for (vec3_t& w : wheel_positions) w = vec3_t(0, -1, 0);
    wheel_count = 0;
    hook = driver_position = vec3_t(0, 0, 0);
    has_hook = false;
    render_delay = 0.0f;
    base_speed = speed_offset = target_speed = wheel_angle = 0.0f;
    wheel_radius = 1.0f;
    speed_class = 1;
    length_measure = 0.0f;
    wreck = 0;
    is_crashed = make_wheels = false;
    detail_level = 0;
    has_obstacle = false;
    obstacle_distance_sq = obstacle_speed = obstacle_length_measure = previous_gap = 0.0f;
    lane_change_cooldown = -1.0f;
    is_slow_road = is_fast_road = false;
    light_flags = 0;
    brake_light_timer = 0.0f;
    release_render_objects();
    for (sound_u** sound : {&engine, &horn}) {
        // The field is cleared before the release, so the record never holds a pointer to a sound
        // already let go.
        sound_u* former = *sound;
        *sound = nullptr;
        unit_base_t::release_owned(former);
    }
    wave_done = false;
    moved_this_step = false;
}

// The pointers are nulled as they go, so a second call finds nothing left and does no harm.
void traffic_vehicle_t::delete_wheels()
{
    // Joints before the bodies they hold, shapes before theirs.
    for (unsigned i = 0; i < TRAFFIC_WRECK_WHEELS; ++i) {
        delete wheel_joints[i];
        wheel_joints[i] = nullptr;
        delete wheel_shapes[i];
        wheel_shapes[i] = nullptr;
        delete wheel_bodies[i];
        wheel_bodies[i] = nullptr;
    }
}

// The wheels go first so that no joint outlives a body it may hold; the vehicle's shapes go before
// its own body for the same reason.
void traffic_vehicle_t::delete_physics()
{
    delete_wheels();
    phys_delete_shapes(&shapes);
    delete body;
    body = nullptr;
}

// False as well when the record has no item or its reference yields none, so a vehicle can be
// neither on a road nor on a prefab.
bool traffic_vehicle_t::is_on_road() const
{
    kdop_item_u* on = item.get();
    return on && on->get_type() == ITEM_TYPE_ROAD;
}

bool traffic_vehicle_t::is_on_prefab() const
{
    kdop_item_u* on = item.get();
    return on && on->get_type() == ITEM_TYPE_PREFAB;
}

// Leaves free_count at 0: the records exist and know their index, but none can be taken before
// loading.
traffic_u::traffic_u(unit_system_t* system) : unit_t(system)
{
    contact_listener.traffic = this;
    wheel_listener.traffic = this;
    for (uint32_t i = 0; i < TRAFFIC_POOL_SIZE; ++i) {
        vehicles[i].pool_index = i;
        vehicles[i].traffic = this;
        vehicles[i].reset();
    }
    decals.create_protos();
}

traffic_u::~traffic_u()
{
    release_all();
}

// The destructor calls release_all() once more after this, so everything in there has to bear
// being run twice.
void traffic_u::destroy()
{
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void traffic_u::release_all()
{
    // Only the traffic the map currently asks may cut the connection; one loaded later has put
    // itself in its place and must stay.
    if (map_traffic == this) {
        map_traffic = nullptr;
        map_vehicle_source = nullptr;
    }
    // The records are emptied while the queues and models still exist, so no slot is left pointing
    // into a queue that has been freed.
    for (traffic_vehicle_t& v : vehicles) v.reset();
    decals.release_protos();
    release_models();
    colors.clear();
    road_queues.clear();
    route_queues.clear();
    listed.clear();
    active_count = 0;
    free_count = 0;
}

void traffic_u::load_colors_and_models()
{
    load_colors();
    for (traffic_vehicle_t& v : vehicles) v.reset();
    listed.clear();
    active_count = 0;
    free_count = TRAFFIC_POOL_SIZE;
    for (uint32_t i = 0; i < TRAFFIC_POOL_SIZE; ++i) {
        vehicles[i].pool_index = i;
        vehicles[i].traffic = this;
        // The stack is taken from its end, so the first vehicle gets record 49 and the last one
        // record 0.
        free_list[i] = i;
    }
    init_model_storage();
    fuzzy = fuzzy_speed_t();
    map_traffic = this;
    map_vehicle_source = map_vehicles;
}

// Answers null for TRAFFIC_NO_VEHICLE too, so callers can pass an ahead or behind link or a spawn
// result unchecked and test the pointer.
traffic_vehicle_t* traffic_u::vehicle_at(uint32_t index)
{
    return index < TRAFFIC_POOL_SIZE ? &vehicles[index] : nullptr;
}

const traffic_vehicle_t* traffic_u::vehicle_at(uint32_t index) const
{
    return index < TRAFFIC_POOL_SIZE ? &vehicles[index] : nullptr;
}

// Compares addresses instead of casting, so a route record that is not in this pool gives null and
// is never treated as a vehicle.
traffic_vehicle_t* traffic_u::record_of(traffic_route_t* route)
{
    for (traffic_vehicle_t& v : vehicles)
        if (&v == route) return &v;
    return nullptr;
}

// Reuses the record freed last and appends it to the active list, which keeps that list in order
// of spawning.
traffic_vehicle_t* traffic_u::take_vehicle()
{
    if (free_count == 0) return nullptr;
    const uint32_t index = free_list[--free_count];
    active_list[active_count++] = index;
    traffic_vehicle_t* v = &vehicles[index];
    v->reset();
    return v;
}

void traffic_u::remove_vehicle(uint32_t index)
{
    traffic_vehicle_t* v = vehicle_at(index);
    if (!v) return;
    uint32_t* end = active_list + active_count;
    uint32_t* at = std::find(active_list, end, index);
    // An index that is not active is ignored, so removing a vehicle twice cannot put its record on
    // the free stack twice.
    if (at == end) return;
    // A wreck left its queue when it crashed; one still linked is taken out all the same,
    // so that the queue keeps no link to a freed record.
    if (v->is_queued()) unlink_vehicle(index);
    // Has to come before reset(), which clears model_index.
    if (v->model_index < models.size() && models[v->model_index]->attachable && truck_count > 0) --truck_count;
    // An index left here would make the next vehicle to get this record count as an obstacle and
    // keep spawn() off its item.
    listed.erase(std::remove(listed.begin(), listed.end(), index), listed.end());
    v->reset();
    // Closes the gap and keeps the order. Loops over the active list must therefore not advance
    // after a removal.
    std::copy(at + 1, end, at);
    --active_count;
    free_list[free_count++] = index;
}

// Only sets the flags; the vehicles go at the start of the next AI step.
unsigned traffic_u::flag_all_for_removal()
{
    for (uint32_t i = 0; i < active_count; ++i) vehicles[active_list[i]].is_route_end = true;
    return active_count;
}

void traffic_u::start_horn_reply()
{
    horn_reply_timer = TRAFFIC_HORN_REPLY_DELAY;
}

// Each road is equally likely whatever its length, so an item of a short road is drawn more often
// than one of a long road. Null also when the drawn road has no items; no other is tried.
kdop_item_u* traffic_u::pick_random_road_item() const
{
    if (road_queues.empty()) return nullptr;
    const traffic_queue_t& queue = *road_queues[v_rand_u(unsigned(road_queues.size()))];
    if (queue.items.empty()) return nullptr;
    auto it = queue.items.begin();
    std::advance(it, v_rand_u(unsigned(queue.items.size())));
    return it->get();
}

// The pointers lead into the records, and their contents change with the next update, so callers
// should use or copy them at once.
void traffic_u::collect_vehicle_placements(std::vector<const placement_t*>* out) const
{
    out->clear();
    for (uint32_t i = 0; i < active_count; ++i) {
        const traffic_vehicle_t& v = vehicles[active_list[i]];
        if (!v.wreck && v.trailer && v.trailer->is_alive()) out->push_back(&v.interpolated);
    }
}

void traffic_u::play_horn_at(const vec3_t& position) const
{
    if (!engine_api_table._snd_create_oneshot) return;
    sound_u* sound = engine_api_table._snd_create_oneshot(string(TRAFFIC_HORN_SOUND), TRAFFIC_HORN_FLAGS, TRAFFIC_HORN_TAG);
    if (!sound) return;
    sound->position[0] = position.x;
    sound->position[1] = position.y;
    sound->position[2] = position.z;
    sound->play();
}

// Whatever time is left over stays in the accumulator for the next frame. With an empty
// accumulator and dt = 0.05 one step of 0.0333 runs, 0.0167 remains, and the vehicles are shown
// halfway between previous and current.
void traffic_u::update(float dt, const traffic_frame_t& inputs)
{
    frame = inputs;
    frame_seconds = dt;
    // What touched the vehicles during the last physics steps.
    convert_crashed();
    prepare_render_objects(dt);
    // The inner test passes only in the frame in which the timer crosses zero; after that the
    // outer one keeps the reply from repeating.
    if (horn_reply_timer > 0.0f) {
        horn_reply_timer -= dt;
        if (horn_reply_timer <= 0.0f)
            for (uint32_t i = 0; i < active_count; ++i) vehicles[active_list[i]].wave_done = v_rand() > 1.0f - WAVE_CHANCE;
    }
    accumulator += dt;
    // Needs a step length above 0, or the loop would not end.
    while (accumulator > ai_step_seconds) {
        ai_step();
        accumulator -= ai_step_seconds;
    }
    if (frame.player) frame.player->show_group(group_closeness, group_length, dt);
    blink_phase = std::fmod(blink_phase + dt, 1.0f);
    const float alpha = accumulator / ai_step_seconds;
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_list[i]];
        // A wreck's body is moved by physics; placing it from the record would pull it back to
        // where it crashed.
        if (v.wreck) continue;
        v.interpolated.interpolate(v.previous, v.current, alpha);
        if (v.body) v.body->set_world_placement(v.interpolated);
        if (v.driver) v.driver->advance_channel(v.driver_channel, dt);
        v.lane_change_cooldown -= dt;
        if (v.detail_level >= 1 && v.model && v.model->is_alive()) update_vehicle_lighting(&v, dt);
        if (v.detail_level >= 2 && v.engine) {
            const vec3_t velocity = normal_rotate(vec3_t(0, 0, -v.speed), v.interpolated.rotation);
            const float at[3] = {v.interpolated.position.x, v.interpolated.position.y, v.interpolated.position.z};
            const float moving[3] = {velocity.x, velocity.y, velocity.z};
            for (unsigned k = 0; k < 3; ++k) {
                v.engine->position[k] = at[k];
                v.engine->velocity[k] = moving[k];
            }
            v.engine->state |= SOUND_CHANGED;
        }
    }
    // The truck is the caller's for this frame only.
    frame.player = nullptr;
}

// Turns distance rolled into degrees: 10 m/s for 1/30 s on a radius of 0.5 m is 0.667 rad, about
// 38 degrees. A wreck rolling backwards has a negative speed and turns its wheels the other way.
void traffic_u::spin_wheels(traffic_vehicle_t* v) const
{
    if (v->wheel_radius <= 0.0f) return;
    float speed = v->speed;
    if (v->wreck) {
        // A wreck's wheels turn with the body's speed along its forward direction.
        speed = 0.0f;
        if (v->body) {
            vec3_t forward = normal_rotate(vec3_t(0, 0, -1), v->body->get_current_rotation());
            if (normalize(&forward)) speed = dot(v->body->get_linear_velocity(), forward);
            // Below 0.1 m/s the wreck counts as standing, so the small movements of a resting body
            // don't turn its wheels.
            if (std::fabs(speed) < 0.1f) speed = 0.0f;
        }
    }
    v->wheel_angle = std::fmod(v->wheel_angle + ai_step_seconds / v->wheel_radius * speed * RAD_TO_DEG, 360.0f);
}

// The hook point is worked out anew from the truck's current placement, so the trailer is led by
// AI steps and not by the interpolated frames.
void traffic_u::step_trailer(traffic_vehicle_t* v)
{
    trailer_u* trailer = dynamic_cast<trailer_u*>(v->trailer);
    if (!trailer || !trailer->is_alive()) return;
    const vec3_t hook = v->current.position + normal_rotate(v->hook, v->current.rotation);
    trailer->update();
    trailer->ai_step(hook);
    trailer->set_light_flag_word(v->light_flags);
}

// At 1/30 s a step adds up to 0.333 m/s: from 12 towards 13 it takes three steps, and the minimum
// prevents overshooting. An equal target leaves the brake light alone.
void traffic_u::accelerate(traffic_vehicle_t* v) const
{
    if (v->speed < v->target_speed) {
        v->speed = std::min(v->speed + ai_step_seconds * ACCELERATION, v->target_speed);
    } else {
        if (v->speed > v->target_speed) v->brake_light_timer = BRAKE_LIGHT_SECONDS;
        v->speed = v->target_speed;
    }
}

void traffic_u::step_vehicle(traffic_vehicle_t* v)
{
    spin_wheels(v);
    update_lights(v);
    if (frame.player && frame.player->tows_trailer()) update_group_of_trucks(v);
    if (v->wreck) {
        // Ends the step for a wreck: it pulls no trailer any more and must not drift between
        // lanes.
        step_wreck(v);
        return;
    }
    step_trailer(v);
    // One chance in a thousand per step, which at 30 steps a second comes to about one drift every
    // 33 s for each vehicle on a road.
    if (v_rand() > DRIFT_CHANCE && v->is_on_road() && !v->is_changing_lane) drift_lane(v);
}

// The order matters: flagged vehicles go first, which frees records for spawn(); movement uses the
// speeds of the last step; driving comes at the end and sets those for the next.
void traffic_u::ai_step()
{
    group_closeness = 0.0f;
    remove_flagged_vehicles();
    for (uint32_t i = 0; i < active_count; ++i) step_vehicle(&vehicles[active_list[i]]);
    spawn();
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_list[i]];
        // Must come before move_vehicles() writes new placements, as update() blends from this one
        // to the new one.
        v.previous = v.current;
    }
    move_vehicles();
    update_distances();
    if (active_count > 0) {
        // Planning, road class and engine sound are spread out, one vehicle a step: with 30
        // vehicles each has its turn once a second. The modulo keeps the index in range after
        // removals.
        rotation_index = (rotation_index + 1) % active_count;
        traffic_vehicle_t& v = vehicles[active_list[rotation_index]];
        if (kdop_item_u* on = v.item.get()) on->plan_route(&v);
        update_road_class(&v);
        update_engine_sound(&v);
    }
    // Catches those flagged since the first pass, by spawning too close, by moving or by distance,
    // before they are driven.
    remove_flagged_vehicles();
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_list[i]];
        if (v.wreck) continue;
        // Cleared only after all queues have moved, so a vehicle handed to another queue in the
        // middle of move_vehicles() is not moved twice.
        v.moved_this_step = false;
        drive(&v);
        accelerate(&v);
    }
}

// Takes only prefabs in spite of its name; false for other items, for null and for a route record
// outside this pool.
bool traffic_u::enter_road_item(traffic_route_t* route, kdop_item_u* item, uint32_t curve)
{
    traffic_vehicle_t* v = record_of(route);
    prefab_item_u* prefab = item && item->get_type() == ITEM_TYPE_PREFAB ? dynamic_cast<prefab_item_u*>(item) : nullptr;
    if (!v || !prefab) return false;
    return enter_prefab_route(v, prefab, curve);
}

void traffic_u::leave_road_item(traffic_route_t* route)
{
    if (traffic_vehicle_t* v = record_of(route)) leave_road_item(v);
}

// The counterpart for roads: false when the item is not a road or the route record is not from
// this pool.
bool traffic_u::enqueue_vehicle(traffic_route_t* route, kdop_item_u* item, int32_t lane)
{
    traffic_vehicle_t* v = record_of(route);
    road_item_u* road = as_road(item);
    if (!v || !road) return false;
    return enqueue_vehicle(v, road, lane);
}

void traffic_u::update_route(traffic_route_t* route)
{
    if (traffic_vehicle_t* v = record_of(route)) unlist_vehicle(v);
}

}  // namespace zelvo
