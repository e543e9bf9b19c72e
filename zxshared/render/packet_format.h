// Packet format codes.
//
// A packet's fibre (one vertex attribute stream, or the index stream) names the format of
// its values by pointing at one of the 32-bit codes below; the graphics context reads the
// code to learn how the stream is laid out. A code is
//   type + 256 * components + 16777216 * flags,
// with the component type in the lowest byte, the component count in the next, the third
// byte zero (values tightly packed) and the flags in the highest byte. Clients that build
// their own codes use r_packet_format.
#pragma once

#include <cstdint>

namespace zelvo {

// The component type of a format (its lowest byte).
enum r_component_type_t : uint32_t {
    R_COMPONENT_UBYTE = 1,   // unsigned byte
    R_COMPONENT_USHORT = 3,  // unsigned 16-bit
    R_COMPONENT_FLOAT = 6,   // 32-bit float
};

// The flags of a format (its highest byte).
enum r_packet_format_flag_t : uint32_t {
    R_FORMAT_UBYTE = 0x1,  // set on both unsigned-byte forms
    R_FORMAT_CONST = 0x2,  // one value serves every vertex
};

// The code of a format.
constexpr uint32_t r_packet_format(uint32_t type, uint32_t components, uint32_t flags)
{
    return type + 256u * components + 16777216u * flags;
}

// The library's formats; fibre tables point at these objects.
extern const uint32_t packet_float1;        // one float
extern const uint32_t packet_float2;        // two floats
extern const uint32_t packet_float3;        // three floats
extern const uint32_t packet_float3_const;  // three floats for all vertices
extern const uint32_t packet_float4;        // four floats
extern const uint32_t packet_ushort1;       // one unsigned 16-bit value (indices)
extern const uint32_t packet_ubyte4;        // four unsigned bytes (a packed colour)
extern const uint32_t packet_ubyte4_const;  // four unsigned bytes for all vertices

}  // namespace zelvo
