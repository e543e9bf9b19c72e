// The traffic's queues: the registration of roads and prefabs, the lane and curve queues
// as doubly linked lists of pool indices, and the walk that lets the items move the
// vehicles head first.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "game/management/world_def_records.h"
#include "game/traffic/traffic_unit.h"
#include "game/world/prefabs/prefab_desc_view.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/roads/road_item.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// A walk along a road's chain stops after this many items: a closed loop ends it.
constexpr unsigned ROAD_WALK_LIMIT = 65536;

float lane_length_of(road_item_u* item)
{
    // A road item without a look adds nothing to the lane length. With one, 100 units of road with
    // 2 lanes count as 200, the measure get_road_density divides by.
    const road_look_t* look = item->get_look();
    return look ? item->length * float(look->lanes) : 0.0f;
}

// Whether following get_next_road from `from` reaches `to`.
bool leads_to(road_item_u* from, road_item_u* to)
{
    road_item_u* at = from;
    for (unsigned n = 0; at && n < ROAD_WALK_LIMIT; ++n) {
        at = at->get_next_road();
        if (at == to) return true;
        // Coming back to the start means a closed loop without `to` on it. A loop that does not
        // pass through `from` is ended by the walk limit instead.
        if (at == from) return false;
    }
    return false;
}

void clear_queue(uint32_t* heads, uint32_t* tails, size_t n)
{
    // Both ends need the marker, because 0 is itself an index into the vehicle pool and would name
    // a real record.
    std::fill(heads, heads + n, TRAFFIC_NO_VEHICLE);
    std::fill(tails, tails + n, TRAFFIC_NO_VEHICLE);
}

}  // namespace

// --- registration ---

traffic_queue_t* traffic_u::find_road_queue(uint32_t road_id) const
{
    for (const auto& queue : road_queues)
        if (queue->road_id == road_id) return queue.get();
    return nullptr;
}

traffic_route_queue_t* traffic_u::find_route_queue(const kdop_item_u* prefab) const
{
    if (!prefab) return nullptr;
    for (const auto& queue : route_queues)
        if (queue->prefab.get_raw() == prefab) return queue.get();
    return nullptr;
}

void traffic_u::add_road_item(road_item_u* item)
{
    if (!item) return;
    traffic_queue_t* queue = find_road_queue(item->road_id);
    if (!queue) {
        // Vehicles keep pointers to the heads, tails and count of their queue. Each queue is
        // therefore its own heap object, which stays in place when road_queues grows.
        auto made = std::make_unique<traffic_queue_t>();
        made->road_id = item->road_id;
        clear_queue(made->heads, made->tails, TRAFFIC_LANES);
        made->items.emplace_back().set(item);
        made->lane_length = lane_length_of(item);
        road_queues.push_back(std::move(made));
        return;
    }
    for (const auto& listed_item : queue->items)
        if (listed_item.get_raw() == item) return;
    queue->lane_length += lane_length_of(item);
    // The list runs from the far end of the chain back to its start: a new item goes in front of
    // the first listed item that leads to it. For a chain A, B, C added in that order the list
    // becomes A, then B A, then C B A. An item that none leads to goes last.
    auto at = queue->items.begin();
    while (at != queue->items.end() && !leads_to(at->get_raw(), item)) ++at;
    queue->items.emplace(at)->set(item);
}

bool traffic_u::remove_road_item(road_item_u* item)
{
    traffic_queue_t* queue = item ? find_road_queue(item->road_id) : nullptr;
    if (!queue) return false;
    for (auto at = queue->items.begin(); at != queue->items.end(); ++at) {
        if (at->get_raw() != item) continue;
        queue->lane_length -= lane_length_of(item);
        queue->items.erase(at);
        break;
    }
    // The queue and its vehicles stay as long as one item of the road is listed.
    if (!queue->items.empty()) return true;
    // The vehicles must let go of the queue before it is erased, since their slots point into it.
    for (unsigned lane = 0; lane < TRAFFIC_LANES; ++lane) flag_queue(queue->heads[lane]);
    road_queues.erase(std::find_if(road_queues.begin(), road_queues.end(),
                                   [queue](const auto& q) { return q.get() == queue; }));
    return true;
}

void traffic_u::add_prefab(prefab_item_u* item)
{
    if (!item || find_route_queue(item)) return;
    const std::unique_ptr<prefab_desc_view_t> view = item->open_descriptor();
    // A prefab without a descriptor is still registered, with zero routes. slot_of then refuses
    // every route of it, so enter_prefab_route returns false.
    const uint32_t routes = view ? view->curve_count() : 0;
    if (!view) error("[traffic] prefab %u has no descriptor: no vehicle drives through it", unsigned(item->save_index));
    auto made = std::make_unique<traffic_route_queue_t>();
    made->prefab.set(item);
    // Sized once, before any vehicle can hold a pointer to an element; resizing these vectors
    // later would leave such pointers dangling.
    made->heads.assign(routes, TRAFFIC_NO_VEHICLE);
    made->tails.assign(routes, TRAFFIC_NO_VEHICLE);
    route_queues.push_back(std::move(made));
}

bool traffic_u::remove_prefab(prefab_item_u* item)
{
    traffic_route_queue_t* queue = find_route_queue(item);
    if (!queue) return false;
    // As with roads, every route is emptied before the erase frees the heads and tails its
    // vehicles point to.
    for (uint32_t head : queue->heads) flag_queue(head);
    route_queues.erase(std::find_if(route_queues.begin(), route_queues.end(),
                                    [queue](const auto& q) { return q.get() == queue; }));
    return true;
}

void traffic_u::flag_queue(uint32_t head)
{
    // Ends the trip of every vehicle from this head back to the tail and detaches it from the
    // queue. The heads, tails and count are left as they are, so this suits only a queue about to
    // be erased. The pool size bounds the walk should the links form a ring.
    for (uint32_t index = head, n = 0; is_valid_link(index) && n < TRAFFIC_POOL_SIZE; ++n) {
        traffic_vehicle_t& v = vehicles[index];
        // The next index has to be read before the links of this record are cleared below.
        index = v.behind;
        v.is_route_end = true;
        v.ahead = v.behind = TRAFFIC_NO_VEHICLE;
        v.queue = traffic_queue_slot_t();
    }
}

// --- look-ups ---

traffic_queue_slot_t traffic_u::slot_of(kdop_item_u* item, int32_t lane) const
{
    // An empty slot, with a null head, is the answer for a null item, an unregistered one or a
    // lane out of range. Callers test slot.head before they use the other pointers.
    traffic_queue_slot_t slot;
    if (!item) return slot;
    if (item->get_type() == ITEM_TYPE_ROAD) {
        road_item_u* road = as_road(item);
        traffic_queue_t* queue = road ? find_road_queue(road->road_id) : nullptr;
        if (!queue || std::abs(lane) > TRAFFIC_MAX_LANE) return slot;
        // Road lanes are signed, so the base shifts them to array indices from 0: with a base of
        // 3, lane -2 would use entry 1 and lane 2 entry 5. Prefab routes are indices already.
        const int32_t at = lane + TRAFFIC_LANE_BASE;
        slot.head = &queue->heads[at];
        slot.tail = &queue->tails[at];
        slot.count = &queue->vehicle_count;
    } else if (item->get_type() == ITEM_TYPE_PREFAB) {
        traffic_route_queue_t* queue = find_route_queue(item);
        if (!queue || lane < 0 || size_t(lane) >= queue->heads.size()) return slot;
        slot.head = &queue->heads[size_t(lane)];
        slot.tail = &queue->tails[size_t(lane)];
        slot.count = &queue->vehicle_count;
    }
    return slot;
}

uint32_t traffic_u::get_lane_head(uint32_t road_id, int32_t lane) const
{
    const traffic_queue_t* queue = find_road_queue(road_id);
    return queue && std::abs(lane) <= TRAFFIC_MAX_LANE ? queue->heads[lane + TRAFFIC_LANE_BASE] : TRAFFIC_NO_VEHICLE;
}

uint32_t traffic_u::get_lane_tail(uint32_t road_id, int32_t lane) const
{
    const traffic_queue_t* queue = find_road_queue(road_id);
    return queue && std::abs(lane) <= TRAFFIC_MAX_LANE ? queue->tails[lane + TRAFFIC_LANE_BASE] : TRAFFIC_NO_VEHICLE;
}

uint32_t traffic_u::get_route_head(const kdop_item_u* prefab, uint32_t route) const
{
    const traffic_route_queue_t* queue = find_route_queue(prefab);
    return queue && route < queue->heads.size() ? queue->heads[route] : TRAFFIC_NO_VEHICLE;
}

uint32_t traffic_u::get_route_tail(const kdop_item_u* prefab, uint32_t route) const
{
    const traffic_route_queue_t* queue = find_route_queue(prefab);
    return queue && route < queue->tails.size() ? queue->tails[route] : TRAFFIC_NO_VEHICLE;
}

float traffic_u::get_road_density(uint32_t road_id) const
{
    const traffic_queue_t* queue = find_road_queue(road_id);
    // An unknown road or one with no lane length gives 0, which also avoids the division by zero.
    // With 10 vehicles on a lane length of 200 the density is 0.05.
    return queue && queue->lane_length > 0.0f ? float(queue->vehicle_count) / queue->lane_length : 0.0f;
}

// --- links ---

void traffic_u::append_to(const traffic_queue_slot_t& slot, uint32_t index)
{
    // The slot must be a filled one and the vehicle must be in no queue, for its old links are
    // overwritten here without mending its former neighbours.
    traffic_vehicle_t& v = vehicles[index];
    v.queue = slot;
    ++*slot.count;
    v.behind = TRAFFIC_NO_VEHICLE;
    const uint32_t tail = *slot.tail;
    // On an empty queue the vehicle becomes head and tail at once; otherwise only the tail
    // changes.
    if (is_valid_link(tail)) {
        vehicles[tail].behind = index;
        v.ahead = tail;
    } else {
        v.ahead = TRAFFIC_NO_VEHICLE;
        *slot.head = index;
    }
    *slot.tail = index;
}

void traffic_u::insert_behind(uint32_t a, uint32_t b)
{
    // Links b directly behind a, which may be the tail. The queue's vehicle count is not touched:
    // the caller adds b to it, as insert_vehicle does. b must already be out of its former queue.
    if (!is_valid_link(a) || !is_valid_link(b) || a == b) return;
    traffic_vehicle_t& va = vehicles[a];
    traffic_vehicle_t& vb = vehicles[b];
    vb.queue = va.queue;
    vb.ahead = a;
    // b takes over a's follower before a's own link is changed, or the rest of the queue would be
    // lost.
    vb.behind = va.behind;
    if (is_valid_link(va.behind))
        vehicles[va.behind].ahead = b;
    else if (va.queue.tail)
        *va.queue.tail = b;
    va.behind = b;
}

void traffic_u::insert_ahead(uint32_t a, uint32_t b)
{
    // The mirror of insert_behind: b may become the new head, and the count is again the caller's
    // task.
    if (!is_valid_link(a) || !is_valid_link(b) || a == b) return;
    traffic_vehicle_t& va = vehicles[a];
    traffic_vehicle_t& vb = vehicles[b];
    vb.queue = va.queue;
    vb.behind = a;
    vb.ahead = va.ahead;
    if (is_valid_link(va.ahead))
        vehicles[va.ahead].behind = b;
    else if (va.queue.head)
        *va.queue.head = b;
    va.ahead = b;
}

void traffic_u::unlink_vehicle(uint32_t index)
{
    traffic_vehicle_t* v = vehicle_at(index);
    if (!v) return;
    // A vehicle in no queue has no slot pointers to follow, so only its links are reset.
    if (v->is_queued()) {
        const traffic_queue_slot_t slot = v->queue;
        if (*slot.count > 0) --*slot.count;
        // The neighbours are joined to each other: from A, v, B it makes A, B. Where a neighbour
        // is absent, the queue's head or tail moves instead, and removing the sole vehicle sets
        // both to TRAFFIC_NO_VEHICLE.
        if (is_valid_link(v->ahead))
            vehicles[v->ahead].behind = is_valid_link(v->behind) ? v->behind : TRAFFIC_NO_VEHICLE;
        else
            *slot.head = is_valid_link(v->behind) ? v->behind : TRAFFIC_NO_VEHICLE;
        if (is_valid_link(v->behind))
            vehicles[v->behind].ahead = is_valid_link(v->ahead) ? v->ahead : TRAFFIC_NO_VEHICLE;
        else
            *slot.tail = is_valid_link(v->ahead) ? v->ahead : TRAFFIC_NO_VEHICLE;
    }
    v->ahead = v->behind = TRAFFIC_NO_VEHICLE;
    v->queue = traffic_queue_slot_t();
}

// --- entry and exit ---

bool traffic_u::enqueue_vehicle(traffic_vehicle_t* v, road_item_u* item, int32_t lane)
{
    if (!v || !item || std::abs(lane) > TRAFFIC_MAX_LANE) return false;
    // The old queue has to be left first, because append_to overwrites the links. If the road then
    // turns out to have no queue, the result is false but the vehicle already carries the new item
    // and lane.
    if (v->is_queued()) unlink_vehicle(v->pool_index);
    v->item.set(item);
    v->lane = lane;
    item->plan_route(v);
    const traffic_queue_slot_t slot = slot_of(item, lane);
    if (!slot.head) return false;
    // Read before append_to, which makes this vehicle the tail. A vehicle that joins behind
    // another one has its indicators cleared; the first in the lane keeps them.
    const bool has_tail = is_valid_link(*slot.tail);
    append_to(slot, v->pool_index);
    if (has_tail) v->indicator_first = v->indicator_second = 0;
    return true;
}

bool traffic_u::enter_prefab_route(traffic_vehicle_t* v, prefab_item_u* item, uint32_t route)
{
    if (!v || !item) return false;
    if (v->is_queued()) unlink_vehicle(v->pool_index);
    v->item.set(item);
    v->lane = int32_t(route);
    item->plan_route(v);
    // A route above INT32_MAX would turn negative in the cast, so it gets the empty slot and the
    // entry fails.
    const traffic_queue_slot_t slot = route <= uint32_t(INT32_MAX) ? slot_of(item, int32_t(route)) : traffic_queue_slot_t();
    if (!slot.head) return false;
    append_to(slot, v->pool_index);
    return true;
}

void traffic_u::leave_road_item(traffic_vehicle_t* v)
{
    if (!v) return;
    // A vehicle still ahead of the leaving head would be lost in the queue: it goes at the
    // next sweep instead of at once, so that the walk of move_vehicles stays on live records.
    const uint32_t ahead = v->ahead;
    if (is_valid_link(ahead)) {
        unlink_vehicle(ahead);
        vehicles[ahead].is_route_end = true;
    }
    // Unlinking the vehicle ahead has already rewritten this one's ahead link, so this second
    // unlink joins the right neighbours.
    unlink_vehicle(v->pool_index);
    v->lane = -1;
    v->item.reset();
}

void traffic_u::unlist_vehicle(traffic_vehicle_t* v)
{
    if (!v) return;
    listed.erase(std::remove(listed.begin(), listed.end(), v->pool_index), listed.end());
    v->indicator_first = v->indicator_second = 0;
}

void traffic_u::list_vehicle(uint32_t index)
{
    // Keeps each index in the list once, however often the vehicle is listed.
    if (std::find(listed.begin(), listed.end(), index) == listed.end()) listed.push_back(index);
}

bool traffic_u::is_ahead_on_road(road_item_u* a, road_item_u* b, bool forward) const
{
    if (a == b) return false;
    road_item_u* from_a = a;
    road_item_u* from_b = b;
    // Tells whether b lies ahead of a for the lane's direction. Both walks advance one item per
    // turn, so the shorter way decides on a closed loop: with A, B, C, D in a ring, D reaches A in
    // one step and so counts as behind A when forward is true. For the other direction the answers
    // are reversed.
    for (unsigned n = 0; (from_a || from_b) && n < ROAD_WALK_LIMIT; ++n) {
        if (from_a) {
            from_a = from_a->get_next_road();
            if (from_a == b) return forward;
            // A walk that is back at its own start has seen its whole loop and is dropped, while
            // the other one goes on.
            if (from_a == a) from_a = nullptr;
        }
        if (from_b) {
            from_b = from_b->get_next_road();
            if (from_b == a) return !forward;
            if (from_b == b) from_b = nullptr;
        }
    }
    error("Malformed map - supplied road_item_u objects were not part of the same road.");
    return false;
}

bool traffic_u::insert_vehicle(traffic_vehicle_t* v, road_item_u* item, int32_t lane, float t)
{
    if (!v || !item || std::abs(lane) > TRAFFIC_MAX_LANE) return false;
    // The slot is looked up before anything changes, so a vehicle refused here keeps its old
    // queue, item and lane.
    const traffic_queue_slot_t slot = slot_of(item, lane);
    if (!slot.head) return false;
    if (v->is_queued()) unlink_vehicle(v->pool_index);
    v->item.set(item);
    v->lane = lane;
    const uint32_t index = v->pool_index;
    // Read after the unlink, since the vehicle may itself have been the head of this lane.
    const uint32_t head = *slot.head;
    if (!is_valid_link(head)) {
        append_to(slot, index);
        return true;
    }
    // From here on the vehicle is counted by hand, because insert_ahead and insert_behind leave
    // the count alone; append_to above does its own counting.
    v->queue = slot;
    ++*slot.count;
    v->ahead = v->behind = TRAFFIC_NO_VEHICLE;
    for (uint32_t at = head, n = 0; is_valid_link(at) && n < TRAFFIC_POOL_SIZE; at = vehicles[at].behind, ++n) {
        const traffic_vehicle_t& first = vehicles[at];
        if (first.item.get_raw() != item) continue;
        // On one item t falls from the head towards the tail. With vehicles at 0.9, 0.6 and 0.3, a
        // newcomer at 0.5 passes 0.9 and 0.6, stops at 0.3 and goes in behind 0.6; one at 0.95
        // goes in ahead of 0.9.
        if (first.t > t) {
            uint32_t last = at;
            for (uint32_t next = first.behind; is_valid_link(next); next = vehicles[next].behind) {
                const traffic_vehicle_t& w = vehicles[next];
                if (w.item.get_raw() != item || w.t <= t) break;
                last = next;
            }
            insert_behind(last, index);
        } else if (first.t == t) {
            insert_behind(at, index);
        } else {
            insert_ahead(at, index);
        }
        return true;
    }
    // No queued vehicle shares the item, so the order of the items along the road decides.
    const bool forward = lane > 0;
    road_item_u* head_item = as_road(vehicles[head].item.get_raw());
    if (head_item && is_ahead_on_road(head_item, item, forward)) {
        insert_ahead(head, index);
        return true;
    }
    // Finds the first vehicle that the new one is ahead of. On a chain A, B, C in a forward lane
    // with vehicles on C and A, a newcomer on B is not ahead of C but is ahead of A, and so lands
    // between them.
    for (uint32_t at = vehicles[head].behind, n = 0; is_valid_link(at) && n < TRAFFIC_POOL_SIZE;
         at = vehicles[at].behind, ++n) {
        road_item_u* on = as_road(vehicles[at].item.get_raw());
        if (on && is_ahead_on_road(on, item, forward)) {
            insert_ahead(at, index);
            return true;
        }
    }
    // Nothing in the lane is behind the new vehicle, so it becomes the tail.
    insert_behind(*slot.tail, index);
    return true;
}

// --- moving ---

void traffic_u::move_queue(uint32_t* head)
{
    uint32_t index = *head;
    // Each restart follows a move, and every record moves once a step: the walk ends.
    for (unsigned n = 0; is_valid_link(index) && n < TRAFFIC_POOL_SIZE * TRAFFIC_POOL_SIZE; ++n) {
        traffic_vehicle_t& v = vehicles[index];
        // Taken before the move, because advance_path may relink this record and change its
        // behind.
        uint32_t next = v.behind;
        if (!v.wreck && !v.moved_this_step && !v.is_route_end) {
            // Set before the item is called, so that a restart from the head passes over this
            // vehicle and does not move it twice.
            v.moved_this_step = true;
            if (kdop_item_u* on = v.item.get()) on->advance_path(&v, ai_step_seconds);
            v.current = placement_t(v.position, v.orientation);
            // The item may have handed records between queues: when the next one is no
            // longer in this queue the walk starts again from the head.
            if (is_valid_link(next) && vehicles[next].queue.head != head) next = *head;
        }
        index = next;
    }
}

void traffic_u::move_vehicles()
{
    // Roads go first. A vehicle that passes from a road to a prefab route in this step is met
    // again in the second loop, where moved_this_step keeps it still.
    for (size_t q = 0; q < road_queues.size(); ++q)
        for (unsigned lane = 0; lane < TRAFFIC_LANES; ++lane) move_queue(&road_queues[q]->heads[lane]);
    for (size_t q = 0; q < route_queues.size(); ++q) {
        traffic_route_queue_t& queue = *route_queues[q];
        for (size_t r = 0; r < queue.heads.size(); ++r) move_queue(&queue.heads[r]);
    }
}

}  // namespace zelvo
