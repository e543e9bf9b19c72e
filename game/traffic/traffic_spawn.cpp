// The traffic's spawner, the set-up and placement of a new vehicle, and every way a
// vehicle leaves the traffic by distance or by its remove flag.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/management/road_lanes.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/traffic_unit.h"
#include "game/traffic/trailer_traffic.h"
#include "game/world/roads/road_item.h"
#include "game/management/world_def_records.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxcore/runtime/random.h"

namespace zelvo {

namespace {

// Compares squared distances throughout, which spares a square root for each item and vehicle;
// limits compared with it must be squared too.
float distance_sq(const vec3_t& a, const vec3_t& b)
{
    return length_squared(a - b);
}

// Both bounds count as inside. The item's node stands for the whole item, so a long item that
// reaches the ring only with its far end is left out.
bool is_in_spawn_ring(const kdop_item_u* item, const vec3_t& camera)
{
    const float d2 = distance_sq(item_node_position(item), camera);
    return d2 >= TRAFFIC_SPAWN_NEAR_SQ && d2 <= TRAFFIC_SPAWN_FAR_SQ;
}

// The front item's look speaks for the whole road. Null for a road without items, a front
// reference that yields nothing or an item without a look.
const road_look_t* first_look(const traffic_queue_t& queue)
{
    road_item_u* first = queue.items.empty() ? nullptr : queue.items.front().get();
    return first ? first->get_look() : nullptr;
}

}  // namespace

traffic_queue_t* traffic_u::choose_spawn_road(const vec3_t& camera) const
{
    traffic_queue_t* best = nullptr;
    float best_density = std::numeric_limits<float>::infinity();
    for (const std::unique_ptr<traffic_queue_t>& queue : road_queues) {
        // Written as a negation so that a NaN length is refused along with zero and negative ones;
        // the division below relies on it.
        if (!(queue->lane_length > 0.0f)) continue;
        const float density = float(queue->vehicle_count) / queue->lane_length;
        // Five vehicles on 400 m of lane make 0.0125 and rule the road out; three make 0.0075 and
        // keep it in. The scan of the items comes last because it is the costly test.
        if (density > TRAFFIC_SPAWN_MAX_DENSITY || !(density < best_density)) continue;
        const bool reaches = std::any_of(queue->items.begin(), queue->items.end(), [&camera](const auto& item) {
            const road_item_u* road = item.get();
            return road && is_in_spawn_ring(road, camera);
        });
        if (!reaches) continue;
        best = queue.get();
        best_density = density;
    }
    return best;
}

// The first draw sets how many of the outer lanes are open, the second picks a lane, and a pick
// below the lowest open lane is raised to it. With three lanes and n = 2, lowest is 2: draws 0, 1
// and 2 give lane 2, draw 3 gives lane 3.
int32_t traffic_u::choose_spawn_lane(const traffic_queue_t& queue) const
{
    const road_look_t* look = first_look(queue);
    // The cap keeps the result within the lanes that have queues, because choose_spawn_position()
    // turns it into an index into heads.
    const int32_t lanes = look ? std::min<int32_t>(int32_t(look->lanes), TRAFFIC_MAX_LANE) : 0;
    if (lanes < 1) return 0;
    const int32_t n = std::min(int32_t(v_rand_u(4)) + 1, lanes);
    const int32_t lowest = lanes - n + 1;
    int32_t lane = std::max(int32_t(v_rand_u(unsigned(lanes) + 1)), lowest);
    // The lane is at least 1 here, which leaves 0 free to tell spawn() that there is no lane. At
    // least one lane also means that look is not null.
    if (!(look->flags & ROAD_LOOK_ONE_WAY) && !(v_rand() > 0.5f)) lane = -lane;
    return lane;
}

// Goes once round the list from a random start, so an item in the ring is found whenever there is
// one.
road_item_u* traffic_u::choose_spawn_item(const traffic_queue_t& queue, const vec3_t& camera) const
{
    const unsigned count = unsigned(queue.items.size());
    if (count == 0) return nullptr;
    const unsigned start = v_rand_u(count);
    auto it = queue.items.begin();
    std::advance(it, start);
    for (unsigned n = 0; n < count; ++n, ++it) {
        // The step past the last item lands on end(), so the wrap has to come before the item is
        // read.
        if (it == queue.items.end()) it = queue.items.begin();
        road_item_u* road = it->get();
        if (road && is_in_spawn_ring(road, camera)) return road;
    }
    return nullptr;
}

// Walks the lane from its head backwards, with t falling from vehicle to vehicle; lane must lie in
// -4..4. Vehicles at 0.9 and 0.3 leave gaps of 0.1, 0.6 and 0.3, so t becomes 0.3 + 0.3 = 0.6.
bool traffic_u::choose_spawn_position(const traffic_queue_t& queue, road_item_u* item, int32_t lane, float* t) const
{
    uint32_t at = queue.heads[lane + TRAFFIC_LANE_BASE];
    unsigned n = 0;
    // The count ends the walk after a pool's worth of vehicles, even if the links should form a
    // circle.
    for (; is_valid_link(at) && n < TRAFFIC_POOL_SIZE; at = vehicles[at].behind, ++n)
        if (vehicles[at].item.get_raw() == item) break;
    if (!is_valid_link(at) || n == TRAFFIC_POOL_SIZE) {
        *t = 0.5f;
        return true;
    }
    // From the gap ahead of the first vehicle on the item through the gaps between them to
    // the one behind the last.
    float gap = 1.0f - vehicles[at].t;
    float middle = vehicles[at].t + 0.5f * gap;
    float last = vehicles[at].t;
    for (uint32_t next = vehicles[at].behind; is_valid_link(next) && ++n < TRAFFIC_POOL_SIZE;
         next = vehicles[next].behind) {
        const traffic_vehicle_t& w = vehicles[next];
        if (w.item.get_raw() != item) break;
        // Relies on the ahead link naming the vehicle visited just before, which is on the same
        // item, so the two parameters can be subtracted.
        const float d = vehicles[w.ahead].t - w.t;
        if (d > gap) {
            gap = d;
            middle = w.t + 0.5f * d;
        }
        last = w.t;
    }
    // The gap behind the last vehicle runs from 0 to its t. A single vehicle at 0.8 leaves 0.2
    // ahead and 0.8 behind, so the middle is 0.4.
    if (gap < last) middle = 0.5f * last;
    *t = middle;
    return item->length >= TRAFFIC_OCCUPIED_ITEM_LENGTH;
}

// Road, lane, item and position are settled before a record is taken, so a refusal up to there has
// nothing to undo. A step that finds no place simply spawns nothing; the next one draws afresh.
void traffic_u::spawn()
{
    if (free_count == 0 || !host) return;
    const vec3_t camera = host->get_camera_position();
    traffic_queue_t* queue = choose_spawn_road(camera);
    if (!queue) return;
    const int32_t lane = choose_spawn_lane(*queue);
    road_item_u* item = lane ? choose_spawn_item(*queue, camera) : nullptr;
    if (!item) return;
    // A wreck has left its lane's queue, so choose_spawn_position() would not see it. An item with
    // any listed vehicle is therefore passed over here.
    for (uint32_t index : listed)
        if (vehicles[index].item.get_raw() == item) return;
    float t = 0.5f;
    if (!choose_spawn_position(*queue, item, lane, &t)) return;
    const road_look_t* look = first_look(*queue);
    const uint32_t index = spawn_vehicle(look && std::abs(lane) == look->lanes);
    traffic_vehicle_t* v = vehicle_at(index);
    if (!v) return;
    // The record is already active at this point and has to be given back, or it would stay in the
    // active list without a queue.
    if (!insert_vehicle(v, item, lane, t)) {
        remove_vehicle(index);
        return;
    }
    v->wreck = 0;
    // Starting at the speed of the vehicle ahead keeps the newcomer from running up on it before
    // drive() first sets a target.
    if (const traffic_vehicle_t* ahead = vehicle_at(v->ahead)) v->speed = v->target_speed = ahead->speed;
    place_on_item(v, t);
    // All three placements start equal; otherwise the first interpolation would sweep the vehicle
    // in from the placement reset() left.
    v->previous = v->current;
    v->interpolated = v->previous;
    if (v->body) v->body->set_world_placement(v->interpolated);
    const traffic_vehicle_t* behind = vehicle_at(v->behind);
    // An item's node may be only 280 m away while the vehicle itself must be at least 400 m off. A
    // flagged newcomer goes in the second remove_flagged_vehicles() of the same AI step.
    if (distance_sq(v->interpolated.position, camera) < TRAFFIC_TOO_CLOSE_SQ || (behind && behind->is_changing_lane))
        v->is_route_end = true;
    hitch_new_trailer(v);
}

// Needs the truck's current placement, so place_on_item() has to run first. Forward is -z, which
// puts the offset's z of 10 behind the truck.
void traffic_u::hitch_new_trailer(traffic_vehicle_t* v)
{
    trailer_u* trailer = dynamic_cast<trailer_u*>(v->trailer);
    if (!trailer) return;
    const quat_t& rotation = v->current.rotation;
    const vec3_t offset(TRAFFIC_TRAILER_OFFSET[0], TRAFFIC_TRAILER_OFFSET[1], TRAFFIC_TRAILER_OFFSET[2]);
    trailer->set_placement(placement_t(v->current.position + normal_rotate(offset, rotation), rotation));
    trailer->hitch(v->body, v->current.position + normal_rotate(v->hook, rotation));
    // The measure is a squared length, so 1.44 stands for 1.2 times the length: 9 m gives 81, then
    // 116.64, which is 10.8 m squared.
    v->length_measure *= TRAFFIC_TRAILER_LENGTH_FACTOR;
}

// The record is on the active list from take_vehicle() on, so every failure after that goes
// through remove_vehicle().
uint32_t traffic_u::spawn_vehicle(bool truck_lane)
{
    traffic_vehicle_t* v = take_vehicle();
    if (!v) return TRAFFIC_NO_VEHICLE;
    const uint32_t index = v->pool_index;
    physics_scene_t* scene = host ? host->get_physics_scene() : nullptr;
    if (!scene || !is_spawnable(index) || !choose_model(v, truck_lane)) {
        remove_vehicle(index);
        return TRAFFIC_NO_VEHICLE;
    }
    const traffic_model_u* model = models[v->model_index];
    // Counted as soon as it carries the model: removing the record takes it off again.
    if (model->attachable) ++truck_count;
    create_sounds(v);
    // The difference of two draws lies between -5 and 5 and favours small offsets.
    v->speed_offset = v_rand() * 5.0f;
    v->speed_offset -= v_rand() * 5.0f;
    set_free_target_speed(v);
    v->speed = v->target_speed;

    v->body = scene->create_dynamic_actor();
    if (v->body) {
        v->body->set_mass_offset(vec3_t(0, 1, 0));
        // Driven by the traffic until it crashes: gravity only for a wreck.
        v->body->set_gravity_mode(false);
        phys_create_collision_shapes(model->collision.get(), 0, 0, scene, v->body, &v->shapes);
    }
    // A missing body ends here as well, since shapes are made only with one; below this block
    // v->body is not null.
    if (v->shapes.count == 0) {
        if (!shapeless_reported) error("Traffic model %u made no collision shape: its vehicles are not spawned.", v->model_index);
        shapeless_reported = true;
        remove_vehicle(index);
        return TRAFFIC_NO_VEHICLE;
    }
    physics_shape_t* first = v->shapes[0];
    const float* size = first->get_size();
    v->first_shape_size = vec3_t(size[0], size[1], size[2]) * scene->get_scale();
    v->body->set_mass_world(TRAFFIC_BODY_MASS, first->get_type(), v->first_shape_size);
    for (physics_shape_t* shape : v->shapes) {
        shape->set_listener(&contact_listener);
        shape->set_material(TRAFFIC_MATERIAL);
        shape->set_surface_index(TRAFFIC_BODY_SURFACE);
        // The pointer stays good for as long as the traffic lives, because the records sit in a
        // fixed array and never move.
        shape->set_user_data(v);
    }
    // Squared to suit the squared distances of the obstacles: a size z of 4 gives 9, stored as 81.
    const float length = v->first_shape_size.z * TRAFFIC_LENGTH_FACTOR;
    v->length_measure = length * length;

    if (model->attachable && v_rand() > TRAFFIC_NO_TRAILER_CHANCE) attach_trailer(v, scene);
    return index;
}

// Called with a scene taken from the host, so host is not null here. The trailer is not placed
// yet; hitch_new_trailer() does that once the truck stands on its lane.
void traffic_u::attach_trailer(traffic_vehicle_t* v, physics_scene_t* scene)
{
    const unsigned count = host->get_trailer_count();
    if (count == 0) {
        if (!no_trailer_reported) error("The trailer storage is empty: the traffic's trucks drive without trailers.");
        no_trailer_reported = true;
        return;
    }
    unit_base_t* data = host->get_trailer(v_rand_u(count));
    trailer_traffic_u* trailer = static_cast<trailer_traffic_u*>(trailer_traffic_u::create_instance(get_system()));
    if (!trailer) return;
    trailer->add_ref();
    trailer->set_owned(true);
    // A failed set-up gives up the reference just added, and the truck drives on without a
    // trailer. On success the record owns it until reset().
    if (!data || !trailer->setup(scene, data, nullptr)) {
        unit_base_t::release_owned(trailer);
        return;
    }
    v->trailer = trailer;
}

// Lane, end node and distance must be set before the road reads the record; t = 0.25 on a 400 m
// item makes 100 m.
void traffic_u::place_on_item(traffic_vehicle_t* v, float t)
{
    road_item_u* road = as_road(v->item.get());
    if (!road) return;
    v->end_node.set(road->path_end_node(v->lane));
    v->distance = t * road->length;
    road->get_lane_offsets(v);
    road->begin_path(v);
    road->advance_path(v, TRAFFIC_PLACE_STEP);
    v->current = placement_t(v->position, v->orientation);
}

// --- removal ---

void traffic_u::remove_flagged_vehicles()
{
    // remove_vehicle() closes the hole by moving later entries down one place, so i stays put
    // after a removal and meets the next vehicle there.
    for (uint32_t i = 0; i < active_count;) {
        const uint32_t index = active_list[i];
        if (vehicles[index].is_route_end)
            remove_vehicle(index);
        else
            ++i;
    }
}

void traffic_u::update_distances()
{
    const vec3_t camera = host ? host->get_camera_position() : vec3_t(0, 0, 0);
    for (uint32_t i = 0; i < active_count;) {
        const uint32_t index = active_list[i];
        traffic_vehicle_t& v = vehicles[index];
        if (v.wreck) {
            // Physics moves a wreck, so its body tells where it is; the record's own placement
            // serves only without a body.
            const vec3_t at = v.body ? v.body->get_world_placement().position : v.current.position;
            const float d2 = distance_sq(at, camera);
            set_detail_level(&v, d2);
            if (d2 > TRAFFIC_WRECK_FAR_SQ) {
                remove_vehicle(index);
                continue;
            }
        } else {
            const float d2 = distance_sq(v.current.position, camera);
            // Only flagged here; ai_step() removes it after the rotation's turn, before anything
            // drives again.
            if (d2 > TRAFFIC_FAR_SQ) v.is_route_end = true;
            set_detail_level(&v, d2);
        }
        ++i;
    }
}

// The limits fall from far to near, and the first one exceeded gives the level. At 100 m the
// square 10000 passes 122500 and 22500 but exceeds 2500: level 2. At exactly 50 m it is level 3.
void traffic_u::set_detail_level(traffic_vehicle_t* v, float d2) const
{
    uint32_t level = 3;
    for (uint32_t k = 0; k < 3; ++k) {
        if (d2 > TRAFFIC_DETAIL_SQ[k]) {
            level = k;
            break;
        }
    }
    v->detail_level = level;
    if (level == 3) check_wave(v, d2);
}

}  // namespace zelvo
