// Segments: the render geometry one world item builds for itself.
//
// A segment (`segment_t`) holds a number of proto slots its builder chooses, each with a
// render proto, its 36-byte vertices and 16-bit triangle indices, all in one memory block
// from the host's mem_sys_alloc, a bounding sphere per slot, an extra proto drawn whole, the
// collision shapes made from the geometry, the item's vegetation and a shade map taken from
// the nearest city. Pooled segments live in one module-wide least-recently-used list: the
// head is the segment used last, the tail the one the controller recycles when its pool is
// full. A segment loses its collision shapes 1.5 s after its last touch.
//
// The module also keeps one preview segment outside the list, which items rebuild for the
// editor's previews; a new one replaces and destroys the previous one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/management/vegetation_batches.h"
#include "game/render/packets/unit_ref.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
namespace zelvo {
class c_item_lock_t;
class r_proto_t;
}  // namespace zelvo

#pragma GCC visibility push(hidden)

namespace zelvo {

class city_item_u;
class kdop_item_u;
class kdop_tree_t;
class physics_shape_t;
struct segment_lru_node_t;

// One vertex of every segment builder and of the segment cache.
struct segment_vertex_t {
    vec3_t position;
    vec3_t normal;    // unit length
    uint32_t colour;  // 0xAABBGGRR; on terrain the blend weight
    float u, v;
};
static_assert(sizeof(segment_vertex_t) == 36, "the segment streams read 36-byte vertices");

// segment_t::flags.
enum segment_flag_t : uint32_t {
    SEGMENT_VISIBLE = 0x1,    // shown: drawn by the visibility pass
    SEGMENT_BUILT = 0x2,      // the collision shapes exist
    SEGMENT_CACHED = 0x4,     // the protos are drawn by the segment cache
    SEGMENT_NO_DECALS = 0x8,  // projected decals skip the protos
};

// segment_t::kind.
enum segment_kind_t : uint32_t {
    SEGMENT_ROAD = 0,     // road surface
    SEGMENT_TERRAIN = 1,  // road terrain strip (a road with its terrain flag)
    SEGMENT_BUILDINGS = 2,
    SEGMENT_PREFAB = 3,
    SEGMENT_MODEL = 4,
};

// The slots of road and terrain segments: on a road surface slots 0 to 3 are always ground
// and 5 to 8 unless their effect says otherwise (SEGMENT_EFFECT_NOT_GROUND); terrain strips
// and stamps begin at slot 12.
inline constexpr uint32_t SEGMENT_ROAD_GROUND_SLOTS = 4;
inline constexpr uint32_t SEGMENT_ROAD_CHECKED_FIRST = 5, SEGMENT_ROAD_CHECKED_LAST = 8;
inline constexpr uint32_t SEGMENT_TERRAIN_FIRST_SLOT = 12;

// The time after its last touch at which a segment loses its collision shapes.
inline constexpr uint64_t SEGMENT_EXPIRY_US = 1500000;
// The shade map: 512 x 512 bytes, rows of 512; factors never fall below the floor.
inline constexpr uint32_t SEGMENT_SHADE_MAP_SIZE = 512;
inline constexpr float SEGMENT_SHADE_FLOOR = 0.05f;

// Created by the controller's pool (or by a builder for a stand-alone build), built by its
// item's builder, deleted by the pool. The per-slot arrays point into block.
class segment_t {
public:
    // Every field zeroed; linked: appended to the list and moved to its head.
    explicit segment_t(bool link);
    // Frees the geometry, destroys the shapes, tells an alive item on_segment_released,
    // unlinks the list node and drops the city and item references.
    ~segment_t();

    // Tells the controller (its segment-removed notification), releases the shade map,
    // withdraws visible vegetation, releases every proto and the extra proto and frees the
    // block. Builders call it before they rebuild the segment.
    void free_geometry();
    // last_use = time (core timer, microseconds), then to the head of the list.
    void touch(uint64_t time);
    // To the head of the list; last_use stays.
    void move_to_head();
    // Only with the built flag: after last_use + 1.5 s the shapes go and the built flag is
    // cleared; otherwise the segment moves to the head.
    void expire(uint64_t now);
    // Shows or hides: registers or withdraws the vegetation with the controller and, when
    // cached, has the world cache refill the item's batches. Nothing for the current value.
    void set_visible(bool on);
    // Queues the extra proto; unless cached and not forced, every slot proto whose sphere
    // is in view ("Empty segment ! (edge %d)" without protos: nothing more); then the
    // item's draw_extras.
    void draw(bool force);
    // The editor's view of the boundary band, which road and prefab builders draw over
    // their own band layouts: false without an item, and false with "Empty segment ! (edge
    // %d)" without protos; true when the walls may be drawn.
    bool can_draw_debug(const kdop_item_u* owner) const;
    // One wall of the band (vertex_data[proto_count]) as debug lines: a strip of two points
    // a row (lower, upper), steps steps from band vertex base; for each step k with
    // a = base + 2k the lines (a, a+1), (a+1, a+2), (a+2, a), (a+2, a+1), (a+1, a+3),
    // (a+3, a+2). The caller keeps base + 2 steps + 1 within the band.
    void draw_band_wall(uint32_t base, uint32_t steps, uint32_t colour) const;
    // Releases the shade map, then takes the map of the nearest active city (by squared
    // distance to the item's node 0; an earlier city wins a tie) when it has one.
    void assign_shade_map();
    // The shade map's light factor at a world point, in [0.05, 1]; 1 without a map or
    // outside it.
    float get_shade_factor(const vec3_t& point) const;
    // The item's bounds from the vertices of every proto slot, widened by 0.5; without
    // vertices node 0 +- 50, "Empty edge : %zu" and false.
    bool update_item_bounds(kdop_item_u* target) const;
    // Adds the segment's ground triangles to a mesh set (see the source for the slots of
    // each kind).
    void add_to_kdop_tree(kdop_tree_t* tree) const;
    // A buildings segment's materials in their day look (day) or their night look: an
    // effect flagged SEGMENT_EFFECT_BUILDING_NIGHT gives way to the world data's day
    // building effect, one flagged SEGMENT_EFFECT_BUILDING_DAY to its night effect; other
    // effects stay. The change is made on the shared materials, so every row drawn with
    // them follows. Nothing for a segment of another kind (buildings/building_light.cpp).
    void set_building_light(bool day);
    // Destroys the collision shapes.
    void destroy_shapes();
    // The proto slots that have a proto and indices.
    bool has_drawn_slot(uint32_t slot) const;

    bool is_visible() const { return (flags & SEGMENT_VISIBLE) != 0; }
    bool is_built() const { return (flags & SEGMENT_BUILT) != 0; }
    bool is_cached() const { return (flags & SEGMENT_CACHED) != 0; }

    uint64_t last_use = 0;  // core timer reading, microseconds, of the last touch
    uint32_t flags = 0;     // segment_flag_t
    uint32_t kind = SEGMENT_ROAD;
    unit_ref_t<kdop_item_u> item;  // the owner; null for a stand-alone build
    vec3_t centre = vec3_t(0, 0, 0);  // the builder's reference point; distances are measured to it
    vec3_t* sphere_centres = nullptr;
    float* sphere_radii = nullptr;
    uint32_t proto_count = 0;
    r_proto_t** protos = nullptr;  // one a slot; null for an empty slot; counted
    r_proto_t* extra_proto = nullptr;  // drawn whole whenever the segment is; counted
    uint32_t* vertex_counts = nullptr;
    // One vertex array a slot; with a boundary band one more entry, at proto_count.
    segment_vertex_t** vertex_data = nullptr;
    uint32_t* index_counts = nullptr;
    uint16_t** index_data = nullptr;
    float shade_origin_x = 0.0f, shade_scale_x = 0.0f, shade_origin_z = 0.0f, shade_scale_z = 0.0f;
    const uint8_t* shade_map = nullptr;  // 512 x 512 bytes of the city's shadow map
    c_item_lock_t* shade_lock = nullptr;  // owned: keeps shade_map resident
    unit_ref_t<city_item_u> city;
    segment_lru_node_t* lru_node = nullptr;  // null outside the list
    array_dyn_t<physics_shape_t*> shapes;    // owned
    void* block = nullptr;                   // mem_sys_alloc: the per-slot arrays and geometry
    array_dyn_t<vegetation_instance_t> vegetation;

    segment_t(const segment_t&) = delete;
    segment_t& operator=(const segment_t&) = delete;

private:
    void release_shade_map();
    bool report_if_empty(const kdop_item_u* owner) const;
};

// The effect flag (the effect's queue-1 bit) that marks slot geometry which is no ground:
// kept out of the mesh sets and given no projected decals.
inline constexpr uint32_t SEGMENT_EFFECT_NOT_GROUND = 0x10;
// Whether the proto's material is resident and its effect has SEGMENT_EFFECT_NOT_GROUND;
// false for a null proto or one without a readable material.
bool segment_proto_is_not_ground(const r_proto_t* proto);
// The effect flags of the buildings' day and night effects.
inline constexpr uint32_t SEGMENT_EFFECT_BUILDING_DAY = 1u << 28;
inline constexpr uint32_t SEGMENT_EFFECT_BUILDING_NIGHT = 1u << 29;

// The least recently used segment of the list, or null when it is empty; and the number
// of linked segments.
segment_t* segment_lru_tail();
uint32_t segment_lru_count();

// Points the segment's per-slot arrays into block for n slots, in this order: index counts
// (zeroed), index data, sphere centres, sphere radii, vertex counts (zeroed), vertex data
// (n entries, one more when m is not 0), protos (zeroed) and, when m is not 0, room for m
// vertices whose address is the extra vertex data entry. Answers the bytes used; with a
// null block only counts them.
size_t segment_layout_block(segment_t* segment, void* block, uint32_t n, uint32_t m);

// The module's preview segment: replaces (and deletes) the one held; null deletes it.
void segment_set_preview(segment_t* segment);
segment_t* segment_get_preview();

}  // namespace zelvo

#pragma GCC visibility pop
