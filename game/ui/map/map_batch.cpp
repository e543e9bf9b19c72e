/*
 * Gathers the map's road quads into fixed blocks that the renderer reads in place. create ties a
 * new batch to its proto through a vertex and an index packet whose data pointer is the batch
 * itself; the stream tables turn that pointer into the arrays and the current counts. add_quad
 * appends behind those counts. destroy has to cut the packets' pointers before it frees the block.
 */
#include "game/ui/map/map_batch.h"

#include <new>

#include "game/engine_api.h"
#include "game/render/support/vertex_streams.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {

namespace {

// Fibre 0 the positions, 3 the colours, 8 the texture coordinates, read in the batch.
const game_vertex_streams_t map_batch_streams("map batch",
                                              {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&map_batch_t::positions>},
                                               {3, GAME_FORMAT_UBYTE4, &game_stream_fetch<&map_batch_t::colours>},
                                               {8, GAME_FORMAT_FLOAT2, &game_stream_fetch<&map_batch_t::texcoords>}},
                                              &game_stream_count<&map_batch_t::vertex_count>);
const game_index_streams_t map_batch_index_stream("map batch indices",
                                                  {{0, GAME_FORMAT_USHORT1, &game_stream_fetch<&map_batch_t::indices>}},
                                                  &game_stream_count<&map_batch_t::index_count>);

}  // namespace

map_batch_t* map_batch_t::create(material_u* material, array_t<unit_base_t*>* parameter_packets)
{
    // Each step is tried only if the one before it succeeded, so a null batch stands for a failure
    // anywhere and the pointers got so far tell what to release.
    r_proto_t* proto = engine_api_table.gfx_alloc_proto();
    r_packet_t* vertices = proto ? engine_api_table.gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
    // The empty parentheses zero the block, so both counts start at 0.
    map_batch_t* batch = indices ? new (std::nothrow) map_batch_t() : nullptr;
    if (!batch) {
        if (indices) indices->release();
        if (vertices) vertices->release();
        if (proto) proto->release();
        return nullptr;
    }
    vertices->vertex_fibres = map_batch_streams.get_table();
    vertices->data = batch;
    indices->index_fibres = map_batch_index_stream.get_table();
    indices->data = batch;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    // The proto holds the packets from here on, so the references that came with their allocation
    // are given back.
    vertices->release();
    indices->release();
    proto->set_material(material);
    proto->parameter_packets = parameter_packets;
    batch->proto = proto;
    return batch;
}

void map_batch_t::destroy(map_batch_t* batch)
{
    if (!batch) return;
    if (batch->proto) {
        // A proto still held elsewhere reads nothing of the freed batch.
        if (batch->proto->vpacket[0]) batch->proto->vpacket[0]->data = nullptr;
        if (batch->proto->ipacket) batch->proto->ipacket->data = nullptr;
        batch->proto->release();
    }
    delete batch;
}

bool map_batch_t::add_quad(uint32_t colour, const float uv[4][2])
{
    // Testing the vertices is enough: the counts grow together by 4 and 6, so both arrays are full
    // after quad 1213.
    if (!has_room()) return false;
    const uint32_t v = vertex_count;
    for (uint32_t k = 0; k < 4; ++k) {
        texcoords[v + k][0] = uv[k][0];
        texcoords[v + k][1] = uv[k][1];
        colours[v + k] = colour;
    }
    // The highest vertex is 4851, which fits 16 bits. The third quad has v = 8 and gets 8, 9, 10
    // and 10, 9, 11, two triangles sharing the edge 9-10.
    const uint16_t first = static_cast<uint16_t>(v);
    const uint16_t quad[6] = {
        first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 2), uint16_t(first + 1), uint16_t(first + 3)};
    for (unsigned k = 0; k < 6; ++k) indices[index_count + k] = quad[k];
    vertex_count += 4;
    index_count += 6;
    return true;
}

void map_batches_clear(array_dyn_t<map_batch_t*>* batches)
{
    for (map_batch_t* batch : *batches) map_batch_t::destroy(batch);
    batches->clear();
}

}  // namespace zelvo
