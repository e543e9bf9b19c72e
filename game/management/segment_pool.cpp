// The world controller's segment pool and its light refresh pass.
//
// Items keep their render geometry in segments that the controller owns in a pool of fixed
// capacity. A full pool recycles its least recently used segment, but never one whose
// collision shapes still exist (a vehicle may be standing on it): then allocation fails
// and the item tries again on a later frame.
#include <new>

#include "game/management/base_ctrl_unit.h"
#include "game/world/segments/segment.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// A buildings segment holds the light refresh pass this long, in seconds.
constexpr float LIGHT_REFRESH_STEP_S = 1.0f;

}  // namespace

void base_ctrl_u::reserve_segment_pool(uint32_t requested)
{
    uint64_t capacity = 0;
    while (capacity < requested) capacity = 2 * capacity + 2;
    if (capacity > UINT32_MAX) capacity = requested;
    segment_pool.reserve(uint32_t(capacity));
    segment_pool_capacity = uint32_t(capacity);
}

segment_t* base_ctrl_u::alloc_segment()
{
    if (segment_pool.count >= segment_pool_capacity) {
        segment_t* oldest = segment_lru_tail();
        if (!oldest || oldest->is_built()) {
            error("Segment pool exhausted !");
            return nullptr;
        }
        free_segment(oldest);
        if (segment_pool.count >= segment_pool_capacity) {
            // The least recently used segment was not one of the pool's.
            error("Segment pool exhausted !");
            return nullptr;
        }
    }
    segment_t* segment = new (std::nothrow) segment_t(true);
    if (!segment) return nullptr;
    if (!segment_pool.append(segment)) {
        delete segment;
        return nullptr;
    }
    return segment;
}

void base_ctrl_u::free_segment(segment_t* segment)
{
    for (unsigned i = 0; i < segment_pool.count; ++i) {
        if (segment_pool.data[i] != segment) continue;
        segment_pool.remove(i);
        delete segment;
        return;
    }
}

bool base_ctrl_u::replace_in_pool(segment_t* old, segment_t* fresh)
{
    for (unsigned i = 0; i < segment_pool.count; ++i) {
        if (segment_pool.data[i] != old) continue;
        segment_pool.data[i] = fresh;
        return true;
    }
    return false;
}

void base_ctrl_u::clear_segment_pool()
{
    while (segment_pool.count > 0) {
        segment_t* segment = segment_pool.data[segment_pool.count - 1];
        segment_pool.resize(segment_pool.count - 1);
        delete segment;
    }
    light_refresh_running = false;
    light_refresh_position = 0;
    light_refresh_timer = 0.0f;
}

void base_ctrl_u::step_light_refresh(float dt)
{
    if (!light_refresh_running) return;
    light_refresh_timer += dt;
    if (light_refresh_timer <= LIGHT_REFRESH_STEP_S) return;
    if (light_refresh_position < segment_pool.count) {
        segment_t* segment = segment_pool.data[light_refresh_position];
        if (segment->kind == SEGMENT_BUILDINGS) {
            segment->set_building_light(!lamps_lit);
            light_refresh_timer = 0.0f;
        }
        ++light_refresh_position;
    }
    if (light_refresh_position >= segment_pool.count) {
        light_refresh_running = false;
        light_refresh_position = 0;
        light_refresh_timer = 0.0f;
    }
}

}  // namespace zelvo
