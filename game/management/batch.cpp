/*
 * Gives a batch one buffer for its vertex and index arrays and ties it to one render proto. The
 * packets made by create point back at the batch, so the stream tables read its current arrays and
 * counts. A writer sets the capacities, calls layout, then fills the arrays and raises the counts.
 */
#include "game/management/batch.h"

#include "game/engine_api.h"
#include "game/model/model_template.h"
#include "game/render/support/vertex_streams.h"
#include "zxcore/log/message.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {

namespace {

// Bytes of one vertex over the four streams, and of one index.
constexpr uint64_t VERTEX_BYTES = 36;
constexpr uint64_t INDEX_BYTES = 2;

// The fetchers name batch_t members, so these tables only suit packets whose data points at a
// batch_t.
const game_vertex_streams_t batch_vertex_streams("batch",
                                                 {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&batch_t::positions>},
                                                  {2, GAME_FORMAT_FLOAT3, &game_stream_fetch<&batch_t::normals>},
                                                  {3, GAME_FORMAT_UBYTE4, &game_stream_fetch<&batch_t::colours>},
                                                  {8, GAME_FORMAT_FLOAT2, &game_stream_fetch<&batch_t::texcoords>}},
                                                 &game_stream_count<&batch_t::vertex_count>);
const game_index_streams_t batch_index_stream("batch indices",
                                              {{0, GAME_FORMAT_USHORT1, &game_stream_fetch<&batch_t::indices>}},
                                              &game_stream_count<&batch_t::index_count>);

// Lets the packet forget the batch, so a proto still queued draws nothing.
void detach(r_packet_t* packet)
{
    if (packet) packet->data = nullptr;
}

}  // namespace

bool batch_geometry_of(const model_template_u* model, batch_geometry_t* out)
{
    *out = batch_geometry_t();
    // The piece count is tested before piece 0 is read; out has already been reset, so a refusal
    // leaves no stale pointers.
    if (!model || !model->is_alive() || model->get_piece_count() == 0) return false;
    const model_piece_data_t& piece = model->get_piece(0);
    out->vertex_count = piece.vertex_count;
    out->index_count = piece.index_count;
    out->positions = piece.positions;
    out->texcoords = piece.stream_b;
    out->indices = piece.indices;
    // An index past the end gives null: with 2 materials, index 2 has none.
    out->material = piece.material < model->get_material_count() ? model->get_material(piece.material) : nullptr;
    return true;
}

batch_t* batch_t::create(material_u* material, array_t<unit_base_t*>* parameter_packets)
{
    // Each allocation is tried only if the one before it succeeded, so a non-null indices packet
    // proves that all three exist.
    r_proto_t* proto = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && engine_api_table.gfx_alloc_packet ? engine_api_table.gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
    if (!indices) {
        error("[batch] No render proto or packet for a batch; nothing of it is drawn.");
        if (vertices) vertices->release();
        if (proto) proto->release();
        return nullptr;
    }
    batch_t* batch = new batch_t();
    batch->proto = proto;
    vertices->vertex_fibres = batch_vertex_streams.get_table();
    vertices->data = batch;
    indices->index_fibres = batch_index_stream.get_table();
    indices->data = batch;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    // Drops the references create held; from here the packets live through the proto, which is
    // where the destructor finds them.
    vertices->release();
    indices->release();
    proto->set_material(material);
    proto->parameter_packets = parameter_packets;
    return batch;
}

batch_t::~batch_t()
{
    free_buffer();
    if (!proto) return;
    // Both packets are detached before the release, since the proto may be gone after it.
    detach(proto->vpacket[0]);
    detach(proto->ipacket);
    proto->release();
}

uint64_t batch_t::get_needed_size() const
{
    // Widened before multiplying so that layout can see an overflow: 120,000,000 vertices need
    // 4,320,000,000 bytes, more than 32 bits hold.
    return uint64_t(vertex_capacity) * VERTEX_BYTES + uint64_t(index_capacity) * INDEX_BYTES;
}

bool batch_t::layout()
{
    // Freed first, so every failure below leaves null arrays and zero counts; old contents are not
    // carried over.
    free_buffer();
    const uint64_t size = get_needed_size();
    if (size == 0) return true;
    if (size > UINT32_MAX) {
        error("[batch] A batch of %u vertices and %u indices is too large to lay out.", vertex_capacity,
              index_capacity);
        return false;
    }
    buffer = engine_api_table.mem_sys_alloc(static_cast<size_t>(size));
    if (!buffer) {
        error("[batch] The %llu bytes of a batch could not be allocated.", static_cast<unsigned long long>(size));
        return false;
    }
    buffer_size = static_cast<uint32_t>(size);
    // Four-byte elements come before the two-byte indices, so no padding is needed. With 4
    // vertices and 6 indices, normals start at byte 48, texture coordinates at 96, colours at 128
    // and indices at 144, ending at 156, the size computed above.
    positions = static_cast<float*>(buffer);
    normals = positions + 3 * size_t(vertex_capacity);
    texcoords = normals + 3 * size_t(vertex_capacity);
    colours = reinterpret_cast<uint32_t*>(texcoords + 2 * size_t(vertex_capacity));
    indices = reinterpret_cast<uint16_t*>(colours + vertex_capacity);
    return true;
}

// Leaves the capacities alone, because layout calls this first and then sizes the new buffer from
// them.
void batch_t::free_buffer()
{
    if (buffer) engine_api_table.mem_sys_free(buffer);
    buffer = nullptr;
    positions = normals = texcoords = nullptr;
    colours = nullptr;
    indices = nullptr;
    buffer_size = 0;
    vertex_count = index_count = 0;
}

resource_tie_t<material_u> batch_t::get_material() const
{
    return proto ? proto->get_material() : resource_tie_t<material_u>();
}

void batch_t::set_material(material_u* material)
{
    if (proto) proto->set_material(material);
}

bool batch_t::has_material(const material_u* material) const
{
    // Compares resource items, not units, so two units sharing an item match; a null material
    // matches a proto that has none.
    const c_item_t* item = material ? material->item : nullptr;
    return proto && proto->material == item;
}

}  // namespace zelvo
