/*
 * Builds the render proto that draws one slot of a segment, and answers the renderer's questions
 * about that slot's geometry. The proto's two packets hold no vertices or indices, only the
 * segment pointer and the slot number. The fibre tables lead to callbacks that look both up again
 * on each call, so a segment must outlive the packets that point to it. Parameter packet sets are
 * kept apart from this and are picked once, when the proto is made.
 */
#include "game/world/segments/segment_proto.h"

#include <cstddef>

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/world/segments/segment.h"
#include "zxcore/log/message.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {

namespace {

// The formats of the interleaved vertex: each stream steps by the whole vertex (the stride
// is the third byte of a format code).
constexpr uint32_t STRIDE = uint32_t(sizeof(segment_vertex_t)) << 16;
// The fibre tables keep the addresses of these formats, not their values, so they must stay static
// objects. With the 36-byte vertex, the stride term is 36 << 16, or 0x240000.
const uint32_t position_format = r_packet_format(R_COMPONENT_FLOAT, 3, 0) | STRIDE;
const uint32_t normal_format = r_packet_format(R_COMPONENT_FLOAT, 3, 0) | STRIDE;
const uint32_t colour_format = r_packet_format(R_COMPONENT_UBYTE, 4, R_FORMAT_UBYTE) | STRIDE;
const uint32_t texcoord_format = r_packet_format(R_COMPONENT_FLOAT, 2, 0) | STRIDE;
const uint32_t index_format = r_packet_format(R_COMPONENT_USHORT, 1, 0);

array_t<unit_base_t*>* installed_sets[SEGMENT_PACKET_SETS] = {nullptr, nullptr, nullptr};

// Null for a missing packet, segment or vertex data, or a slot out of range: with proto_count 4,
// slot 3 passes and slot 4 does not. The slot may be written even then, so callers use it only
// with a non-null answer.
const segment_t* segment_of(const r_packet_t* packet, uint32_t* slot)
{
    const auto* segment = packet ? static_cast<const segment_t*>(packet->data) : nullptr;
    if (!segment || !segment->vertex_data) return nullptr;
    *slot = static_cast<uint32_t>(packet->user_word);
    return *slot < segment->proto_count ? segment : nullptr;
}

// The offset is a template argument because the callback receives only the packet. It is added
// after the null test, so missing vertices give 0 and not a small bogus address.
template <size_t OFFSET>
const uintptr_t* fetch_vertex_field(uintptr_t* scratch, const r_packet_t* packet)
{
    const auto* vertices = static_cast<const uint8_t*>(segment_packet_vertices(packet));
    *scratch = vertices ? reinterpret_cast<uintptr_t>(vertices + OFFSET) : 0;
    return scratch;
}

const uintptr_t* fetch_indices(uintptr_t* scratch, const r_packet_t* packet)
{
    *scratch = reinterpret_cast<uintptr_t>(segment_packet_indices(packet));
    return scratch;
}

const r_vertex_fibre_table_t vertex_fibres = [] {
    r_vertex_fibre_table_t table{};
    table.fibres[SEGMENT_FIBRE_POSITION] = {&position_format,
                                            &fetch_vertex_field<offsetof(segment_vertex_t, position)>};
    table.fibres[SEGMENT_FIBRE_NORMAL] = {&normal_format, &fetch_vertex_field<offsetof(segment_vertex_t, normal)>};
    table.fibres[SEGMENT_FIBRE_COLOUR] = {&colour_format, &fetch_vertex_field<offsetof(segment_vertex_t, colour)>};
    table.fibres[SEGMENT_FIBRE_TEXCOORD0] = {&texcoord_format, &fetch_vertex_field<offsetof(segment_vertex_t, u)>};
    // Both texture coordinate fibres read the same pair, starting at u.
    table.fibres[SEGMENT_FIBRE_TEXCOORD1] = {&texcoord_format, &fetch_vertex_field<offsetof(segment_vertex_t, u)>};
    table.count = &segment_packet_vertex_count;
    return table;
}();

const r_index_fibre_table_t index_fibres = {{{&index_format, &fetch_indices}}, &segment_packet_index_count};

}  // namespace

// A new set reaches only protos made afterwards, since each proto stores the pointer it was given.
// Installing null in set 0 brings back the default.
bool segment_install_packet_set(uint32_t set, array_t<unit_base_t*>* packets)
{
    if (set >= SEGMENT_PACKET_SETS) {
        error("[segment] There is no packet set %u (sets 0 to 2).", set);
        return false;
    }
    installed_sets[set] = packets;
    return true;
}

array_t<unit_base_t*>* segment_packet_set(uint32_t set)
{
    // Sets 1 and 2 may answer null; any other number, even 7, falls through to set 0.
    if (set == 1 || set == 2) return installed_sets[set];
    return installed_sets[0] ? installed_sets[0] : pp_array_default;
}

const void* segment_packet_vertices(const r_packet_t* packet)
{
    uint32_t slot = 0;
    const segment_t* segment = segment_of(packet, &slot);
    return segment ? segment->vertex_data[slot] : nullptr;
}

const uint16_t* segment_packet_indices(const r_packet_t* packet)
{
    uint32_t slot = 0;
    const segment_t* segment = segment_of(packet, &slot);
    return segment ? segment->index_data[slot] : nullptr;
}

unsigned segment_packet_vertex_count(const r_packet_t* packet)
{
    uint32_t slot = 0;
    const segment_t* segment = segment_of(packet, &slot);
    return segment ? segment->vertex_counts[slot] : 0;
}

unsigned segment_packet_index_count(const r_packet_t* packet)
{
    uint32_t slot = 0;
    const segment_t* segment = segment_of(packet, &slot);
    return segment ? segment->index_counts[slot] : 0;
}

r_proto_t* make_segment_proto(segment_t* segment, uint32_t slot, material_u* material, uint32_t packet_set)
{
    r_proto_t* proto = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && engine_api_table.gfx_alloc_packet ? engine_api_table.gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
    // Each allocation is tried only after the one before succeeded, so this single test covers all
    // three.
    if (!indices) {
        error("[segment] No render proto or packet for slot %u of a segment; it is not drawn.", slot);
        if (vertices) vertices->release();
        if (proto) proto->release();
        return nullptr;
    }
    for (r_packet_t* packet : {vertices, indices}) {
        packet->data = segment;
        packet->user_word = slot;
    }
    vertices->vertex_fibres = &vertex_fibres;
    indices->index_fibres = &index_fibres;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    // The local references go only once the proto has been given both packets.
    vertices->release();
    indices->release();
    proto->set_material(material);
    proto->parameter_packets = segment_packet_set(packet_set);
    return proto;
}

}  // namespace zelvo
