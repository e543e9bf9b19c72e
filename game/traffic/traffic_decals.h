// The traffic's decals: one shadow quad under every vehicle and trailer and one pool of light
// on the road ahead of every vehicle with its headlights on.
//
// Both live in fixed buffers inside the traffic: 24-byte vertices (position, colour, texture
// coordinates) whose coordinates and colours are written once, and one index list of quads
// shared by both. Each render starts the counts from nothing and appends the quads of the
// vehicles drawn; a proto per buffer draws exactly the quads appended. A full buffer drops
// further quads: the data may hold more trucks with trailers than the buffers were sized for.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/resource_tie.h"

namespace zelvo {
class r_packet_t;
class r_proto_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// 50 vehicles and 8 trailers cast shadows; every vehicle may throw one light.
inline constexpr uint32_t TRAFFIC_SHADOW_QUADS = 58;
inline constexpr uint32_t TRAFFIC_LIGHT_QUADS = 50;
inline constexpr char TRAFFIC_SHADOW_MATERIAL[] = "/material/decal/traffic_shadow.mat";
inline constexpr char TRAFFIC_LIGHT_MATERIAL[] = "/material/decal/ai_light.mat";

struct traffic_decal_vertex_t {
    float position[3];
    uint32_t colour;
    float uv[2];
};
static_assert(sizeof(traffic_decal_vertex_t) == 24, "the packets step 24 bytes a vertex");

// One decal buffer: its vertices, the shared quad indices and what was appended so far.
struct traffic_decal_buffer_t {
    // Appends the quad centre ± a ± b: corners c−a−b, c−a+b, c+a−b, c+a+b; false, nothing
    // appended, when the buffer is full.
    bool add_quad(const vec3_t& centre, const vec3_t& a, const vec3_t& b);
    void reset() { vertex_count = index_count = 0; }
    uint32_t quad_count() const { return vertex_count / 4; }

    traffic_decal_vertex_t* vertices = nullptr;
    const uint16_t* indices = nullptr;
    uint32_t capacity = 0;  // quads
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
};

class traffic_decals_t {
public:
    // Writes the texture coordinates, the colours and the quad indices.
    traffic_decals_t();
    ~traffic_decals_t();
    traffic_decals_t(const traffic_decals_t&) = delete;
    traffic_decals_t& operator=(const traffic_decals_t&) = delete;

    // The two protos with their materials and packets (the unlit packet array); an error and
    // no decals drawn when the graphics front end gives none.
    void create_protos();
    void release_protos();
    void reset()
    {
        shadow.reset();
        light.reset();
    }
    // Queues each proto that has indices.
    void queue() const;

    traffic_decal_buffer_t shadow;
    traffic_decal_buffer_t light;

private:
    r_proto_t* make_proto(traffic_decal_buffer_t* buffer, const resource_tie_t<material_u>& material) const;

    traffic_decal_vertex_t shadow_vertices_[TRAFFIC_SHADOW_QUADS * 4];
    traffic_decal_vertex_t light_vertices_[TRAFFIC_LIGHT_QUADS * 4];
    uint16_t indices_[TRAFFIC_SHADOW_QUADS * 6];
    resource_tie_t<material_u> shadow_material_;
    resource_tie_t<material_u> light_material_;
    r_proto_t* shadow_proto_ = nullptr;
    r_proto_t* light_proto_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
