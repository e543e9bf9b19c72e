/*
 * Turns recorded pml buffers into triangles and queues protos that draw them. precache notes a
 * buffer and counts its entries and visible items; build sizes one work memory from those counts,
 * fill writes entries and vertices into it, and make_protos cuts each entry into batches in the
 * own queue. copy then puts protos for the same packets into another queue. Packets hold an entry
 * index and a first vertex instead of addresses, and the fibre functions look these up when the
 * vertices are fetched, so the work memory may move between builds.
 */
#include "zxshared/pml/pml_bin_buffer.h"

#include <cstddef>

#include "zxcore/log/message.h"
#include "zxshared/font/font_batch.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_unit.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/pml/pml_rect.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/c_item_ptr.h"

namespace zelvo {

namespace {

// Two triangles of three vertices each for one item's rectangle.
constexpr unsigned ITEM_VERTICES = 6;

const pml_bin_batch_t* batch_of(const r_packet_t* packet)
{
    return static_cast<const pml_bin_batch_t*>(packet->user_pointer);
}

const pml_bin_entry_t* entry_of(const r_packet_t* packet)
{
    const auto* bin = static_cast<const pml_bin_buffer_t*>(packet->data);
    const pml_bin_batch_t* batch = batch_of(packet);
    // Goes through get_entry, so an index past the current entry count gives null instead of an
    // old entry.
    return bin && batch ? bin->get_entry(batch->entry) : nullptr;
}

// The address of the batch's first vertex in one of the entry's arrays; 0 for a packet its
// bin buffer let go.
template <typename T, unsigned COMPONENTS, T* pml_bin_entry_t::*ARRAY>
const uintptr_t* fetch(uintptr_t* scratch, const r_packet_t* packet)
{
    // For a batch whose first vertex is 600, the positions start 2 * 600 = 1200 floats into the
    // entry's array and the colours 600 words into theirs.
    const pml_bin_entry_t* entry = entry_of(packet);
    *scratch = entry ? reinterpret_cast<uintptr_t>(entry->*ARRAY + COMPONENTS * batch_of(packet)->first) : 0;
    return scratch;
}

unsigned count(const r_packet_t* packet)
{
    const pml_bin_batch_t* batch = batch_of(packet);
    // A packet whose batch record is gone reports no vertices.
    return batch ? batch->count : 0;
}

// Fibre 0 the positions, 3 the colours, 8 the texture coordinates.
const r_vertex_fibre_table_t bin_fibres = [] {
    r_vertex_fibre_table_t table{};
    table.fibres[0] = {&packet_float2, &fetch<float, 2, &pml_bin_entry_t::positions>};
    table.fibres[3] = {&packet_ubyte4, &fetch<uint32_t, 1, &pml_bin_entry_t::colours>};
    table.fibres[8] = {&packet_float2, &fetch<float, 2, &pml_bin_entry_t::texcoords>};
    table.count = &count;
    return table;
}();

// The material of an item's entry: an image's resource, a glyph's font material of its kind.
c_item_t* material_of(const pml_item_t* item, c_item_t* resource)
{
    if (!resource) return nullptr;
    if (item->kind == PML_ITEM_IMAGE) return resource;
    // The font data is read only under the lock, and the path after a successful lock always
    // reaches the unlock. The material comes back without a reference of its own; fill adds one.
    if (resource->kind != C_ITEM_KIND_FONT || !c_item_lock(resource)) return nullptr;
    font_data_t* font = font_data_of(resource);
    c_item_t* material = font ? font_get_material(font, item->kind) : nullptr;
    c_item_unlock(resource);
    return material;
}

// The bytes of the work memories of every bin buffer.
long total_work_bytes = 0;

}  // namespace

long pml_bin_buffer_t::get_total_bytes()
{
    return total_work_bytes;
}

pml_bin_buffer_t::pml_bin_buffer_t()
{
    // Only the part in front of the entries, enough to hold the entry count. If even that fails
    // work_ stays null, which the other methods check for.
    reserve(offsetof(work_t, entries));
    if (work_) work_->entry_count = 0;
    queue_ = gfx_queue_alloc();
}

pml_bin_buffer_t::~pml_bin_buffer_t()
{
    // Queues filled by copy may still hold these packets, so each is cut off from this object
    // before its reference is released. Afterwards its count is 0 and its fetched addresses are 0.
    for (r_packet_t* packet : packets_) {
        delete static_cast<pml_bin_batch_t*>(packet->user_pointer);
        packet->user_pointer = nullptr;
        packet->data = nullptr;
        packet->release();
    }
    packets_.clear();
    clear();
    gfx_queue_free(queue_);
    if (work_ && host_api::mem_sys_free) host_api::mem_sys_free(work_);
    if (work_) total_work_bytes -= static_cast<long>(work_size_);
}

unsigned pml_bin_buffer_t::get_entry_count() const
{
    return work_ ? work_->entry_count : 0;
}

const pml_bin_entry_t* pml_bin_buffer_t::get_entry(unsigned index) const
{
    return work_ && index < work_->entry_count ? &work_->entries[index] : nullptr;
}

bool pml_bin_buffer_t::reserve(size_t size)
{
    // The work memory only grows. A failed request leaves the old memory and its recorded size in
    // place.
    if (size <= work_size_) return true;
    void* grown = nullptr;
    if (!work_ && host_api::mem_sys_alloc)
        grown = host_api::mem_sys_alloc(size);
    else if (work_ && host_api::mem_sys_realloc)
        grown = host_api::mem_sys_realloc(work_, size);
    if (!grown) return false;
    work_ = static_cast<work_t*>(grown);
    total_work_bytes += static_cast<long>(size - work_size_);
    work_size_ = size;
    return true;
}

void pml_bin_buffer_t::precache(pml_buffer_t* buffer, float x, float y)
{
    if (!buffer) return;
    // Only the pointer and the offset are kept, so the buffer must stay alive and unchanged until
    // build has read it.
    records_.push_back({buffer, x, y});
    int previous_kind = -1;
    char* const end = buffer->get_end();
    for (char* at = buffer->get_memory(); at < end;) {
        const auto* item = reinterpret_cast<const pml_item_t*>(at);
        // The same test as in fill, so that the space counted here matches the entries made there.
        // A named item of kind 0, an unnamed one of kind 0 and an unnamed one of kind 1 count as
        // two entries. The kind starts at -1 for each buffer, so entries do not run on from one
        // buffer to the next.
        if (item->name_length || item->kind != previous_kind) ++entry_count_;
        // A culled item can still open an entry, since its name applies to the items after it, but
        // it needs no vertices.
        if (!(item->flags & PML_ITEM_CULLED)) ++visible_count_;
        previous_kind = item->kind;
        at += item->size();
    }
}

void pml_bin_buffer_t::build(const ui_rect_t& clip)
{
    // The packets are reused from the first batch on, so a proto of an earlier build would
    // describe the batch of this one: the queue starts empty.
    if (queue_) gfx_queue_flush(queue_);
    // The memory holds the entry count, the entries, then all positions, all texture coordinates
    // and all colours. A vertex takes 8 + 8 + 4 = 20 bytes, so PML_BIN_ITEM_BYTES has to cover 120
    // bytes for an item's six vertices.
    const size_t size = size_t(visible_count_) * PML_BIN_ITEM_BYTES + offsetof(work_t, entries) +
                        size_t(entry_count_) * sizeof(pml_bin_entry_t);
    if (!reserve(size)) {
        error("<pml_bin_buffer> cannot allocate enough memory to operate [%d bytes]", static_cast<int>(size));
        return;
    }
    work_->entry_count = 0;
    // The arrays begin behind room for every counted entry, even if fill ends up using fewer, so
    // entries added later cannot run into the vertices.
    char* const arrays = reinterpret_cast<char*>(work_->entries) + size_t(entry_count_) * sizeof(pml_bin_entry_t);
    const size_t vertex_capacity = size_t(visible_count_) * ITEM_VERTICES;
    float* positions = reinterpret_cast<float*>(arrays);
    float* texcoords = positions + 2 * vertex_capacity;
    uint32_t* colours = reinterpret_cast<uint32_t*>(texcoords + 2 * vertex_capacity);
    // Shared by all the fill calls below, together with the three cursors, so each buffer
    // continues where the last one stopped.
    unsigned vertices_left = static_cast<unsigned>(vertex_capacity);
    for (const record_t& record : records_)
        fill(record, clip, entry_count_, &positions, &texcoords, &colours, &vertices_left);
    records_.clear();
    make_protos();
}

// The triangles of one recorded buffer, appended at the cursors.
void pml_bin_buffer_t::fill(const record_t& record, const ui_rect_t& clip, unsigned entry_capacity, float** positions,
                            float** texcoords, uint32_t** colours, unsigned* vertices_left)
{
    pml_buffer_t* buffer = record.buffer;
    ui_rect_t bounds;
    buffer->set_position(0);
    buffer->get_bounds(&bounds);
    // The record's offset moves the bounds to where the items will be drawn, so they can be
    // compared with the clip rectangle.
    bounds =
        ui_rect_t{bounds.left + record.x, bounds.right + record.x, bounds.top + record.y, bounds.bottom + record.y};
    const pml_rect_relation_t relation = pml_rect_relation(bounds, clip);
    // Nothing of this buffer can show, so no resource is looked up and its counted entries and
    // vertices stay unused.
    if (relation == PML_RECT_DISJOINT) return;
    // A buffer wholly inside the clip rectangle skips the clipping of each item.
    const bool is_inside = relation == PML_RECT_INSIDE;

    // Carried from item to item: an item without a name uses the resource of the last named one.
    c_item_ptr_t resource;
    pml_bin_entry_t* entry = nullptr;
    int previous_kind = -1;
    char* const end = buffer->get_end();
    for (char* at = buffer->get_memory(); at < end; at += reinterpret_cast<pml_item_t*>(at)->size()) {
        const auto* item = reinterpret_cast<const pml_item_t*>(at);
        if (item->name_length)
            resource.set(host_api::_mm_obtain_resource
                             ? host_api::_mm_obtain_resource(3, string(item->name()), nullptr, 0)
                             : nullptr);
        // A change of kind opens an entry even without a new name, because one font gives a
        // different material for each kind.
        if (item->name_length || item->kind != previous_kind) {
            if (work_->entry_count >= entry_capacity) return;
            entry = &work_->entries[work_->entry_count++];
            entry->material = material_of(item, resource.get());
            // This reference outlives the local resource pointer and is given back in make_protos.
            if (entry->material) entry->material->add_ref();
            entry->vertex_count = 0;
            // The entry's arrays start at the cursors, so its vertices form one unbroken run in
            // the shared arrays.
            entry->positions = *positions;
            entry->texcoords = *texcoords;
            entry->colours = *colours;
            entry->tex_offset[0] = entry->tex_offset[1] = 0.0f;
        }
        previous_kind = item->kind;
        // Without a material there is nothing to draw with, and the vertex budget keeps the
        // cursors inside their arrays. The entry itself stays in the list with whatever count it
        // has.
        if ((item->flags & PML_ITEM_CULLED) || !entry->material || *vertices_left < ITEM_VERTICES) continue;
        ui_rect_t quad{item->rect[0] + record.x, item->rect[1] + record.x, item->rect[2] + record.y,
                       item->rect[3] + record.y};
        float tex[4] = {item->tex[0], item->tex[1], item->tex[2], item->tex[3]};
        // Works on local copies, so the item in the buffer is not changed. The texture coordinates
        // go along so that a trimmed edge still shows the matching part of the image.
        if (!is_inside && !pml_rect_clip(&quad, tex, clip)) continue;
        // Two triangles: (x0,y1) (x0,y0) (x1,y0), (x0,y1) (x1,y0) (x1,y1); u with x, v with y.
        const float corners[ITEM_VERTICES][4] = {
            {quad.left, quad.bottom, tex[0], tex[3]}, {quad.left, quad.top, tex[0], tex[2]},
            {quad.right, quad.top, tex[1], tex[2]},   {quad.left, quad.bottom, tex[0], tex[3]},
            {quad.right, quad.top, tex[1], tex[2]},   {quad.right, quad.bottom, tex[1], tex[3]},
        };
        for (const float* corner : corners) {
            *(*positions)++ = corner[0];
            *(*positions)++ = corner[1];
            *(*texcoords)++ = corner[2] + entry->tex_offset[0];
            *(*texcoords)++ = corner[3] + entry->tex_offset[1];
            *(*colours)++ = item->color;
        }
        // Grows by whole items, so it is always a multiple of six.
        entry->vertex_count += ITEM_VERTICES;
        *vertices_left -= ITEM_VERTICES;
    }
}

// The k-th batch of a build: the k-th packet, a new one when the list has no more.
r_packet_t* pml_bin_buffer_t::packet_for(unsigned batch)
{
    // Packets are kept between builds and handed out again by number, so the list grows only to
    // the largest number of batches needed so far.
    if (batch < packets_.size()) return packets_[batch];
    r_packet_t* packet = host_api::gfx_alloc_packet ? host_api::gfx_alloc_packet() : nullptr;
    if (!packet) return nullptr;
    packet->vertex_fibres = &bin_fibres;
    packet->data = this;
    // Owned by this object and deleted in its destructor, not when the packet is released.
    packet->user_pointer = new pml_bin_batch_t{};
    packets_.push_back(packet);
    return packet;
}

// A proto into the own queue for every batch of at most PML_BIN_BATCH_VERTICES vertices of
// each entry with a material; the entries then let their materials go.
void pml_bin_buffer_t::make_protos()
{
    if (!queue_) return;
    array_t<unit_base_t*>* parameters =
        host_api::ui_get_parameter_packet_array ? host_api::ui_get_parameter_packet_array() : nullptr;
    // Runs on across the entries, so no two batches of one build share a packet.
    unsigned batch = 0;
    for (unsigned i = 0; i < work_->entry_count; ++i) {
        pml_bin_entry_t& entry = work_->entries[i];
        if (!entry.material) continue;
        // An entry with PML_BIN_BATCH_VERTICES + 6 vertices gives two batches, the second with
        // first at PML_BIN_BATCH_VERTICES and a count of 6. An entry whose items were all clipped
        // away gives none.
        for (unsigned first = 0; first < entry.vertex_count; first += PML_BIN_BATCH_VERTICES) {
            r_packet_t* packet = packet_for(batch++);
            r_proto_t* proto = packet && host_api::gfx_alloc_proto ? host_api::gfx_alloc_proto() : nullptr;
            // Ends this entry's batches only; its material is still released below and the next
            // entry is tried.
            if (!proto) break;
            const unsigned left = entry.vertex_count - first;
            *static_cast<pml_bin_batch_t*>(packet->user_pointer) =
                pml_bin_batch_t{i, first, left < PML_BIN_BATCH_VERTICES ? left : PML_BIN_BATCH_VERTICES};
            proto->set_vpacket(0, packet);
            proto->set_material(entry.material);
            proto->draw_value = 0;
            proto->parameter_packets = parameters;
            gfx_queue_insert(queue_, proto);
            // Gives up the local reference after the insert, so the queue is what keeps the proto.
            proto->release();
        }
        // Reached for every entry that has a material, with or without batches, which balances the
        // add_ref in fill. Clearing the pointer keeps it from being used after that.
        entry.material->release();
        entry.material = nullptr;
    }
}

void pml_bin_buffer_t::copy(r_queue_t* queue)
{
    // The protos made here point at the same packets and copy no vertices. This object therefore
    // has to live, and not be built again, until the other queue has been drawn.
    if (!queue || !queue_ || !host_api::gfx_alloc_proto) return;
    array_dyn_t<r_proto_t*>* protos = gfx_queue_proto_array(queue_);
    for (unsigned i = 0; i < protos->get_count(); ++i) {
        const r_proto_t* own = (*protos)[i];
        r_proto_t* proto = host_api::gfx_alloc_proto();
        // The protos already inserted stay in the queue, so a shortage gives a partial copy.
        if (!proto) return;
        if (own->vpacket[0]) proto->set_vpacket(0, own->vpacket[0]);
        proto->set_material(own->material);
        proto->parameter_packets = own->parameter_packets;
        proto->draw_value = own->draw_value;
        gfx_queue_insert(queue, proto);
        proto->release();
    }
}

void pml_bin_buffer_t::clear()
{
    // The protos go, but the packets and the work memory are kept for the next build to use again.
    if (queue_) gfx_queue_flush(queue_);
    visible_count_ = 0;
    entry_count_ = 0;
    if (work_) work_->entry_count = 0;
}

}  // namespace zelvo
