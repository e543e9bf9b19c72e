/*
 * Manages a segment from construction to teardown: its place in a least-recently-used ring, its
 * render slots, shade lighting, bounds and ground meshes. A linked segment enters the ring when
 * constructed and moves to the head on use, which leaves the one to recycle at the tail. A builder
 * has one memory block divided into per-slot tables, fills them, and frees the lot together before
 * a rebuild. A segment queues its own slots for drawing until the segment cache takes them over;
 * from then on a change of visibility is passed to that cache. The ring and the preview pointer
 * are shared by the whole module.
 */
#include "game/world/segments/segment.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/world_data_units.h"
#include "game/physics/physics_shape.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/render/support/debug_lines.h"
#include "game/world/segments/segment_cache.h"
#include "game/world/items/current_world.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "zxcore/log/message.h"
#include "zxshared/effect/effect.h"
#include "zxshared/render/material.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

// A node of the least-recently-used list; nodes are kept in a free list when unlinked.
struct segment_lru_node_t {
    // Linked nodes form a ring through the sentinel, so linking and unlinking need no null checks.
    // In the free list only next has a meaning.
    segment_lru_node_t* next = nullptr;
    segment_lru_node_t* previous = nullptr;
    segment_t* segment = nullptr;
};

namespace {

// The list: a sentinel whose next is the head (most recent) and previous the tail.
struct segment_lru_t {
    segment_lru_node_t sentinel;
    segment_lru_node_t* free_nodes = nullptr;  // linked through next
    uint32_t count = 0;

    // An empty ring is the sentinel pointing at itself both ways, which is what segment_lru_tail
    // tests for.
    segment_lru_t() { sentinel.next = sentinel.previous = &sentinel; }
    ~segment_lru_t()
    {
        while (free_nodes) {
            segment_lru_node_t* next = free_nodes->next;
            delete free_nodes;
            free_nodes = next;
        }
    }
};

// Built on the first call, so a segment constructed during static initialisation elsewhere still
// finds a ready list.
segment_lru_t& lru()
{
    static segment_lru_t list;
    return list;
}

// The node's own pointers are left stale: the caller must link it again or put it in the free
// list.
void unlink_node(segment_lru_node_t* node)
{
    node->previous->next = node->next;
    node->next->previous = node->previous;
}

// The old head is reached through sentinel->next to set its previous pointer, so sentinel->next
// has to be overwritten last.
void link_at_head(segment_lru_node_t* node)
{
    segment_lru_node_t* sentinel = &lru().sentinel;
    node->next = sentinel->next;
    node->previous = sentinel;
    sentinel->next->previous = node;
    sentinel->next = node;
}

// Owned here: segment_set_preview deletes the segment it replaces.
segment_t* preview_segment = nullptr;


// Lets the proto's packets forget the segment, so that a proto still queued reads nothing,
// and drops the segment's reference.
void release_proto(r_proto_t** proto, const segment_t* segment)
{
    r_proto_t* held = *proto;
    *proto = nullptr;
    if (!held) return;
    // Only packets that still read from this segment are cut loose; one whose data points
    // elsewhere keeps it.
    for (r_packet_t* packet : {held->vpacket[0], held->ipacket})
        if (packet && packet->data == segment) packet->data = nullptr;
    held->release();
}

}  // namespace

segment_t::segment_t(bool link)
{
    // Without a node, touch and expire leave the ring alone and the destructor has nothing to
    // return to the free list.
    if (!link) return;
    segment_lru_t& list = lru();
    segment_lru_node_t* node = list.free_nodes;
    if (node) {
        list.free_nodes = node->next;
    } else {
        node = new segment_lru_node_t();
    }
    node->segment = this;
    // Appended at the tail, then moved to the head, as every new segment is the most recent.
    segment_lru_node_t* sentinel = &list.sentinel;
    node->previous = sentinel->previous;
    node->next = sentinel;
    sentinel->previous->next = node;
    sentinel->previous = node;
    lru_node = node;
    ++list.count;
    move_to_head();
}

// The item reference must outlive the first steps, because the owner is told through it once
// geometry and shapes are gone. The node is kept for the next linked segment instead of being
// deleted.
segment_t::~segment_t()
{
    free_geometry();
    destroy_shapes();
    if (kdop_item_u* owner = item.get()) owner->on_segment_released();
    if (lru_node) {
        segment_lru_t& list = lru();
        unlink_node(lru_node);
        lru_node->segment = nullptr;
        lru_node->next = list.free_nodes;
        list.free_nodes = lru_node;
        lru_node = nullptr;
        --list.count;
    }
    vegetation.clear();
    city.reset();
    item.reset();
}

void segment_t::free_geometry()
{
    // The controller is told first, while protos and counts can still be read. The cache's
    // remove_item, for one, finds its batches through them and would find none afterwards.
    if (base_ctrl_u* world = current_world()) world->on_segment_removed(this);
    release_shade_map();
    // Vegetation is registered only while the segment is visible, so a hidden one has nothing to
    // withdraw. The array and the visible flag stay as they are.
    if (is_visible() && vegetation.count != 0) {
        if (base_ctrl_u* world = current_world()) world->remove_segment_batches(vegetation.data, vegetation.count);
    }
    // A segment that was never built or is already freed stops here, so a repeated call frees
    // nothing twice.
    if (!block) return;
    for (uint32_t i = 0; i < proto_count; ++i) release_proto(&protos[i], this);
    release_proto(&extra_proto, this);
    engine_api_table.mem_sys_free(block);
    // The pointers cleared below aim into the block and must go with it. A null protos is also
    // what marks the segment as empty for draw, the bounds and the mesh set.
    block = nullptr;
    sphere_centres = nullptr;
    sphere_radii = nullptr;
    protos = nullptr;
    vertex_counts = nullptr;
    vertex_data = nullptr;
    index_counts = nullptr;
    index_data = nullptr;
    proto_count = 0;
}

void segment_t::destroy_shapes()
{
    for (physics_shape_t* shape : shapes) delete shape;
    shapes.clear();
    flags &= ~SEGMENT_BUILT;
}

void segment_t::touch(uint64_t time)
{
    last_use = time;
    move_to_head();
}

void segment_t::move_to_head()
{
    if (!lru_node) return;
    unlink_node(lru_node);
    link_at_head(lru_node);
}

// With last_use at 10,000,000 the shapes survive a call at 11,500,000 and go at 11,500,001. A
// segment that loses its shapes is not moved, so it drifts towards the tail as others pass it.
void segment_t::expire(uint64_t now)
{
    if (!is_built()) return;
    if (now > last_use + SEGMENT_EXPIRY_US) {
        destroy_shapes();
    } else {
        move_to_head();
    }
}

void segment_t::set_visible(bool on)
{
    // The early return keeps registration balanced: the vegetation is built once for each change
    // to visible and withdrawn once for each change back.
    if (is_visible() == on) return;
    if (on) {
        flags |= SEGMENT_VISIBLE;
    } else {
        flags &= ~SEGMENT_VISIBLE;
    }
    base_ctrl_u* world = current_world();
    if (world && vegetation.count != 0) {
        if (on) {
            world->build_segment_batches(vegetation.data, vegetation.count);
        } else {
            world->remove_segment_batches(vegetation.data, vegetation.count);
        }
    }
    if (!is_cached() || !world) return;
    // This has to follow the flag change, because the cache reads is_visible while it rewrites the
    // batch's indices.
    if (segment_cache_u* cache = segment_cache_of(world->main_segment_cache)) cache->update_item(item.get());
}

bool segment_t::report_if_empty(const kdop_item_u* owner) const
{
    if (protos) return false;
    base_ctrl_u* world = current_world();
    const uint32_t index = world ? world->get_item_index(owner) : WORLD_INDEX_NONE;
    error("Empty segment ! (edge %d)", static_cast<int32_t>(index));
    return true;
}

// The empty check sits inside the uncached branch, so a cached segment that is not forced reports
// nothing and still reaches draw_extras. An empty one that is reported returns before them.
void segment_t::draw(bool force)
{
    if (extra_proto) gfx_queue_proto(extra_proto);
    if (!is_cached() || force) {
        if (report_if_empty(item.get())) return;
        for (uint32_t i = 0; i < proto_count; ++i) {
            if (protos[i] && gfx_sphere_visible(sphere_centres[i], sphere_radii[i])) gfx_queue_proto(protos[i]);
        }
    }
    if (kdop_item_u* owner = item.get()) owner->draw_extras();
}

bool segment_t::can_draw_debug(const kdop_item_u* owner) const
{
    if (!owner) return false;
    return !report_if_empty(owner);
}

void segment_t::draw_band_wall(uint32_t base, uint32_t steps, uint32_t colour) const
{
    if (!protos) return;
    const segment_vertex_t* band = vertex_data[proto_count];
    if (!band) return;
    for (uint32_t k = 0; k < steps; ++k) {
        // Each step outlines two triangles that share the edge a + 1 to a + 2, which is therefore
        // drawn twice. With base 10 and k = 1, a is 12 and the triangles are 12, 13, 14 and 14,
        // 13, 15.
        const uint32_t a = base + 2 * k;
        const uint32_t pairs[6][2] = {{a, a + 1},     {a + 1, a + 2}, {a + 2, a},
                                      {a + 2, a + 1}, {a + 1, a + 3}, {a + 3, a + 2}};
        for (const auto& pair : pairs) debug_line_add(band[pair[0]].position, band[pair[1]].position, colour, nullptr);
    }
}

bool segment_t::has_drawn_slot(uint32_t slot) const
{
    return slot < proto_count && protos && protos[slot] && index_counts[slot] != 0;
}

// The map pointer aims into data held by the lock, so the two are dropped together.
void segment_t::release_shade_map()
{
    delete shade_lock;
    shade_lock = nullptr;
    shade_map = nullptr;
    city.reset();
}

void segment_t::assign_shade_map()
{
    release_shade_map();
    kdop_item_u* owner = item.get();
    base_ctrl_u* world = current_world();
    node_item_u* origin = owner ? owner->get_node(0) : nullptr;
    if (!world || !origin) return;
    // The nearest city is settled before its map is looked at. When that city has no usable map
    // the segment gets none, even if a farther city has one.
    city_item_u* nearest = nullptr;
    float nearest_distance = 0.0f;
    for (unit_base_t* unit : world->items) {
        auto* candidate = static_cast<kdop_item_u*>(unit);
        if (!candidate || !candidate->is_alive() || candidate->get_type() != ITEM_TYPE_CITY) continue;
        if (!(candidate->item_state & ITEM_STATE_ACTIVE)) continue;
        auto* city_item = static_cast<city_item_u*>(candidate);
        node_item_u* node = city_item->get_node(0);
        if (!node) continue;
        const float distance = length_squared(node->position - origin->position);
        if (!nearest || distance < nearest_distance) {
            nearest = city_item;
            nearest_distance = distance;
        }
    }
    if (!nearest) return;
    auto* data = static_cast<city_data_u*>(nearest->city.get());
    if (!data || !data->shadow_map_item) return;
    // A city of no extent would give an infinite scale and no coordinates at all.
    if (!(nearest->width > 0.0f) || !(nearest->depth > 0.0f)) {
        error("[segment] The city's rectangle of %g x %g m has no area: no shade map.", nearest->width, nearest->depth);
        return;
    }
    auto* lock = new c_item_lock_t(data->shadow_map_item);
    const size_t size = data->shadow_map_item->size;
    // The sampler reads rows of 512 without checking the size, so at least 262,144 bytes are
    // required here. A failed lock is silent; a short map is logged.
    if (!lock->get_data() || size < size_t(SEGMENT_SHADE_MAP_SIZE) * SEGMENT_SHADE_MAP_SIZE) {
        if (lock->get_data())
            error("[segment] The shadow map \"%s\" holds %zu bytes, fewer than 512 x 512: no shade map.",
                  data->shadow_map_item->get_name(), size);
        delete lock;
        return;
    }
    // The node is taken as the centre of the city's rectangle. A city at x = 1000 with width 400
    // gets origin 800 and scale 1/400, so world x 900 becomes u = 0.25.
    const vec3_t& at = nearest->get_node(0)->position;
    shade_lock = lock;
    shade_map = static_cast<const uint8_t*>(lock->get_data());
    shade_origin_x = at.x - nearest->width * 0.5f;
    shade_origin_z = at.z - nearest->depth * 0.5f;
    shade_scale_x = 1.0f / nearest->width;
    shade_scale_z = 1.0f / nearest->depth;
    city.set(nearest);
}

float segment_t::get_shade_factor(const vec3_t& point) const
{
    if (!shade_map) return 1.0f;
    const float u = (point.x - shade_origin_x) * shade_scale_x;
    const float v = (point.z - shade_origin_z) * shade_scale_z;
    // Written as a negated test so that a NaN coordinate also leaves here, before the conversions
    // to unsigned below.
    if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f)) return 1.0f;
    const float last = float(SEGMENT_SHADE_MAP_SIZE - 1);
    // Bilinear sampling between texel centres: u = 0.25 gives x = 127.75, which blends columns 127
    // and 128 with weight 0.75 on the latter. The same is done for the rows.
    const float x = u * last, y = v * last;
    const uint32_t x0 = static_cast<uint32_t>(x), y0 = static_cast<uint32_t>(y);
    const uint32_t x1 = x0 + 1 < SEGMENT_SHADE_MAP_SIZE ? x0 + 1 : x0;
    const uint32_t y1 = y0 + 1 < SEGMENT_SHADE_MAP_SIZE ? y0 + 1 : y0;
    const float fx = x - float(x0), fy = y - float(y0);
    const auto at = [this](uint32_t column, uint32_t row) {
        return float(shade_map[row * SEGMENT_SHADE_MAP_SIZE + column]);
    };
    const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
    const float factor = (top + (bottom - top) * fy) * (1.0f / 255.0f);
    // A byte of 12 gives about 0.047 and is raised to 0.05, while 13 gives about 0.051 and passes.
    if (factor < SEGMENT_SHADE_FLOOR) return SEGMENT_SHADE_FLOOR;
    return factor > 1.0f ? 1.0f : factor;
}

// Only slots below proto_count that have a proto count here, so the boundary band stored behind
// them never enlarges the bounds. The previous bounds are discarded first.
bool segment_t::update_item_bounds(kdop_item_u* target) const
{
    target->bounds.clear();
    bool has_vertices = false;
    for (uint32_t slot = 0; protos && slot < proto_count; ++slot) {
        if (!protos[slot]) continue;
        for (uint32_t v = 0; v < vertex_counts[slot]; ++v) {
            target->bounds.extend(vertex_data[slot][v].position);
            has_vertices = true;
        }
    }
    float widen = 0.5f;
    if (!has_vertices) {
        // With no vertex to go by, the item's first node becomes a single point, and the larger
        // margin turns it into a box 100 wide on each axis.
        if (node_item_u* node = target->get_node(0)) target->bounds.extend(node->position);
        widen = 50.0f;
        base_ctrl_u* world = current_world();
        size_t position = 0;
        if (world) {
            while (position < world->items.count && world->items.data[position] != target) ++position;
        }
        error("Empty edge : %zu", position);
    }
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        target->bounds.min[axis] -= widen;
        target->bounds.max[axis] += widen;
    }
    return has_vertices;
}

void segment_t::add_to_kdop_tree(kdop_tree_t* tree) const
{
    if (!tree || !protos) return;
    // The slot check lets the road case ask for its fixed ground slots even when the segment has
    // fewer. Slots without indices add nothing.
    const auto add = [this, tree](uint32_t slot) {
        if (slot >= proto_count || index_counts[slot] == 0) return;
        tree->add_mesh(vertex_counts[slot], vertex_data[slot], index_counts[slot], index_data[slot], -1,
                       sizeof(segment_vertex_t));
    };
    switch (kind) {
    case SEGMENT_ROAD:
        for (uint32_t slot = 0; slot < SEGMENT_ROAD_GROUND_SLOTS; ++slot) add(slot);
        // The loop tests proto_count itself because protos[slot] is read before add can check the
        // slot. Slot 4 and those after 8 are never added for a road.
        for (uint32_t slot = SEGMENT_ROAD_CHECKED_FIRST; slot <= SEGMENT_ROAD_CHECKED_LAST && slot < proto_count;
             ++slot)
            if (!segment_proto_is_not_ground(protos[slot])) add(slot);
        break;
    case SEGMENT_PREFAB:
        for (uint32_t slot = 0; slot < proto_count; ++slot)
            if (protos[slot] && !segment_proto_is_not_ground(protos[slot])) add(slot);
        break;
    case SEGMENT_TERRAIN:
        for (uint32_t slot = SEGMENT_TERRAIN_FIRST_SLOT; slot < proto_count; ++slot)
            if (protos[slot]) add(slot);
        break;
    // Buildings and models contribute no ground.
    default:
        break;
    }
}

// The material's data is read only while resident. Otherwise the answer is false, and callers then
// treat the slot as ground.
bool segment_proto_is_not_ground(const r_proto_t* proto)
{
    const c_item_t* item = proto ? proto->material : nullptr;
    const auto* material = item && (item->flags & C_ITEM_RESIDENT) ? static_cast<const material_t*>(item->data) : nullptr;
    return material && material->effect && (material->effect->flags & SEGMENT_EFFECT_NOT_GROUND) != 0;
}

segment_t* segment_lru_tail()
{
    segment_lru_t& list = lru();
    return list.sentinel.previous == &list.sentinel ? nullptr : list.sentinel.previous->segment;
}

uint32_t segment_lru_count()
{
    return lru().count;
}

// Meant to be called twice with the same n and m: first with a null block for the size, then with
// the block. On a 64-bit platform n = 3 and m = 0 take 16 + 24 + 40 + 16 + 16 + 24 + 24 = 160
// bytes. The caller sets segment->block itself; free_geometry leaves the tables alone without it.
size_t segment_layout_block(segment_t* segment, void* block, uint32_t n, uint32_t m)
{
    // Each array is pointer-aligned, so the typed tables never straddle their alignment.
    constexpr size_t ALIGN = alignof(void*);
    const auto round = [](size_t bytes) { return (bytes + ALIGN - 1) / ALIGN * ALIGN; };
    // The extra entry exists only with a band, so vertex_data[n] may be read only on a segment
    // laid out with a nonzero m.
    const size_t vertex_entries = n + (m != 0 ? 1u : 0u);
    size_t offset = 0;
    const auto take = [&](size_t bytes) {
        const size_t at = offset;
        offset += round(bytes);
        return block ? static_cast<uint8_t*>(block) + at : nullptr;
    };
    // The order of these calls is the layout of the block, because each one hands out the next
    // free offset.
    uint8_t* index_counts = take(n * sizeof(uint32_t));
    uint8_t* index_data = take(n * sizeof(uint16_t*));
    uint8_t* centres = take(n * sizeof(vec3_t));
    uint8_t* radii = take(n * sizeof(float));
    uint8_t* vertex_counts = take(n * sizeof(uint32_t));
    uint8_t* vertex_data = take(vertex_entries * sizeof(segment_vertex_t*));
    uint8_t* protos = take(n * sizeof(r_proto_t*));
    uint8_t* band = m != 0 ? take(size_t(m) * sizeof(segment_vertex_t)) : nullptr;
    if (!block || !segment) return offset;
    segment->proto_count = n;
    segment->index_counts = reinterpret_cast<uint32_t*>(index_counts);
    segment->index_data = reinterpret_cast<uint16_t**>(index_data);
    segment->sphere_centres = reinterpret_cast<vec3_t*>(centres);
    segment->sphere_radii = reinterpret_cast<float*>(radii);
    segment->vertex_counts = reinterpret_cast<uint32_t*>(vertex_counts);
    segment->vertex_data = reinterpret_cast<segment_vertex_t**>(vertex_data);
    segment->protos = reinterpret_cast<r_proto_t**>(protos);
    // The block arrives as raw memory. Drawing and release rely on null protos and zero counts for
    // slots the builder leaves unused.
    for (uint32_t i = 0; i < n; ++i) {
        segment->index_counts[i] = 0;
        segment->index_data[i] = nullptr;
        segment->sphere_centres[i] = vec3_t(0, 0, 0);
        segment->sphere_radii[i] = 0.0f;
        segment->vertex_counts[i] = 0;
        segment->vertex_data[i] = nullptr;
        segment->protos[i] = nullptr;
    }
    if (m != 0) segment->vertex_data[n] = reinterpret_cast<segment_vertex_t*>(band);
    return offset;
}

void segment_set_preview(segment_t* segment)
{
    // The new pointer is stored before the old segment is deleted, so its destructor never sees
    // itself as the preview. Setting the same segment again deletes nothing.
    segment_t* old = preview_segment;
    preview_segment = segment;
    if (old != segment) delete old;
}

segment_t* segment_get_preview()
{
    return preview_segment;
}

}  // namespace zelvo
