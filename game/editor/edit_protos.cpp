// The editor's two fixed protos: the box on the world's start position and the background
// map under the world.
//
// Both are made once at start with packets of the host's pool whose data is the editor
// controller itself: their streams read the corners, the grid and the indices from its
// fields, so moving the start position only rewrites start_marker_corners. The fixed
// texture coordinates and the marker's twelve triangles are tables of this file.
#include "game/editor/edit_ctrl_unit.h"
#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/render/support/vertex_streams.h"
#include "zxcore/log/message.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {

namespace {

constexpr const char* START_MARKER_MATERIAL = "/material/editor/startpos.mat";
constexpr const char* BACKGROUND_MATERIAL = "/material/editor/bcgmap.mat";

// The box's texture coordinates, corner by corner: the lower four, then the upper four.
const float MARKER_UV[EDIT_MARKER_CORNERS][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
// The protos' materials take their colour from the vertices: white, untinted.
const uint32_t WHITE[1] = {0xFFFFFFFFu};
// Two triangles a face: bottom, four sides, top.
const uint16_t MARKER_INDICES[EDIT_MARKER_INDICES] = {3, 0, 2, 2, 0, 1, 0, 4, 1, 1, 4, 5, 4, 7, 5, 5, 7, 6,
                                                      2, 6, 3, 3, 6, 7, 1, 5, 2, 2, 5, 6, 3, 7, 0, 0, 7, 4};

// The background's extent: x from -80000 by 20000 a column, z from -40800 by 10200 a row,
// 15 m below the zero height.
constexpr float BACKGROUND_LEFT = -80000.0f;
constexpr float BACKGROUND_COLUMN = 20000.0f;
constexpr float BACKGROUND_FRONT = -40800.0f;
constexpr float BACKGROUND_ROW = 10200.0f;
constexpr float BACKGROUND_HEIGHT = -15.0f;

const uintptr_t* fetch_fixed(uintptr_t* scratch, const void* table)
{
    *scratch = reinterpret_cast<uintptr_t>(table);
    return scratch;
}
const uintptr_t* fetch_white(uintptr_t* scratch, const r_packet_t*)
{
    return fetch_fixed(scratch, WHITE);
}
const uintptr_t* fetch_marker_uv(uintptr_t* scratch, const r_packet_t*)
{
    return fetch_fixed(scratch, MARKER_UV);
}
const uintptr_t* fetch_marker_indices(uintptr_t* scratch, const r_packet_t*)
{
    return fetch_fixed(scratch, MARKER_INDICES);
}
unsigned marker_corner_count(const r_packet_t*)
{
    return EDIT_MARKER_CORNERS;
}
unsigned marker_index_count(const r_packet_t*)
{
    return EDIT_MARKER_INDICES;
}
unsigned background_vertex_count(const r_packet_t*)
{
    return EDIT_BACKGROUND_VERTICES;
}
unsigned background_index_count(const r_packet_t*)
{
    return EDIT_BACKGROUND_INDICES;
}

const game_vertex_streams_t marker_streams(
    "editor start marker",
    {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&edit_ctrl_u::start_marker_corners>},
     {3, GAME_FORMAT_UBYTE4_CONST, &fetch_white},
     {8, GAME_FORMAT_FLOAT2, &fetch_marker_uv}},
    &marker_corner_count);
const game_index_streams_t marker_index_stream("editor start marker indices",
                                               {{0, GAME_FORMAT_USHORT1, &fetch_marker_indices}},
                                               &marker_index_count);
const game_vertex_streams_t background_streams(
    "editor background",
    {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&edit_ctrl_u::background_vertices>},
     {3, GAME_FORMAT_UBYTE4_CONST, &fetch_white},
     {8, GAME_FORMAT_FLOAT2, &game_stream_fetch<&edit_ctrl_u::background_uv>}},
    &background_vertex_count);
const game_index_streams_t background_index_stream(
    "editor background indices", {{0, GAME_FORMAT_USHORT1, &game_stream_fetch<&edit_ctrl_u::background_indices>}},
    &background_index_count);

// A proto of the material whose packets read owner through the tables, with the editor's
// packet array; null, logged, when the pool gives none.
r_proto_t* make_proto(edit_ctrl_u* owner, const r_fibre_table_t<16>* vertex_table,
                      const r_fibre_table_t<1>* index_table, const char* material_path)
{
    r_proto_t* proto = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && engine_api_table.gfx_alloc_packet ? engine_api_table.gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
    if (!indices) {
        error("[editor] No render proto for '%s'; it is not drawn.", material_path);
        if (vertices) vertices->release();
        if (proto) proto->release();
        return nullptr;
    }
    vertices->vertex_fibres = vertex_table;
    vertices->data = owner;
    indices->index_fibres = index_table;
    indices->data = owner;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    vertices->release();
    indices->release();
    resource_tie_t<material_u> material = get_material(string(material_path));
    proto->set_material(material.get());
    proto->parameter_packets = pp_array_fixed_light;
    return proto;
}

}  // namespace

void edit_ctrl_u::build_protos()
{
    for (unsigned i = 0; i < EDIT_BACKGROUND_SIDE; ++i) {
        for (unsigned j = 0; j < EDIT_BACKGROUND_SIDE; ++j) {
            const unsigned k = i * EDIT_BACKGROUND_SIDE + j;
            background_vertices[k] = vec3_t(BACKGROUND_COLUMN * float(j) + BACKGROUND_LEFT, BACKGROUND_HEIGHT,
                                            BACKGROUND_ROW * float(i) + BACKGROUND_FRONT);
            background_uv[k][0] = float(j) / float(EDIT_BACKGROUND_SIDE - 1);
            background_uv[k][1] = float(i) / float(EDIT_BACKGROUND_SIDE - 1);
        }
    }
    uint16_t* index = background_indices;
    for (unsigned i = 0; i + 1 < EDIT_BACKGROUND_SIDE; ++i) {
        for (unsigned j = 0; j + 1 < EDIT_BACKGROUND_SIDE; ++j) {
            const auto b = uint16_t(EDIT_BACKGROUND_SIDE * i + j);
            const uint16_t cell[6] = {b, uint16_t(b + 10), uint16_t(b + 9), b, uint16_t(b + 1), uint16_t(b + 10)};
            for (uint16_t v : cell) *index++ = v;
        }
    }
    if (!start_marker_proto)
        start_marker_proto =
            make_proto(this, marker_streams.get_table(), marker_index_stream.get_table(), START_MARKER_MATERIAL);
    if (!background_proto)
        background_proto = make_proto(this, background_streams.get_table(), background_index_stream.get_table(),
                                      BACKGROUND_MATERIAL);
}

void edit_ctrl_u::rebuild_start_marker()
{
    const vec3_t& s = start_position;
    const float lower_x[4] = {-1, 1, 1, -1};
    const float lower_z[4] = {1, 1, -1, -1};
    for (unsigned k = 0; k < 4; ++k) {
        start_marker_corners[k] = vec3_t(s.x + lower_x[k], s.y, s.z + lower_z[k]);
        start_marker_corners[k + 4] = vec3_t(s.x + lower_x[k], s.y + 2.0f, s.z + lower_z[k]);
    }
}

}  // namespace zelvo
