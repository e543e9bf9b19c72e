/*
 * Fills two buffers of quads and lets the renderer read them through callbacks held in packet
 * tables. The constructor writes once what stays the same, the indices, colours and texture
 * coordinates, so appending a quad only writes four positions and raises the counts. The packets
 * hold the address of a buffer and not a copy, so the buffers must stay in place as long as the
 * protos live. The protos have to be created before anything can be queued, and a buffer with no
 * quads is skipped.
 */
#include "game/traffic/traffic_decals.h"

#include <cstddef>

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "zxcore/log/message.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

namespace {

// Three floats, four unsigned bytes and two floats, each stepping 24 bytes a vertex.
const uint32_t position_format = 0x00180306;
const uint32_t colour_format = 0x00180401;
const uint32_t uv_format = 0x00180206;
const uint32_t index_format = 0x00000103;

// The offset is a template argument because the table takes a plain function pointer, which cannot
// carry a value of its own. The address goes into the caller's scratch word, or 0 when the packet
// has no buffer.
template <size_t OFFSET>
const uintptr_t* fetch_vertex_field(uintptr_t* scratch, const r_packet_t* packet)
{
    const auto* buffer = static_cast<const traffic_decal_buffer_t*>(packet->data);
    *scratch = buffer ? reinterpret_cast<uintptr_t>(reinterpret_cast<const uint8_t*>(buffer->vertices) + OFFSET) : 0;
    return scratch;
}

const uintptr_t* fetch_indices(uintptr_t* scratch, const r_packet_t* packet)
{
    const auto* buffer = static_cast<const traffic_decal_buffer_t*>(packet->data);
    *scratch = buffer ? reinterpret_cast<uintptr_t>(buffer->indices) : 0;
    return scratch;
}

unsigned vertex_count(const r_packet_t* packet)
{
    const auto* buffer = static_cast<const traffic_decal_buffer_t*>(packet->data);
    return buffer ? buffer->vertex_count : 0;
}

unsigned index_count(const r_packet_t* packet)
{
    const auto* buffer = static_cast<const traffic_decal_buffer_t*>(packet->data);
    return buffer ? buffer->index_count : 0;
}

// Only slots 0, 3 and 8 are filled; the empty braces leave all the others zeroed.
const r_vertex_fibre_table_t vertex_fibres = [] {
    r_vertex_fibre_table_t table{};
    table.fibres[0] = {&position_format, &fetch_vertex_field<offsetof(traffic_decal_vertex_t, position)>};
    table.fibres[3] = {&colour_format, &fetch_vertex_field<offsetof(traffic_decal_vertex_t, colour)>};
    table.fibres[8] = {&uv_format, &fetch_vertex_field<offsetof(traffic_decal_vertex_t, uv)>};
    table.count = &vertex_count;
    return table;
}();

const r_index_fibre_table_t index_fibres = {{{&index_format, &fetch_indices}}, &index_count};

void set_uv(traffic_decal_vertex_t* v, float u, float w)
{
    v->uv[0] = u;
    v->uv[1] = w;
}

}  // namespace

bool traffic_decal_buffer_t::add_quad(const vec3_t& centre, const vec3_t& a, const vec3_t& b)
{
    // Capacity counts quads, four vertices each. With 50 quads, the last one fits at 196 vertices,
    // and at 200 the next is refused before anything is written.
    if (vertex_count + 4 > capacity * 4) return false;
    // The order of the corners must match the indices and texture coordinates written by the
    // constructor: corner 1 lies towards b and corner 2 towards a.
    const vec3_t corners[4] = {centre - a - b, centre - a + b, centre + a - b, centre + a + b};
    for (unsigned i = 0; i < 4; ++i) {
        float* p = vertices[vertex_count + i].position;
        p[0] = corners[i].x;
        p[1] = corners[i].y;
        p[2] = corners[i].z;
    }
    vertex_count += 4;
    index_count += 6;
    return true;
}

traffic_decals_t::traffic_decals_t()
{
    // Two triangles share the edge between corners 1 and 2. Quad 1 therefore gets the indices 4,
    // 5, 6, 6, 5, 7.
    static constexpr uint16_t QUAD[6] = {0, 1, 2, 2, 1, 3};
    // The light buffer uses these indices too, so there must never be more light quads than shadow
    // quads.
    for (uint32_t q = 0; q < TRAFFIC_SHADOW_QUADS; ++q) {
        for (unsigned k = 0; k < 6; ++k) indices_[q * 6 + k] = uint16_t(4 * q + QUAD[k]);
        traffic_decal_vertex_t* v = &shadow_vertices_[q * 4];
        set_uv(&v[0], 0, 0);
        set_uv(&v[1], 0, 1);
        set_uv(&v[2], 1, 0);
        set_uv(&v[3], 1, 1);
    }
    // The two coordinates are swapped compared with the shadow: here the first one runs along b
    // and the second along a.
    for (uint32_t q = 0; q < TRAFFIC_LIGHT_QUADS; ++q) {
        traffic_decal_vertex_t* v = &light_vertices_[q * 4];
        set_uv(&v[0], 0, 0);
        set_uv(&v[1], 1, 0);
        set_uv(&v[2], 0, 1);
        set_uv(&v[3], 1, 1);
    }
    for (traffic_decal_vertex_t* all : {shadow_vertices_, light_vertices_}) {
        const uint32_t count = all == shadow_vertices_ ? TRAFFIC_SHADOW_QUADS * 4 : TRAFFIC_LIGHT_QUADS * 4;
        for (uint32_t i = 0; i < count; ++i) {
            all[i].colour = 0xFFFFFFFFu;
            all[i].position[0] = all[i].position[1] = all[i].position[2] = 0.0f;
        }
    }
    // The buffers point into this very object, so a copied or moved one would still draw from the
    // old arrays.
    shadow.vertices = shadow_vertices_;
    shadow.indices = indices_;
    shadow.capacity = TRAFFIC_SHADOW_QUADS;
    light.vertices = light_vertices_;
    light.indices = indices_;
    light.capacity = TRAFFIC_LIGHT_QUADS;
}

traffic_decals_t::~traffic_decals_t()
{
    release_protos();
}

r_proto_t* traffic_decals_t::make_proto(traffic_decal_buffer_t* buffer, const resource_tie_t<material_u>& material) const
{
    r_proto_t* proto = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && engine_api_table.gfx_alloc_packet ? engine_api_table.gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
    // Each allocation is tried only if the one before it succeeded, so this single test covers all
    // three, and what was obtained is given back.
    if (!indices) {
        if (vertices) vertices->release();
        if (proto) proto->release();
        return nullptr;
    }
    vertices->vertex_fibres = &vertex_fibres;
    vertices->data = buffer;
    indices->index_fibres = &index_fibres;
    indices->data = buffer;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    // The local references are given up once the proto has the packets, which leaves the caller
    // with just the proto to release.
    vertices->release();
    indices->release();
    proto->set_material(material.get());
    proto->parameter_packets = pp_array_unlit;
    return proto;
}

void traffic_decals_t::create_protos()
{
    // Releasing first makes a repeated call harmless to the old protos and leaves both pointers
    // null, so an early return below means that queue() draws nothing.
    release_protos();
    if (!engine_api_table.gfx_alloc_proto || !engine_api_table.gfx_alloc_packet) return;
    shadow_material_ = get_material(string(TRAFFIC_SHADOW_MATERIAL));
    light_material_ = get_material(string(TRAFFIC_LIGHT_MATERIAL));
    shadow_proto_ = make_proto(&shadow, shadow_material_);
    light_proto_ = make_proto(&light, light_material_);
    if (!shadow_proto_ || !light_proto_) error("[traffic] No render proto for the traffic's decals; they are not drawn.");
}

void traffic_decals_t::release_protos()
{
    for (r_proto_t** proto : {&shadow_proto_, &light_proto_}) {
        r_proto_t* held = *proto;
        *proto = nullptr;
        if (!held) continue;
        // The proto was given a bare material pointer, so it is detached before the ties below let
        // the materials go.
        held->set_material(nullptr);
        held->parameter_packets = nullptr;
        held->release();
    }
    shadow_material_.reset();
    light_material_.reset();
}

void traffic_decals_t::queue() const
{
    if (shadow_proto_ && shadow.index_count > 0) gfx_queue_proto(shadow_proto_);
    if (light_proto_ && light.index_count > 0) gfx_queue_proto(light_proto_);
}

}  // namespace zelvo
