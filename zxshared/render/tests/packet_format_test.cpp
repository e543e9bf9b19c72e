// The exported packet format codes: type + 256 * components + 16777216 * flags.
#include <gtest/gtest.h>

#include "zxshared/render/packet_format.h"

namespace zelvo {
namespace {

// Compares each exported format code, read through its address, with a written-out value and with
// the one r_packet_format composes from the listed parts.
TEST(packet_format, every_exported_code_has_its_type_components_and_flags)
{
    struct case_t {
        const char* name;
        const uint32_t* code;
        uint32_t type, components, flags, value;
    };
    const case_t cases[] = {
        {"packet_float1", &packet_float1, 6, 1, 0, 0x00000106},
        {"packet_float2", &packet_float2, 6, 2, 0, 0x00000206},
        {"packet_float3", &packet_float3, 6, 3, 0, 0x00000306},
        {"packet_float3_const", &packet_float3_const, 6, 3, 2, 0x02000306},
        {"packet_float4", &packet_float4, 6, 4, 0, 0x00000406},
        {"packet_ushort1", &packet_ushort1, 3, 1, 0, 0x00000103},
        {"packet_ubyte4", &packet_ubyte4, 1, 4, 1, 0x01000401},
        {"packet_ubyte4_const", &packet_ubyte4_const, 1, 4, 3, 0x03000401},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // For packet_float3_const, 6 + 256 * 3 + 16777216 * 2 gives 0x02000306. The literal
        // catches a mistake that the constant and the composing function share, which the next
        // check alone would miss.
        EXPECT_EQ(*c.code, c.value);
        EXPECT_EQ(*c.code, r_packet_format(c.type, c.components, c.flags));
        EXPECT_EQ((*c.code >> 16) & 0xFF, 0u);  // tightly packed
    }
}

}  // namespace
}  // namespace zelvo
