// The segment cache: static segment geometry merged into shared buffers by material.
//
// Drawing every slot proto by itself costs one render call per proto. A segment cache
// (`segment_cache_u`) merges the slots of many segments that share a material and a
// parameter packet set into one batch: one vertex buffer holding all their vertices, one
// 16-bit index buffer holding the triangles of those to be drawn, one render proto. The
// buffers refill themselves through their fill callbacks when the renderer next uses them
// after their device copies were dropped.
//
// The controller keeps two caches. The world cache takes the items whose segments a
// builder registered (add_pending), inserting one per frame and refreshing one changed
// batch per frame (update); its index buffers hold the triangles of visible segments. The
// refilled cache, for the reflection cube, is refilled every frame with the segments
// around a point (add_segment), aged (purge) so that segments that left drop out after
// three purges, and its index buffers hold the triangles whose bounding spheres are in
// view of the cube face being drawn (release_buffers before each face).
//
// Every entry keeps the vertex and index counts it added, and removal always subtracts
// them, so a batch's byte totals stay the sums over its live entries. A batch never holds
// more than 65,535 vertices: a slot that would take it past that is not cached.
//
// Unit class "segment_cache" with no attributes; made by the world controller, owned by it.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/vptrhash.h"
#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
namespace zelvo {
class c_item_t;
class r_buffer_t;
class r_proto_t;
}  // namespace zelvo

#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class segment_t;
struct segment_vertex_t;

// The most vertices one batch holds, so that 16-bit indices reach every one.
inline constexpr uint32_t SEGMENT_BATCH_MAX_VERTICES = 65535;

// A batch's key: the material item and the parameter packet set of its slots' protos.
struct segment_batch_key_t {
    const c_item_t* material = nullptr;
    const void* packet_set = nullptr;
};

// One batch of a cache; made and deleted by its cache.
struct segment_batch_t {
    segment_batch_key_t key;
    bool changed = false;  // entries came or went since the vertex buffer was last filled
    bool by_sphere = false;  // the index fill tests the slots' spheres, not the segments' flags
    r_proto_t* proto = nullptr;
    r_buffer_t* vertex_buffer = nullptr;  // one reference, the batch's
    r_buffer_t* index_buffer = nullptr;   // one reference, the batch's
    uint32_t vertex_bytes = 0;     // sum over the entries of vertex count x 36
    uint32_t index_bytes = 0;      // sum over the entries of index count x 2
    uint32_t vertices_filled = 0;  // vertices written by the last vertex fill
    uint32_t indices_filled = 0;   // indices written by the last index fill; 0: not drawn
    // Entry i: the item (counted), its slot, its age in purges (refilled cache only) and
    // the counts it added.
    array_dyn_t<kdop_item_u*> entry_items;
    array_dyn_t<uint32_t> entry_slots;
    array_dyn_t<uint32_t> entry_ages;
    array_dyn_t<uint32_t> entry_vertex_counts;
    array_dyn_t<uint32_t> entry_index_counts;

    // Writes the vertices of every entry whose item has a segment, one after the other,
    // at most capacity of them; answers the number written.
    uint32_t write_vertices(segment_vertex_t* out, uint32_t capacity) const;
    // Writes the drawn entries' triangles raised by their vertex base, at most capacity
    // indices; answers the number written. An entry is drawn when its segment is visible,
    // or with by_sphere when its slot's bounding sphere is in view.
    uint32_t write_indices(uint16_t* out, uint32_t capacity) const;
    // The entry of (item, slot), or -1.
    int32_t find_entry(const kdop_item_u* item, uint32_t slot) const;
};

class segment_cache_u : public unit_base_t {
    ZX_UNIT(segment_cache_u, unit_base_t);

    explicit segment_cache_u(unit_system_t* system);
    ~segment_cache_u() override;

    // A builder's registration of a freshly built segment; nothing when already pending.
    void add_pending(kdop_item_u* item);
    // Per frame: the first dirty batch's buffers drop their device copies, then the first
    // pending item's segment is inserted; at most one of each.
    void update();
    // The item's segment was shown or hidden: the index buffers of its batches that have
    // not changed are refilled at once. Nothing while pending or without a segment.
    void update_item(kdop_item_u* item);
    // The item's segment is about to go (world cache): a pending item leaves the pending
    // list; a cached one leaves its batches, and emptied batches are deleted.
    void remove_item(kdop_item_u* item);
    // The item's segment is about to go (refilled cache): its entries leave their batches
    // at once; the batches are marked changed for the next purge.
    void erase_item(kdop_item_u* item);
    // Refills the refilled cache with a segment: a known entry's age becomes 0, a new one
    // joins its batch (made when missing).
    void add_segment(segment_t* segment);
    // Ages the refilled cache: entries not added again for three purges go; changed
    // batches get new buffers, emptied ones are deleted.
    void purge();
    // Queues the proto of every batch whose last index fill wrote triangles, in list order;
    // a batch changed since its last fill is filled first.
    void draw();
    // Drops the device copy of every batch's index buffer (a new cube face to draw).
    void release_buffers();

    // The batches in creation order, the batch of a key (or null), and what waits.
    const array_dyn_t<segment_batch_t*>& get_batches() const { return batches_; }
    segment_batch_t* find_batch(const segment_batch_key_t& key) const;
    const array_dyn_t<kdop_item_u*>& get_pending() const { return pending_; }
    const array_dyn_t<segment_batch_t*>& get_dirty() const { return dirty_; }

    // The buffers' fill callbacks, as the renderer calls them: lock the buffer through its
    // device copy and write the batch into it.
    static void fill_vertex_buffer(r_buffer_t* buffer);
    static void fill_index_buffer(r_buffer_t* buffer);

    segment_cache_u(const segment_cache_u&) = delete;
    segment_cache_u& operator=(const segment_cache_u&) = delete;

private:
    void insert(kdop_item_u* item);
    segment_batch_t* find_or_create_batch(const segment_t* segment, uint32_t slot, bool by_sphere);
    void remove_batch(segment_batch_t* batch);
    void remove_entry(segment_batch_t* batch, uint32_t entry);
    void remove_dirty(segment_batch_t* batch);
    void release_all();

    vptrhash_t batches_by_key_;
    array_dyn_t<segment_batch_t*> batches_;  // owned
    array_dyn_t<kdop_item_u*> pending_;      // counted, oldest first
    array_dyn_t<segment_batch_t*> dirty_;    // oldest first
};

// The cache held in a controller's cache field, or null when the field holds another unit.
segment_cache_u* segment_cache_of(unit_base_t* unit);
// The key of a slot's proto.
segment_batch_key_t segment_batch_key(const r_proto_t* proto);

}  // namespace zelvo

#pragma GCC visibility pop
