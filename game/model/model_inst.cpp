/*
 * Builds and tears down the render side of a model instance: part flags, buffers and one vertex
 * and one index packet per piece. The template supplies the pieces first, then build_instance
 * either shares the geometry's two buffers (rigid) or copies the streams that skinning writes.
 * Packets point back at their instance, and the fetch and count callbacks in the static layout
 * tables read the piece through that pointer when called. A module-wide list maps each shared
 * buffer to its geometry for the fill callback. release_instance undoes a build and has to run
 * while model_geom still names the geometry the buffers came from.
 */
#include "game/model/model_inst.h"

#include <cstring>

#include "game/engine_api.h"
#include "zxcore/log/message.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_buffer.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

ZX_UNIT_DEFINE_TABLE_(model_inst_u, &model_inst_u::create_instance)

unit_base_t* model_inst_u::create_instance(unit_system_t* system)
{
    return new model_inst_u(system);
}

unit_base_t* model_inst_u::clone() const
{
    // The packets carry their instance's address and a skinned instance owns its vertices, so the
    // copy builds its own set through rebuild. If that fails the copy is discarded and the caller
    // gets null, not a half-built instance.
    auto* copy = static_cast<model_inst_u*>(unit_clone<model_inst_u>(this));
    if (!copy) return nullptr;
    if (!copy->rebuild()) {
        unit_base_t::discard(copy);
        return nullptr;
    }
    return copy;
}

namespace {

constexpr int BUFFER_KIND_VERTEX = 4;
constexpr int BUFFER_KIND_INDEX16 = 8;

enum stream_t { STREAM_POSITIONS, STREAM_NORMALS, STREAM_C, STREAM_B, STREAM_D, STREAM_TANGENTS };

const void* stream_of(const model_piece_data_t& piece, stream_t stream)
{
    switch (stream) {
    case STREAM_POSITIONS:
        return piece.positions;
    case STREAM_NORMALS:
        return piece.normals;
    case STREAM_C:
        return piece.stream_c;
    case STREAM_B:
        return piece.stream_b;
    case STREAM_D:
        return piece.stream_d;
    case STREAM_TANGENTS:
        return piece.tangents;
    }
    return nullptr;
}

// The instance and piece of a packet; null for a packet its instance let go.
const model_inst_u* inst_of(const r_packet_t* packet, uint32_t* piece)
{
    // release_instance nulls data before it drops its reference, so a packet that is still held
    // elsewhere ends here with null, and its callbacks then report a place of 0 and a count of 0.
    const auto* inst = static_cast<const model_inst_u*>(packet->data);
    *piece = static_cast<uint32_t>(packet->user_word);
    return inst && *piece < inst->get_piece_count() ? inst : nullptr;
}

// Subtracts as integers because the base may be null. With a block at 0x1000 and a stream at
// 0x1040 the result is 0x40; with the null base of a skinned instance it is the address 0x1040
// itself, so one fetcher serves both kinds.
uintptr_t distance(const void* at, const uint8_t* base)
{
    return reinterpret_cast<uintptr_t>(at) - reinterpret_cast<uintptr_t>(base);
}

// The stream's place: its distance from the vertex base (rigid), its address otherwise.
template <stream_t STREAM>
const uintptr_t* fetch_vertices(uintptr_t* scratch, const r_packet_t* packet)
{
    uint32_t piece = 0;
    const model_inst_u* inst = inst_of(packet, &piece);
    *scratch = inst ? distance(stream_of(inst->get_piece(piece), STREAM), inst->get_vertex_base()) : 0;
    // The value lives in the caller's scratch, so the returned pointer lasts only as long as that
    // storage.
    return scratch;
}

const uintptr_t* fetch_indices(uintptr_t* scratch, const r_packet_t* packet)
{
    uint32_t piece = 0;
    const model_inst_u* inst = inst_of(packet, &piece);
    *scratch = inst ? distance(inst->get_piece(piece).indices, inst->get_index_base()) : 0;
    return scratch;
}

unsigned count_vertices(const r_packet_t* packet)
{
    uint32_t piece = 0;
    const model_inst_u* inst = inst_of(packet, &piece);
    return inst ? inst->get_piece(piece).vertex_count : 0;
}

unsigned count_indices(const r_packet_t* packet)
{
    uint32_t piece = 0;
    const model_inst_u* inst = inst_of(packet, &piece);
    return inst ? inst->get_piece(piece).index_count : 0;
}

r_vertex_fibre_table_t make_layout(bool has_stream_d, bool has_tangents)
{
    // Starts zeroed, so a fibre that is not assigned below stays empty.
    r_vertex_fibre_table_t table{};
    table.fibres[0] = {&packet_float3, &fetch_vertices<STREAM_POSITIONS>};
    table.fibres[2] = {&packet_float3, &fetch_vertices<STREAM_NORMALS>};
    table.fibres[3] = {&packet_ubyte4, &fetch_vertices<STREAM_C>};
    table.fibres[8] = {&packet_float2, &fetch_vertices<STREAM_B>};
    table.fibres[9] = {&packet_float2, &fetch_vertices<STREAM_B>};
    if (has_stream_d) table.fibres[4] = {&packet_ubyte4, &fetch_vertices<STREAM_D>};
    if (has_tangents) table.fibres[11] = {&packet_float4, &fetch_vertices<STREAM_TANGENTS>};
    table.count = &count_vertices;
    return table;
}

// Indexed by stream D + 2 * tangents.
const r_vertex_fibre_table_t vertex_layouts[4] = {make_layout(false, false), make_layout(true, false),
                                                  make_layout(false, true), make_layout(true, true)};

const r_index_fibre_table_t index_layout = [] {
    r_index_fibre_table_t table{};
    table.fibres[0] = {&packet_ushort1, &fetch_indices};
    table.count = &count_indices;
    return table;
}();

// The shared buffers that exist, with their geometry.
struct shared_buffer_t {
    const r_buffer_t* buffer;
    model_geom_u* geom;
    unsigned slot;
};
// Holds plain pointers and takes no reference. An entry must go with the last use of its buffer,
// or a later lookup could return a geometry that no longer exists.
array_dyn_t<shared_buffer_t> shared_buffers;

void forget_shared_buffer(const r_buffer_t* buffer)
{
    for (unsigned i = 0; i < shared_buffers.count; ++i) {
        if (shared_buffers[i].buffer == buffer) {
            shared_buffers.remove(i);
            return;
        }
    }
}

// Header words of the shared blocks: the block's offset and its size in bytes.
void block_of(const uint8_t* header, unsigned slot, uint32_t* offset, uint32_t* size)
{
    // The vertex block is two runs counted as one: 96 and 32 bytes give a size of 128. Any slot
    // other than the vertex slot is read as the index block.
    if (slot == MODEL_VERTEX_BUFFER_SLOT) {
        *offset = model_read_u32(header, PMG_H_VERTICES);
        *size = model_read_u32(header, PMG_H_VERTEX_BYTES_FIRST) + model_read_u32(header, PMG_H_VERTEX_BYTES_SECOND);
    } else {
        *offset = model_read_u32(header, PMG_H_INDICES);
        *size = model_read_u32(header, PMG_H_INDEX_BYTES);
    }
}

// The fill callback of a shared buffer: copies the geometry's block as it is now into the
// buffer's device copy.
void fill_shared_buffer(r_buffer_t* buffer)
{
    unsigned slot = 0;
    model_geom_u* geom = model_buffer_geometry(buffer, &slot);
    // A buffer already taken off the list finds no geometry here and is left unfilled.
    if (!geom || !geom->item || !buffer->driver) return;
    const auto* block = static_cast<const uint8_t*>(c_item_lock(geom->item));
    if (!block) return;
    uint32_t offset = 0, size = 0;
    block_of(block, slot, &offset, &size);
    // The offset applies to the source only; the device copy starts at 0. The item stays locked
    // until the copy is done, and is unlocked even when the driver refuses its lock.
    if (void* to = buffer->driver->lock(0, size)) {
        std::memcpy(to, block + offset, size);
        buffer->driver->unlock();
    }
    c_item_unlock(geom->item);
}

// One use of the geometry's shared buffer of slot, made first when the slot is empty.
r_buffer_t* use_shared_buffer(model_geom_u* geom, unsigned slot)
{
    // get_buffer is what takes the use, so a buffer made below is also fetched through it after
    // set_buffer.
    if (r_buffer_t* buffer = geom->get_buffer(slot)) return buffer;
    const uint8_t* header = geom->get_header();
    if (!header) return nullptr;
    uint32_t offset = 0, size = 0;
    block_of(header, slot, &offset, &size);
    const int kind = slot == MODEL_VERTEX_BUFFER_SLOT ? BUFFER_KIND_VERTEX : BUFFER_KIND_INDEX16;
    r_buffer_t* buffer = engine_api_table.gfx_alloc_buffer(kind, static_cast<int>(size));
    if (!buffer) return nullptr;
    // Listed before it is stored in the geometry, so that a failed append leaves the slot empty
    // and the next caller can try again.
    if (!shared_buffers.append(shared_buffer_t{buffer, geom, slot})) {
        buffer->add_ref();
        buffer->release();
        return nullptr;
    }
    buffer->refill = &fill_shared_buffer;
    geom->set_buffer(slot, buffer);
    return geom->get_buffer(slot);
}

// Gives one use of the slot back; the last use forgets the buffer.
void release_shared_buffer(model_geom_u* geom, unsigned slot, r_buffer_t* buffer)
{
    // A null buffer means this instance holds no use, as when it is skinned or its build stopped
    // early, so the count must stay untouched.
    if (!geom || !buffer) return;
    geom->release_buffer(slot);
    // Read after the release, so 0 means this was the last use. The buffer may be gone by now;
    // forgetting it compares only the address.
    if (geom->get_buffer_uses(slot) == 0) forget_shared_buffer(buffer);
}

}  // namespace

model_geom_u* model_buffer_geometry(const r_buffer_t* buffer, unsigned* slot)
{
    for (const shared_buffer_t& entry : shared_buffers) {
        if (entry.buffer == buffer) {
            if (slot) *slot = entry.slot;
            return entry.geom;
        }
    }
    return nullptr;
}

// Works from any stage of a build and may be repeated: null packets are skipped, and the buffer
// pointers are cleared so that a second call gives no use back twice.
void model_inst_u::release_instance()
{
    free_all_channels();
    for (r_packet_t* packet : vpackets_) {
        if (!packet) continue;
        packet->data = nullptr;
        packet->release();
    }
    for (r_packet_t* packet : ipackets_) {
        if (!packet) continue;
        packet->data = nullptr;
        packet->release();
    }
    vpackets_.clear();
    ipackets_.clear();
    model_geom_u* geom = model_geom.get();
    release_shared_buffer(geom, MODEL_VERTEX_BUFFER_SLOT, vertex_buffer_);
    release_shared_buffer(geom, MODEL_INDEX_BUFFER_SLOT, index_buffer_);
    vertex_buffer_ = index_buffer_ = nullptr;
    vertex_base_ = second_vertex_base_ = index_base_ = nullptr;
    own_vertices_.clear();
    bone_matrices_.clear();
    part_flags_.clear();
    flags_ = 0;
}

void model_inst_u::destroy()
{
    // Needs model_geom to give the shared buffers back, so it comes before the attributes and the
    // parent are destroyed.
    release_instance();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

// Expects the template to have filled pieces_, piece_count_ and part_count_ already, and an
// instance that was released before.
bool model_inst_u::build_instance(bool is_rigid)
{
    model_geom_u* geom = model_geom.get();
    if (!geom) return false;
    const char* name = geom->item ? geom->item->get_name() : "";
    if (!part_flags_.resize(part_count_)) return false;
    for (uint32_t& flags : part_flags_) flags = MODEL_PART_VISIBLE;
    // Without bones there is nothing to skin, so a geometry with 0 bones becomes rigid even when
    // is_rigid is false.
    const bool rigid_instance = is_rigid || geom->get_bone_count() == 0;
    flags_ = rigid_instance ? MODEL_INST_RIGID : 0;
    if (rigid_instance) {
        const uint8_t* header = geom->get_header();
        vertex_buffer_ = header ? use_shared_buffer(geom, MODEL_VERTEX_BUFFER_SLOT) : nullptr;
        // Asked for only once the vertex buffer is held. If this one fails, release_instance gives
        // the vertex use back through the member set above.
        index_buffer_ = vertex_buffer_ ? use_shared_buffer(geom, MODEL_INDEX_BUFFER_SLOT) : nullptr;
        if (!vertex_buffer_ || !index_buffer_) {
            error("[model] Can not create the render buffers of model '%s'.", name);
            release_instance();
            return false;
        }
        vertex_base_ = second_vertex_base_ = header + model_read_u32(header, PMG_H_VERTICES);
        index_base_ = header + model_read_u32(header, PMG_H_INDICES);
    } else {
        if (!own_vertices_.resize(piece_count_) || !bone_matrices_.resize(geom->get_bone_count())) {
            error("[model] Out of memory for the vertices of model '%s'.", name);
            release_instance();
            return false;
        }
        for (uint32_t i = 0; i < piece_count_; ++i) {
            model_piece_data_t& piece = pieces_[i];
            const uint32_t n = piece.vertex_count;
            array_dyn_t<float>& copy = own_vertices_[i];
            // Floats per vertex: 3 for the position, 3 for the normal and 4 for a tangent. Five
            // vertices with tangents take 50 floats, with normals from 15 and tangents from 30.
            if (!copy.resize(n * (piece.tangents ? 10 : 6))) {
                error("[model] Out of memory for the vertices of model '%s'.", name);
                release_instance();
                return false;
            }
            if (n == 0) continue;
            float* at = copy.data;
            std::memcpy(at, piece.positions, n * PMG_POSITION_SIZE);
            std::memcpy(at + 3 * n, piece.normals, n * PMG_NORMAL_SIZE);
            // The piece now points into the instance's own copy, so skinning leaves the geometry's
            // data alone. The other streams still point at the shared data.
            piece.positions = at;
            piece.normals = at + 3 * n;
            if (piece.tangents) {
                std::memcpy(at + 6 * n, piece.tangents, n * PMG_TANGENT_SIZE);
                piece.tangents = at + 6 * n;
            }
        }
        for (mat4_t& m : bone_matrices_) {
            m = mat4_t{};
            // Identity, so the matrices leave vertices where they are until a pose is evaluated.
            m[0] = m[5] = m[10] = m[15] = 1.0f;
        }
    }
    if (!vpackets_.resize(piece_count_) || !ipackets_.resize(piece_count_)) {
        release_instance();
        return false;
    }
    for (uint32_t i = 0; i < piece_count_; ++i) {
        r_packet_t* vertices = engine_api_table.gfx_alloc_packet();
        r_packet_t* indices = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
        // Both are stored before the check, so that release_instance finds a vertex packet whose
        // index packet could not be made.
        vpackets_[i] = vertices;
        ipackets_[i] = indices;
        if (!vertices || !indices) {
            error("[model] Can not create the render packets of model '%s'.", name);
            release_instance();
            return false;
        }
        const model_piece_data_t& piece = pieces_[i];
        // A piece with stream D and tangents takes layout 1 + 2 = 3, one with tangents alone
        // layout 2.
        vertices->vertex_fibres = &vertex_layouts[(piece.stream_d ? 1 : 0) + (piece.tangents ? 2 : 0)];
        indices->index_fibres = &index_layout;
        vertices->data = indices->data = this;
        // The index that inst_of reads back to find the piece.
        vertices->user_word = indices->user_word = i;
        // Skinned packets get no buffer, since their fetchers give absolute addresses.
        if (rigid_instance) {
            vertices->set_buffer(vertex_buffer_);
            indices->set_buffer(index_buffer_);
        }
    }
    return true;
}

bool model_inst_u::set_model(model_desc_u* desc, model_geom_u* geom, bool is_rigid)
{
    // Must precede the template's call: the old buffers are given back through model_geom, which
    // would otherwise already name the new geometry. A refused model therefore leaves the instance
    // without packets.
    release_instance();
    if (!model_template_u::set_model(desc, geom, is_rigid)) return false;
    return build_instance(is_rigid);
}

// Touches only the visible bit, so a part with flags 0x41 becomes 0x40 when hidden and still
// remembers that its skin is dirty. A part out of range is ignored.
void model_inst_u::set_part_visible(uint32_t part, bool is_visible)
{
    if (part >= part_flags_.count) return;
    if (is_visible)
        part_flags_[part] |= MODEL_PART_VISIBLE;
    else
        part_flags_[part] &= ~MODEL_PART_VISIBLE;
}

void model_inst_u::apply_variant_visibility(uint32_t variant_index)
{
    model_desc_u* desc = model_desc.get();
    if (!desc) return;
    for (uint32_t part = 0; part < part_flags_.count; ++part) {
        uint32_t value = 0;
        // Flags are not reset first: a part hidden by one variant stays hidden under the next if
        // that one gives it no value.
        if (desc->get_part_value(&value, string("visible"), variant_index, part)) set_part_visible(part, value != 0);
    }
}

bool model_inst_u::set_variant(uint32_t variant_index)
{
    // A refused variant returns before any part flag changes.
    if (!model_template_u::set_variant(variant_index)) return false;
    apply_variant_visibility(variant_index);
    return true;
}

bool model_inst_u::rebuild()
{
    release_instance();
    if (!model_template_u::rebuild()) return false;
    if (!build_instance(rigid)) return false;
    // Comes last because build_instance makes every part visible again.
    apply_variant_visibility(rebuilt_variant_);
    return true;
}

}  // namespace zelvo
