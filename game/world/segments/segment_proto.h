// Render protos of segment slots.
//
// Every segment builder makes the protos of its slots with make_segment_proto: a proto from
// the host's pool whose vertex packet and index packet point at (segment, slot) and read
// the slot's interleaved 36-byte vertices, its 16-bit indices and their counts through one
// stream table when the renderer asks, so the geometry is never copied. The proto's
// parameter packets are one of the module's three segment packet sets, which the game's
// rendering installs: set 0 the default lighting (the global default array until another
// is installed), set 1 without the truck's head lights, set 2 with its own scene light.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/array.h"

// The module's own names stay inside it (see game_entry.h).
namespace zelvo {
class material_u;
class r_packet_t;
class r_proto_t;
class unit_base_t;
}  // namespace zelvo

#pragma GCC visibility push(hidden)

namespace zelvo {

class segment_t;

inline constexpr uint32_t SEGMENT_PACKET_SETS = 3;

// The stream fibres of a segment vertex packet: the position, the normal, the colour and
// the texture coordinates for two texture units, all over the one vertex array.
inline constexpr unsigned SEGMENT_FIBRE_POSITION = 0;
inline constexpr unsigned SEGMENT_FIBRE_NORMAL = 2;
inline constexpr unsigned SEGMENT_FIBRE_COLOUR = 3;
inline constexpr unsigned SEGMENT_FIBRE_TEXCOORD0 = 8;
inline constexpr unsigned SEGMENT_FIBRE_TEXCOORD1 = 9;

// Installs the packet array of a set (0 to 2; null: none). The arrays are the caller's and
// must outlive the protos made with them. A set above 2 is refused with an error.
bool segment_install_packet_set(uint32_t set, array_t<unit_base_t*>* packets);
// The array of a set: set 1 and 2 as installed, any other number set 0, which is the
// global default array while nothing else is installed.
array_t<unit_base_t*>* segment_packet_set(uint32_t set);

// A new proto of the slot (one reference, the caller's) with the material (null: none) and the parameter packets of the set; the proto keeps the two packets. Null with
// an error when the host gives no proto or packet.
r_proto_t* make_segment_proto(segment_t* segment, uint32_t slot, material_u* material, uint32_t packet_set);

// What a segment packet reads: the slot's vertex or index array and count (null and 0 for
// a packet of no segment, or a slot the segment no longer has).
const void* segment_packet_vertices(const r_packet_t* packet);
const uint16_t* segment_packet_indices(const r_packet_t* packet);
unsigned segment_packet_vertex_count(const r_packet_t* packet);
unsigned segment_packet_index_count(const r_packet_t* packet);

}  // namespace zelvo

#pragma GCC visibility pop
