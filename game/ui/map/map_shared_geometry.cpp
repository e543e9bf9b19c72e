/*
 * Keeps the tables of the map's fixed shapes and builds the protos that draw them. A proto's
 * packets point at an entry of shape_sources, which in turn points at the tables, so rewriting the
 * marker positions moves the shapes without touching a proto. The circle's indices have to be
 * written once and the marker positions set before the disc shows anything. Because the tables are
 * module-wide, two maps that move their markers overwrite each other's positions.
 */
#include "game/ui/map/map_shared_geometry.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/render/support/vertex_streams.h"
#include "zxcore/log/message.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {

namespace {

// The rim's step, 12 degrees in radians, and the radius and half side per unit of zoom.
const float RIM_STEP = 0.20943952f;
const float FACTOR = 0.0011111111f;
const float RIM_RADIUS = 540.0f;
const float RECT_HALF_SIDE = 1000.0f;

// These start as zeros. Until both the indices and the positions are written, every triangle of
// the disc has its three corners in one point and covers no area.
vec3_t circle_vertices[MAP_CIRCLE_VERTICES];
uint16_t circle_indices[MAP_CIRCLE_INDICES];
vec3_t rect_vertices[4];
const uint16_t QUAD_INDICES[6] = {0, 1, 2, 2, 1, 3};
const vec3_t WORLD_VERTICES[4] = {{58000.0f, -1.0f, 33000.0f},
                                  {-58000.0f, -1.0f, 33000.0f},
                                  {58000.0f, -1.0f, -31500.0f},
                                  {-58000.0f, -1.0f, -31500.0f}};
const float WORLD_TEXCOORDS[4][2] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};

// What one fixed proto's packets read: module-wide tables and a constant colour.
struct shape_source_t {
    const vec3_t* positions;
    // Null for a shape without a picture; map_shape_proto_create picks the stream table by it.
    const float (*texcoords)[2];
    const uint16_t* indices;
    uint32_t colour[1];
    uint32_t vertex_count;
    uint32_t index_count;
};

// The rows stand in the order of map_shape_t, which indexes them. Circle and background read the
// same data, so they can differ only in the material and parameter packets given to their protos.
shape_source_t shape_sources[MAP_SHAPE_COUNT] = {
    {circle_vertices, nullptr, circle_indices, {0xA0000000u}, MAP_CIRCLE_VERTICES, MAP_CIRCLE_INDICES},
    {circle_vertices, nullptr, circle_indices, {0xA0000000u}, MAP_CIRCLE_VERTICES, MAP_CIRCLE_INDICES},
    {rect_vertices, nullptr, QUAD_INDICES, {0xFF00FF00u}, 4, 6},
    {WORLD_VERTICES, WORLD_TEXCOORDS, QUAD_INDICES, {0xFFFFFFFFu}, 4, 6},
};

const game_vertex_streams_t plain_streams("map shape",
                                          {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&shape_source_t::positions>},
                                           {3, GAME_FORMAT_UBYTE4_CONST, &game_stream_fetch<&shape_source_t::colour>}},
                                          &game_stream_count<&shape_source_t::vertex_count>);
const game_vertex_streams_t textured_streams("map picture",
                                             {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&shape_source_t::positions>},
                                              {3, GAME_FORMAT_UBYTE4_CONST,
                                               &game_stream_fetch<&shape_source_t::colour>},
                                              {8, GAME_FORMAT_FLOAT2, &game_stream_fetch<&shape_source_t::texcoords>}},
                                             &game_stream_count<&shape_source_t::vertex_count>);
const game_index_streams_t shape_index_stream("map shape indices",
                                              {{0, GAME_FORMAT_USHORT1, &game_stream_fetch<&shape_source_t::indices>}},
                                              &game_stream_count<&shape_source_t::index_count>);

}  // namespace

void map_write_circle_indices()
{
    // Thirty triangles fan out from vertex 0. For k = 28 the indices are 0, 29, 30; for k = 29, k
    // + 2 would be 31, past the table, so the fan closes on vertex 1.
    for (unsigned k = 0; k < MAP_CIRCLE_VERTICES - 1; ++k) {
        circle_indices[3 * k] = 0;
        circle_indices[3 * k + 1] = static_cast<uint16_t>(k + 1);
        circle_indices[3 * k + 2] = static_cast<uint16_t>(k + 2 < MAP_CIRCLE_VERTICES ? k + 2 : 1);
    }
}

void map_update_marker_geometry(const vec3_t& centre, float zoom)
{
    // At zoom 2000 the rim's radius is 2000 × 540 / 900 = 1200 and the square's half side about
    // 2222.2, so the square encloses the disc.
    const float r = zoom * RIM_RADIUS * FACTOR;
    const float h = zoom * RECT_HALF_SIDE * FACTOR;
    // The hub keeps the caller's y, while the rim points are put at -1.
    circle_vertices[0] = centre;
    for (unsigned k = 0; k < MAP_CIRCLE_VERTICES - 1; ++k) {
        // The angle runs from 0 at +x to 348 degrees at k = 29. The point at 360 degrees is not
        // stored, since the indices return to the first one.
        const float a = static_cast<float>(k) * RIM_STEP;
        circle_vertices[k + 1] = vec3_t(centre.x + std::cos(a) * r, -1.0f, centre.z + std::sin(a) * r);
    }
    // The corners go +x before -x and +z before -z, as in WORLD_VERTICES, so that QUAD_INDICES
    // splits either quad along its diagonal 1-2.
    rect_vertices[0] = vec3_t(centre.x + h, 1.0f, centre.z + h);
    rect_vertices[1] = vec3_t(centre.x - h, 1.0f, centre.z + h);
    rect_vertices[2] = vec3_t(centre.x + h, 1.0f, centre.z - h);
    rect_vertices[3] = vec3_t(centre.x - h, 1.0f, centre.z - h);
}

r_proto_t* map_shape_proto_create(map_shape_t shape, const char* material_path,
                                  array_t<unit_base_t*>* parameter_packets)
{
    r_proto_t* proto = engine_api_table.gfx_alloc_proto();
    r_packet_t* vertices = proto ? engine_api_table.gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
    if (!indices) {
        error("[map] No render proto for the map's shape '%s'; it is not drawn.", material_path);
        if (vertices) vertices->release();
        if (proto) proto->release();
        return nullptr;
    }
    shape_source_t* source = &shape_sources[shape];
    // The plain table has no fibre 8, so a null texcoords pointer is not offered as a stream.
    vertices->vertex_fibres = source->texcoords ? textured_streams.get_table() : plain_streams.get_table();
    // The entry has static storage, so the packets may point at it for as long as they live and
    // nothing has to be detached when a proto goes.
    vertices->data = source;
    indices->index_fibres = shape_index_stream.get_table();
    indices->data = source;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    vertices->release();
    indices->release();
    resource_tie_t<material_u> material = get_material(string(material_path));
    proto->set_material(material.get());
    proto->parameter_packets = parameter_packets;
    return proto;
}

const vec3_t* map_circle_vertices()
{
    return circle_vertices;
}

const uint16_t* map_circle_indices()
{
    return circle_indices;
}

const vec3_t* map_rect_vertices()
{
    return rect_vertices;
}

}  // namespace zelvo
