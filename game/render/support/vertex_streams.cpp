/*
 * Turns format codes into the addresses of the shared library's format objects and decides whether
 * a stream description may enter a fibre table. A table's constructor runs the check on each
 * description before it writes the fibre, so a refused one leaves its fibre untouched and the
 * others are still completed.
 */
#include "game/render/support/vertex_streams.h"

#include "zxcore/log/message.h"
#include "zxshared/render/packet_format.h"

namespace zelvo {

const uint32_t* game_packet_format(game_packet_format_t format)
{
    switch (format) {
    case GAME_FORMAT_NONE:
        return nullptr;
    case GAME_FORMAT_FLOAT2:
        return &packet_float2;
    case GAME_FORMAT_FLOAT3:
        return &packet_float3;
    case GAME_FORMAT_FLOAT3_CONST:
        return &packet_float3_const;
    case GAME_FORMAT_FLOAT4:
        return &packet_float4;
    case GAME_FORMAT_UBYTE4:
        return &packet_ubyte4;
    case GAME_FORMAT_UBYTE4_CONST:
        return &packet_ubyte4_const;
    case GAME_FORMAT_USHORT1:
        return &packet_ushort1;
    }
    // Reached by a value outside the enumeration, such as 99 cast to the type.
    return nullptr;
}

bool game_stream_check(const char* name, const game_stream_desc_t& stream, unsigned fibre_count)
{
    // Keeps the caller's write inside its array: a table of 16 fibres takes 0 to 15.
    if (stream.fibre >= fibre_count) {
        error("[streams] The stream table \"%s\" has %u fibres; a stream for fibre %u is left out.", name,
              fibre_count, stream.fibre);
        return false;
    }
    if (!game_packet_format(stream.format) || !stream.fetch) {
        error("[streams] The stream of fibre %u in the table \"%s\" has no format (code %u) or no fetch routine; "
              "it is left out.",
              stream.fibre, name, static_cast<unsigned>(stream.format));
        return false;
    }
    return true;
}

}  // namespace zelvo
