// One batch of the map components' road geometry.
//
// The map draws its roads and prefabs as flat quads gathered into batches of a fixed size:
// 4852 vertices (1213 quads) and 7278 16-bit indices. A batch is one block that holds its
// four arrays in place, and its proto's two packets read them there without a copy:
// positions (three floats), colours (four bytes), texture coordinates (two floats) and the
// indices. A batch is only ever filled by whole quads: the caller writes the four
// positions of the next quad at `vertex_count` and calls add_quad.
//
// Each batch is allocated on its own (map_batch_t::create) and owned through its pointer,
// so that growing the array of batches never moves one and the packets stay pointed at it.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/vec.h"

namespace zelvo {
class material_u;
class r_proto_t;
class unit_base_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned MAP_BATCH_VERTICES = 4852;
inline constexpr unsigned MAP_BATCH_INDICES = 7278;
inline constexpr unsigned MAP_BATCH_QUADS = MAP_BATCH_VERTICES / 4;
static_assert(MAP_BATCH_QUADS * 6 == MAP_BATCH_INDICES, "six indices a quad");

// Made by create, destroyed by destroy (which releases its proto); never copied.
struct map_batch_t {
    vec3_t positions[MAP_BATCH_VERTICES];
    float texcoords[MAP_BATCH_VERTICES][2];
    uint32_t colours[MAP_BATCH_VERTICES];
    uint16_t indices[MAP_BATCH_INDICES];
    uint32_t index_count;
    uint32_t vertex_count;
    r_proto_t* proto;  // owned (one reference): its packets read the arrays above

    // A new empty batch whose proto draws with material (may be null) and the packet
    // array; null when the memory or the proto cannot be had (the caller reports it).
    static map_batch_t* create(material_u* material, array_t<unit_base_t*>* parameter_packets);
    // Releases the proto and frees the batch; nothing for null.
    static void destroy(map_batch_t* batch);

    // Whether one more whole quad fits.
    bool has_room() const { return vertex_count + 4 <= MAP_BATCH_VERTICES; }
    // The quad whose four positions the caller wrote at vertex_count: its texture
    // coordinates, four times the colour and the indices v, v+1, v+2, v+2, v+1, v+3.
    // Refused (false) when no whole quad fits.
    bool add_quad(uint32_t colour, const float uv[4][2]);

    map_batch_t(const map_batch_t&) = delete;
    map_batch_t& operator=(const map_batch_t&) = delete;

private:
    map_batch_t() = default;
};

// Destroys every batch of the array and empties it.
void map_batches_clear(array_dyn_t<map_batch_t*>* batches);

}  // namespace zelvo

#pragma GCC visibility pop
