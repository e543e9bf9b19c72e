/*
 * Merges segment slots that share a material and parameter packets into batches, each drawn with
 * one proto from one vertex and one index buffer. There are two ways in. Items queued as pending
 * are inserted one per update and shown by their segment's visible flag; segments added again and
 * again are kept by age, tested by bounding sphere, and get their buffers in purge, which has to
 * run between adding and drawing. Vertices of hidden slots stay in the buffer and only their
 * indices are left out, so a change of visibility needs just an index refill. Fill callbacks find
 * their batch through a module-wide map from buffers.
 */
#include "game/world/segments/segment_cache.h"

#include <cstring>

#include "game/engine_api.h"
#include "game/world/items/kdop_item.h"
#include "game/world/segments/segment.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_bank.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_buffer.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(segment_cache_u);

namespace {

// The host's buffer kinds: vertex data, 16-bit index data.
constexpr int BUFFER_VERTICES = 4;
constexpr int BUFFER_INDICES16 = 8;
constexpr uint32_t VERTEX_BYTES = sizeof(segment_vertex_t);
constexpr uint32_t INDEX_BYTES = sizeof(uint16_t);
// The scratch array of the index fills grows by this many bytes at a time.
constexpr size_t SCRATCH_STEP_BYTES = 16384;
// Entries not added again for more purges than this leave the refilled cache.
constexpr uint32_t MAX_AGE = 2;

// The batch a buffer belongs to, for the buffers' fill callbacks (a buffer names no owner).
vptrhash_t& buffer_owners()
{
    static vptrhash_t owners;
    return owners;
}

// The key is the value of the pointer, not the contents of the buffer.
void own_buffer(r_buffer_t* buffer, segment_batch_t* batch)
{
    if (buffer) buffer_owners().put(&buffer, sizeof buffer, batch);
}

segment_batch_t* owner_of(r_buffer_t* buffer)
{
    return static_cast<segment_batch_t*>(buffer_owners().find(&buffer, sizeof buffer));
}

// The argument is already the address of the pointer, so it gives the same key bytes as own_buffer
// used. The map entry goes before the release, so a late fill callback finds no batch and does
// nothing.
void drop_buffer(r_buffer_t** buffer)
{
    if (!*buffer) return;
    buffer_owners().remove_key(buffer, sizeof *buffer);
    (*buffer)->release();
    *buffer = nullptr;
}

void invalidate(r_buffer_t* buffer)
{
    if (buffer && buffer->driver) buffer->driver->invalidate();
}

// The module's scratch array of the index fills.
struct scratch_t {
    // Shared by every batch: the contents hold only until the next index fill.
    uint16_t* indices = nullptr;
    size_t bytes = 0;
} scratch;

// Makes room for twice the bytes asked for, so that small growth does not reallocate each time. A
// request for 10,000 wants 20,000 and grows an empty array to 32,768 bytes. Old contents are not
// kept, and a request for 0 still yields an array.
uint16_t* scratch_for(uint32_t index_bytes)
{
    const size_t wanted = size_t(index_bytes) * 2;
    if (scratch.bytes >= wanted && scratch.indices) return scratch.indices;
    size_t bytes = scratch.bytes;
    while (bytes < wanted || bytes == 0) bytes += SCRATCH_STEP_BYTES;
    delete[] scratch.indices;
    scratch.indices = new uint16_t[bytes / sizeof(uint16_t)];
    scratch.bytes = bytes;
    return scratch.indices;
}

void free_scratch()
{
    delete[] scratch.indices;
    scratch.indices = nullptr;
    scratch.bytes = 0;
}

// The batch proto's streams lie in the batch's device buffers: each fetch gives an offset.
constexpr uint32_t STRIDE = VERTEX_BYTES << 16;
// The formats are named objects because the fibre tables below hold their addresses. The 36-byte
// stride occupies the bits from 16 upwards.
const uint32_t position_format = r_packet_format(R_COMPONENT_FLOAT, 3, 0) | STRIDE;
const uint32_t normal_format = r_packet_format(R_COMPONENT_FLOAT, 3, 0) | STRIDE;
const uint32_t colour_format = r_packet_format(R_COMPONENT_UBYTE, 4, R_FORMAT_UBYTE) | STRIDE;
const uint32_t texcoord_format = r_packet_format(R_COMPONENT_FLOAT, 2, 0) | STRIDE;
const uint32_t index_format = r_packet_format(R_COMPONENT_USHORT, 1, 0);

// Stores the constant offset in the word the caller lends and returns that word's address, so no
// static storage is needed for each offset.
template <uintptr_t OFFSET>
const uintptr_t* fetch_offset(uintptr_t* scratch_word, const r_packet_t*)
{
    *scratch_word = OFFSET;
    return scratch_word;
}

// Reports the vertices actually written, not the capacity. It gives 0 once delete_batch has
// cleared the packet's data.
unsigned batch_vertex_count(const r_packet_t* packet)
{
    const auto* batch = static_cast<const segment_batch_t*>(packet->data);
    return batch ? batch->vertices_filled : 0;
}

unsigned batch_index_count(const r_packet_t* packet)
{
    const auto* batch = static_cast<const segment_batch_t*>(packet->data);
    return batch ? batch->indices_filled : 0;
}

const r_vertex_fibre_table_t batch_vertex_fibres = [] {
    r_vertex_fibre_table_t table{};
    table.fibres[0] = {&position_format, &fetch_offset<offsetof(segment_vertex_t, position)>};
    table.fibres[2] = {&normal_format, &fetch_offset<offsetof(segment_vertex_t, normal)>};
    table.fibres[3] = {&colour_format, &fetch_offset<offsetof(segment_vertex_t, colour)>};
    // Both texture coordinate entries read the same u, v pair, since a vertex carries only one.
    table.fibres[8] = {&texcoord_format, &fetch_offset<offsetof(segment_vertex_t, u)>};
    table.fibres[9] = {&texcoord_format, &fetch_offset<offsetof(segment_vertex_t, u)>};
    table.count = &batch_vertex_count;
    return table;
}();

const r_index_fibre_table_t batch_index_fibres = {{{&index_format, &fetch_offset<0>}}, &batch_index_count};

// Takes a reference that drop_buffer gives back, and registers the owner so that the refill
// callback can find the batch. On failure it logs and returns null, which callers must expect.
r_buffer_t* new_buffer(int kind, uint32_t bytes, r_buffer_t::refill_fn fill, segment_batch_t* batch)
{
    r_buffer_t* buffer = engine_api_table.gfx_alloc_buffer ? engine_api_table.gfx_alloc_buffer(kind, int(bytes)) : nullptr;
    if (!buffer) {
        error("[segment_cache] No buffer of %u bytes for a batch.", bytes);
        return nullptr;
    }
    buffer->add_ref();
    buffer->refill = fill;
    own_buffer(buffer, batch);
    return buffer;
}

// Replaces the batch's vertex buffer (when vertices is set) and its index buffer with new
// ones of the batch's sizes, and points the proto's packets at them.
void renew_buffers(segment_batch_t* batch, bool vertices)
{
    // A buffer's size is fixed when it is allocated, so any change in the batch's byte counts
    // needs new ones.
    if (vertices) {
        drop_buffer(&batch->vertex_buffer);
        batch->vertex_buffer = new_buffer(BUFFER_VERTICES, batch->vertex_bytes, &segment_cache_u::fill_vertex_buffer,
                                          batch);
        if (batch->vertex_buffer && batch->proto && batch->proto->vpacket[0])
            batch->proto->vpacket[0]->set_buffer(batch->vertex_buffer);
    }
    drop_buffer(&batch->index_buffer);
    batch->index_buffer = new_buffer(BUFFER_INDICES16, batch->index_bytes, &segment_cache_u::fill_index_buffer, batch);
    if (batch->index_buffer && batch->proto && batch->proto->ipacket)
        batch->proto->ipacket->set_buffer(batch->index_buffer);
}

// Releases what the batch owns but does not touch the cache's lists. Callers must take the batch
// out of them or clear them, as nothing may look it up afterwards.
void delete_batch(segment_batch_t* batch)
{
    for (kdop_item_u* item : batch->entry_items) unit_base_t::release_link(item);
    batch->entry_items.clear();
    drop_buffer(&batch->vertex_buffer);
    drop_buffer(&batch->index_buffer);
    if (r_proto_t* proto = batch->proto) {
        // A proto still queued draws nothing once the batch is gone.
        if (proto->vpacket[0]) proto->vpacket[0]->data = nullptr;
        if (proto->ipacket) proto->ipacket->data = nullptr;
        proto->release();
    }
    delete batch;
}

bool contains(const array_dyn_t<segment_batch_t*>& list, const segment_batch_t* batch)
{
    for (const segment_batch_t* listed : list)
        if (listed == batch) return true;
    return false;
}

// Removes the first match only and tells whether there was one.
bool remove_from(array_dyn_t<segment_batch_t*>* list, const segment_batch_t* batch)
{
    for (unsigned i = 0; i < list->count; ++i) {
        if (list->data[i] != batch) continue;
        list->remove(i);
        return true;
    }
    return false;
}

}  // namespace

// Slots share a batch only when they point at the same material and the same parameter packets;
// equal contents at different addresses do not match.
segment_batch_key_t segment_batch_key(const r_proto_t* proto)
{
    segment_batch_key_t key;
    key.material = proto ? proto->material : nullptr;
    key.packet_set = proto ? proto->parameter_packets : nullptr;
    return key;
}

// Compares the exact descriptor before casting, so null or a unit of another type gives null.
segment_cache_u* segment_cache_of(unit_base_t* unit)
{
    return unit && unit->get_descriptor() == &segment_cache_u::unit_descriptor ? static_cast<segment_cache_u*>(unit)
                                                                               : nullptr;
}

// One item can have several slots in the same batch, so both the item and the slot must match.
int32_t segment_batch_t::find_entry(const kdop_item_u* item, uint32_t slot) const
{
    for (unsigned i = 0; i < entry_items.count; ++i)
        if (entry_items.data[i] == item && entry_slots.data[i] == slot) return int32_t(i);
    return -1;
}

// Copies the slots in entry order and skips items that are dead or have lost the slot. Clamping
// each count keeps capacity - written from wrapping below zero.
uint32_t segment_batch_t::write_vertices(segment_vertex_t* out, uint32_t capacity) const
{
    uint32_t written = 0;
    for (unsigned i = 0; i < entry_items.count; ++i) {
        kdop_item_u* item = entry_items.data[i];
        const segment_t* segment = item && item->is_alive() ? item->get_segment() : nullptr;
        const uint32_t slot = entry_slots.data[i];
        if (!segment || slot >= segment->proto_count || !segment->vertex_data) continue;
        uint32_t count = segment->vertex_counts[slot];
        if (count > capacity - written) count = capacity - written;
        if (count != 0) std::memcpy(out + written, segment->vertex_data[slot], size_t(count) * VERTEX_BYTES);
        written += count;
    }
    return written;
}

// Walks the entries in the same order as write_vertices and with the same skips, because each
// slot's indices are shifted by the vertices before it. The 16-bit results depend on the vertex
// limit that insert and add_segment enforce.
uint32_t segment_batch_t::write_indices(uint16_t* out, uint32_t capacity) const
{
    uint32_t written = 0;
    uint32_t base = 0;
    for (unsigned i = 0; i < entry_items.count; ++i) {
        kdop_item_u* item = entry_items.data[i];
        const segment_t* segment = item && item->is_alive() ? item->get_segment() : nullptr;
        const uint32_t slot = entry_slots.data[i];
        if (!segment || slot >= segment->proto_count || !segment->vertex_data) continue;
        const uint32_t vertices = segment->vertex_counts[slot];
        if (vertices == 0) continue;
        // Batches made by add_segment test the sphere against the current view at fill time; those
        // made by insert follow the segment's flag.
        const bool drawn = by_sphere ? gfx_sphere_visible(segment->sphere_centres[slot], segment->sphere_radii[slot])
                                     : segment->is_visible();
        if (drawn) {
            const uint16_t* indices = segment->index_data[slot];
            uint32_t count = segment->index_counts[slot];
            if (count > capacity - written) count = capacity - written;
            for (uint32_t k = 0; k < count; ++k) out[written + k] = static_cast<uint16_t>(indices[k] + base);
            written += count;
        }
        // Advances for hidden slots too, as their vertices are in the buffer. After a hidden slot
        // of 100 vertices, index 3 of the next slot becomes 103.
        base += vertices;
    }
    return written;
}

segment_cache_u::segment_cache_u(unit_system_t* system) : unit_base_t(system) {}

segment_cache_u::~segment_cache_u()
{
    release_all();
}

void segment_cache_u::destroy()
{
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

// Runs from both destroy and the destructor; the second run finds empty lists. The scratch array
// is shared, and the next index fill simply allocates it again.
void segment_cache_u::release_all()
{
    for (segment_batch_t* batch : batches_) {
        // The key lies inside the batch, so it has to be removed from the map before the batch is
        // deleted.
        batches_by_key_.remove_key(&batch->key, sizeof batch->key);
        delete_batch(batch);
    }
    batches_.clear();
    for (kdop_item_u* item : pending_) unit_base_t::release_link(item);
    pending_.clear();
    dirty_.clear();
    free_scratch();
}

segment_batch_t* segment_cache_u::find_batch(const segment_batch_key_t& key) const
{
    return static_cast<segment_batch_t*>(batches_by_key_.find(&key, sizeof key));
}

// An item waits in the queue at most once, and the reference taken here keeps it valid until
// update or remove_item gives it back.
void segment_cache_u::add_pending(kdop_item_u* item)
{
    if (!item) return;
    for (kdop_item_u* pending : pending_)
        if (pending == item) return;
    item->add_ref();
    pending_.append(item);
}

// Does at most one dirty batch and one pending item per call, oldest first, which spreads the
// work: three pending items need three calls.
void segment_cache_u::update()
{
    if (dirty_.count != 0) {
        segment_batch_t* batch = dirty_.data[0];
        invalidate(batch->vertex_buffer);
        invalidate(batch->index_buffer);
        dirty_.remove(0);
    }
    if (pending_.count != 0) {
        kdop_item_u* item = pending_.data[0];
        pending_.remove(0);
        if (item->is_alive()) insert(item);
        // Released only after insert, which still uses the item and takes its own reference for
        // each entry.
        unit_base_t::release_link(item);
    }
}

segment_batch_t* segment_cache_u::find_or_create_batch(const segment_t* segment, uint32_t slot, bool by_sphere)
{
    r_proto_t* slot_proto = segment->protos[slot];
    const segment_batch_key_t key = segment_batch_key(slot_proto);
    // The visibility mode counts only for a new batch; an existing one keeps the mode it was
    // created with.
    if (segment_batch_t* batch = find_batch(key)) return batch;
    r_proto_t* proto = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && engine_api_table.gfx_alloc_packet ? engine_api_table.gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
    // The allocations are chained, so a null here covers the failure of any of the three, and
    // whatever was obtained is given back.
    if (!indices) {
        error("[segment_cache] No render proto or packet for a batch.");
        if (vertices) vertices->release();
        if (proto) proto->release();
        return nullptr;
    }
    auto* batch = new segment_batch_t();
    batch->key = key;
    batch->by_sphere = by_sphere;
    batch->proto = proto;
    vertices->vertex_fibres = &batch_vertex_fibres;
    indices->index_fibres = &batch_index_fibres;
    // Both packets carry the batch itself, which the count callbacks read back. delete_batch must
    // clear these pointers.
    vertices->data = indices->data = batch;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    vertices->release();
    indices->release();
    proto->set_material(slot_proto->material);
    proto->parameter_packets = slot_proto->parameter_packets;
    batches_.append(batch);
    batches_by_key_.put(&batch->key, sizeof batch->key, batch);
    return batch;
}

// The size check finishes before anything is changed, so an item that does not fit is refused
// whole. It then lacks the cached flag and goes on drawing its own slots.
void segment_cache_u::insert(kdop_item_u* item)
{
    segment_t* segment = item->get_segment();
    if (!segment || !segment->protos) return;
    // Every slot must fit its batch, counting the slots of this segment that share one.
    for (uint32_t slot = 0; slot < segment->proto_count; ++slot) {
        if (!segment->has_drawn_slot(slot)) continue;
        const segment_batch_key_t key = segment_batch_key(segment->protos[slot]);
        const segment_batch_t* batch = find_batch(key);
        uint64_t vertices = batch ? batch->vertex_bytes / VERTEX_BYTES : 0;
        // Sums this segment's slots with the same key up to and including this one. With 1000
        // vertices in the batch and two such slots of 300 and 200, the checks see 1300 and then
        // 1500.
        for (uint32_t other = 0; other <= slot; ++other) {
            if (!segment->has_drawn_slot(other)) continue;
            const segment_batch_key_t other_key = segment_batch_key(segment->protos[other]);
            if (other_key.material == key.material && other_key.packet_set == key.packet_set)
                vertices += segment->vertex_counts[other];
        }
        if (vertices > SEGMENT_BATCH_MAX_VERTICES) return;
    }
    for (uint32_t slot = 0; slot < segment->proto_count; ++slot) {
        if (!segment->has_drawn_slot(slot)) continue;
        segment_batch_t* batch = find_or_create_batch(segment, slot, false);
        if (!batch) continue;
        item->add_ref();
        batch->entry_items.append(item);
        // No age is recorded for these entries, so purge never removes them for being old.
        batch->entry_slots.append(slot);
        batch->entry_vertex_counts.append(segment->vertex_counts[slot]);
        batch->entry_index_counts.append(segment->index_counts[slot]);
        batch->vertex_bytes += segment->vertex_counts[slot] * VERTEX_BYTES;
        batch->index_bytes += segment->index_counts[slot] * INDEX_BYTES;
        batch->changed = true;
        renew_buffers(batch, true);
        invalidate(batch->vertex_buffer);
        invalidate(batch->index_buffer);
        // The batch has fresh buffers that were just invalidated, so a refresh still waiting from
        // an earlier removal is no longer needed.
        remove_dirty(batch);
    }
    // From here on segment_t::draw leaves the slots to the batches unless it is forced.
    segment->flags |= SEGMENT_CACHED;
}

// Rewrites only indices, as visibility does not alter the vertices. Pending items have no entries
// yet, and a changed batch is skipped because draw rewrites both of its buffers.
void segment_cache_u::update_item(kdop_item_u* item)
{
    if (!item) return;
    for (kdop_item_u* pending : pending_)
        if (pending == item) return;
    const segment_t* segment = item->get_segment();
    if (!segment) return;
    for (uint32_t slot = 0; slot < segment->proto_count; ++slot) {
        if (!segment->has_drawn_slot(slot)) continue;
        segment_batch_t* batch = find_batch(segment_batch_key(segment->protos[slot]));
        if (batch && !batch->changed && batch->index_buffer) fill_index_buffer(batch->index_buffer);
    }
}

void segment_cache_u::remove_dirty(segment_batch_t* batch)
{
    remove_from(&dirty_, batch);
}

// The entry arrays run in parallel, so the same position must leave each of them. The bytes
// subtracted are those recorded on entry, which stay right even if the segment's counts have
// changed since. Later entries move down by one.
void segment_cache_u::remove_entry(segment_batch_t* batch, uint32_t entry)
{
    batch->vertex_bytes -= batch->entry_vertex_counts.data[entry] * VERTEX_BYTES;
    batch->index_bytes -= batch->entry_index_counts.data[entry] * INDEX_BYTES;
    unit_base_t::release_link(batch->entry_items.data[entry]);
    batch->entry_items.remove(entry);
    batch->entry_slots.remove(entry);
    // Entries made by insert have no age, so this array may be shorter than the others.
    if (entry < batch->entry_ages.count) batch->entry_ages.remove(entry);
    batch->entry_vertex_counts.remove(entry);
    batch->entry_index_counts.remove(entry);
    batch->changed = true;
}

// Every list must let go of the batch before it is deleted, since the dirty list and the key map
// hold bare pointers.
void segment_cache_u::remove_batch(segment_batch_t* batch)
{
    remove_dirty(batch);
    batches_by_key_.remove_key(&batch->key, sizeof batch->key);
    if (!remove_from(&batches_, batch)) error("Cache item iterator not found !");
    delete_batch(batch);
}

// Batches are found through the segment's current protos, so this has to run before the segment
// frees its geometry.
void segment_cache_u::remove_item(kdop_item_u* item)
{
    if (!item) return;
    for (unsigned i = 0; i < pending_.count; ++i) {
        if (pending_.data[i] != item) continue;
        pending_.remove(i);
        unit_base_t::release_link(item);
        // A pending item has not been inserted yet, so leaving the queue is all there is to do.
        return;
    }
    segment_t* segment = item->get_segment();
    if (!segment || !segment->is_cached()) return;
    for (uint32_t slot = 0; slot < segment->proto_count; ++slot) {
        if (!segment->has_drawn_slot(slot)) continue;
        segment_batch_t* batch = find_batch(segment_batch_key(segment->protos[slot]));
        if (!batch) continue;
        const int32_t entry = batch->find_entry(item, slot);
        if (entry >= 0) remove_entry(batch, uint32_t(entry));
        batch->changed = true;
        if (batch->entry_items.count == 0) {
            remove_batch(batch);
        } else if (!contains(dirty_, batch)) {
            dirty_.append(batch);
        }
    }
    segment->flags &= ~SEGMENT_CACHED;
}

// Only takes the entries out and marks their batches as changed. Emptied or shrunk batches are
// left for purge, which deletes them or gives them buffers of the new size.
void segment_cache_u::erase_item(kdop_item_u* item)
{
    segment_t* segment = item ? item->get_segment() : nullptr;
    if (!segment || !segment->protos) return;
    for (uint32_t slot = 0; slot < segment->proto_count; ++slot) {
        if (!segment->protos[slot]) continue;
        segment_batch_t* batch = find_batch(segment_batch_key(segment->protos[slot]));
        if (!batch) continue;
        // Each removal shifts the later entries, so the search starts afresh until none is left.
        for (int32_t entry = batch->find_entry(item, slot); entry >= 0; entry = batch->find_entry(item, slot))
            remove_entry(batch, uint32_t(entry));
    }
}

// Called repeatedly for segments still in use: a known entry merely has its age set back to 0. New
// entries enlarge the batch's byte counts but not its buffers, which purge renews.
void segment_cache_u::add_segment(segment_t* segment)
{
    kdop_item_u* item = segment ? segment->item.get() : nullptr;
    if (!item || segment->proto_count == 0 || !segment->protos) return;
    for (uint32_t slot = 0; slot < segment->proto_count; ++slot) {
        if (!segment->has_drawn_slot(slot)) continue;
        segment_batch_t* batch = find_batch(segment_batch_key(segment->protos[slot]));
        if (batch) {
            const int32_t entry = batch->find_entry(item, slot);
            if (entry >= 0) {
                batch->entry_ages.data[entry] = 0;
                continue;
            }
        }
        const uint64_t vertices = uint64_t(batch ? batch->vertex_bytes / VERTEX_BYTES : 0) + segment->vertex_counts[slot];
        // Only this slot is left out; the segment's other slots may still fit their batches.
        if (vertices > SEGMENT_BATCH_MAX_VERTICES) continue;
        if (!batch) batch = find_or_create_batch(segment, slot, true);
        if (!batch) continue;
        item->add_ref();
        batch->entry_items.append(item);
        batch->entry_slots.append(slot);
        batch->entry_ages.append(0u);
        batch->entry_vertex_counts.append(segment->vertex_counts[slot]);
        batch->entry_index_counts.append(segment->index_counts[slot]);
        batch->vertex_bytes += segment->vertex_counts[slot] * VERTEX_BYTES;
        batch->index_bytes += segment->index_counts[slot] * INDEX_BYTES;
        batch->changed = true;
    }
}

// An entry that is not added again reaches ages 1, 2 and 3 in three purges and is removed in the
// third. Batches whose entries changed then get new buffers, or are deleted when no bytes remain.
void segment_cache_u::purge()
{
    for (unsigned b = 0; b < batches_.count;) {
        segment_batch_t* batch = batches_.data[b];
        for (uint32_t& age : batch->entry_ages) ++age;
        // Runs from the back so that a removal does not shift entries still to be visited.
        for (unsigned entry = batch->entry_items.count; entry-- > 0;) {
            if (entry >= batch->entry_ages.count || batch->entry_ages.data[entry] <= MAX_AGE) continue;
            kdop_item_u* item = batch->entry_items.data[entry];
            if (!item || !item->is_alive() || !item->get_segment()) error("Removing deleted segment");
            remove_entry(batch, entry);
        }
        if (!batch->changed) {
            ++b;
            continue;
        }
        if (batch->vertex_bytes != 0 && batch->index_bytes != 0) {
            renew_buffers(batch, true);
            invalidate(batch->vertex_buffer);
            ++b;
            continue;
        }
        // b is not advanced, because the next batch has moved into this position.
        batches_.remove(b);
        remove_dirty(batch);
        batches_by_key_.remove_key(&batch->key, sizeof batch->key);
        delete_batch(batch);
    }
}

void segment_cache_u::draw()
{
    for (segment_batch_t* batch : batches_) {
        // A driver refills a buffer only when it draws from it, and a batch whose indices
        // were never written is not drawn: a changed batch is written here first.
        if (batch->changed && batch->vertex_buffer && batch->index_buffer) {
            fill_vertex_buffer(batch->vertex_buffer);
            fill_index_buffer(batch->index_buffer);
        }
        // A batch with every slot hidden has no indices and is not queued.
        if (batch->indices_filled != 0) gfx_queue_proto(batch->proto);
    }
}

// Leaves the vertex buffers alone: what is in view affects only the indices.
void segment_cache_u::release_buffers()
{
    for (segment_batch_t* batch : batches_) invalidate(batch->index_buffer);
}

// Reached as the buffer's refill callback and directly from draw. A buffer that has already been
// dropped has no owner and is left as it is.
void segment_cache_u::fill_vertex_buffer(r_buffer_t* buffer)
{
    segment_batch_t* batch = owner_of(buffer);
    if (!batch) return;
    const uint32_t capacity = batch->vertex_bytes / VERTEX_BYTES;
    void* memory = buffer->driver ? buffer->driver->lock(0, batch->vertex_bytes) : nullptr;
    if (memory) {
        batch->vertices_filled = batch->write_vertices(static_cast<segment_vertex_t*>(memory), capacity);
        buffer->driver->unlock();
    }
    batch->changed = false;
}

void segment_cache_u::fill_index_buffer(r_buffer_t* buffer)
{
    segment_batch_t* batch = owner_of(buffer);
    if (!batch) return;
    const uint32_t capacity = batch->index_bytes / INDEX_BYTES;
    uint16_t* indices = scratch_for(batch->index_bytes);
    // How many indices are visible is known only after writing them, so they are gathered in the
    // scratch array first. If 1200 of 3000 indices are visible, just 2400 bytes are locked and
    // copied.
    batch->indices_filled = batch->write_indices(indices, capacity);
    void* memory = buffer->driver ? buffer->driver->lock(0, batch->indices_filled * INDEX_BYTES) : nullptr;
    if (!memory) return;
    std::memcpy(memory, indices, size_t(batch->indices_filled) * INDEX_BYTES);
    buffer->driver->unlock();
}

}  // namespace zelvo
