/*
 * Hands the geometry of a clipped decal to the renderer without copying it. The proto's two
 * packets carry a pointer to the mesh, and the fetch and count callbacks in the stream tables read
 * its arrays through that pointer when asked. The mesh must therefore keep its address and its
 * arrays while the packets point to it. On destruction it clears those pointers first, after which
 * the callbacks report no data and a count of zero.
 */
#include "game/render/decals/decal_mesh.h"

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/render/support/debug_lines.h"
#include "game/render/support/vertex_streams.h"
#include "zxcore/log/message.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {

namespace {

constexpr uint32_t DEBUG_WHITE = 0xFFFFFFFF;

// Null once the mesh is destroyed, so each callback tests the result before using it.
const decal_mesh_t* mesh_of(const r_packet_t* packet)
{
    return static_cast<const decal_mesh_t*>(packet->data);
}

const uintptr_t* fetch_positions(uintptr_t* scratch, const r_packet_t* packet)
{
    const decal_mesh_t* mesh = mesh_of(packet);
    *scratch = mesh ? reinterpret_cast<uintptr_t>(mesh->positions.data) : 0;
    return scratch;
}

// Gives the address of the mesh's single colour; the constant format below lets that one value
// serve every vertex.
const uintptr_t* fetch_color(uintptr_t* scratch, const r_packet_t* packet)
{
    const decal_mesh_t* mesh = mesh_of(packet);
    *scratch = mesh ? reinterpret_cast<uintptr_t>(&mesh->color) : 0;
    return scratch;
}

const uintptr_t* fetch_tex_coords(uintptr_t* scratch, const r_packet_t* packet)
{
    const decal_mesh_t* mesh = mesh_of(packet);
    *scratch = mesh ? reinterpret_cast<uintptr_t>(mesh->tex_coords.data) : 0;
    return scratch;
}

const uintptr_t* fetch_indices(uintptr_t* scratch, const r_packet_t* packet)
{
    const decal_mesh_t* mesh = mesh_of(packet);
    *scratch = mesh ? reinterpret_cast<uintptr_t>(mesh->indices.data) : 0;
    return scratch;
}

unsigned vertex_count(const r_packet_t* packet)
{
    const decal_mesh_t* mesh = mesh_of(packet);
    return mesh ? mesh->positions.count : 0;
}

unsigned index_count(const r_packet_t* packet)
{
    const decal_mesh_t* mesh = mesh_of(packet);
    return mesh ? mesh->indices.count : 0;
}

// The numbers are fibre slots: positions in 0, colour in 3 and texture coordinates in 8.
const game_vertex_streams_t decal_vertex_streams("decal",
                                                 {{0, GAME_FORMAT_FLOAT3, &fetch_positions},
                                                  {3, GAME_FORMAT_UBYTE4_CONST, &fetch_color},
                                                  {8, GAME_FORMAT_FLOAT2, &fetch_tex_coords}},
                                                 &vertex_count);
const game_index_streams_t decal_index_stream("decal indices", {{0, GAME_FORMAT_USHORT1, &fetch_indices}},
                                              &index_count);

}  // namespace

decal_mesh_t::~decal_mesh_t()
{
    if (!proto) return;
    // The packets are counted and may outlive the mesh. Only a pointer that still names this mesh
    // is cleared, so a packet given other data keeps it.
    for (r_packet_t* packet : {proto->vpacket[0], proto->ipacket})
        if (packet && packet->data == this) packet->data = nullptr;
    proto->release();
}

bool decal_mesh_t::make_proto()
{
    r_proto_t* made = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = made && engine_api_table.gfx_alloc_packet ? engine_api_table.gfx_alloc_packet() : nullptr;
    r_packet_t* triangles = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
    // Each allocation is tried only if the one before it succeeded, so a null here covers every
    // failure; what was obtained is released again.
    if (!triangles) {
        error("[decal] No render proto or packet for a decal of %u vertices; it is not drawn.", positions.count);
        if (vertices) vertices->release();
        if (made) made->release();
        return false;
    }
    vertices->vertex_fibres = decal_vertex_streams.get_table();
    vertices->data = this;
    triangles->index_fibres = decal_index_stream.get_table();
    triangles->data = this;
    made->set_vpacket(0, vertices);
    made->set_ipacket(triangles);
    // Drops the references from the allocations; from here the proto holds the packets.
    vertices->release();
    triangles->release();
    made->parameter_packets = pp_array_default;
    // Set only on success, so the destructor of a mesh without a proto has nothing to release.
    proto = made;
    return true;
}

void decal_mesh_t::debug_draw() const
{
    // Written as i + 2 < count because count - 2 would wrap round for an empty unsigned count.
    for (unsigned i = 0; i + 2 < indices.count; i += 3) {
        const vec3_t& a = positions[indices[i]];
        const vec3_t& b = positions[indices[i + 1]];
        const vec3_t& c = positions[indices[i + 2]];
        debug_line_add(a, b, DEBUG_WHITE, nullptr);
        debug_line_add(b, c, DEBUG_WHITE, nullptr);
        debug_line_add(c, a, DEBUG_WHITE, nullptr);
    }
}

}  // namespace zelvo
