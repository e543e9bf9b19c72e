// Vertex stream descriptions of the module's render geometry.
//
// A class of the module that draws geometry of its own (batches, gauges, segments, weather)
// describes its streams as static data: for each stream the fibre it feeds, which of the
// shared library's packet formats (zxshared/render/packet_format.h) its values take, and
// the routine that gives the place of its data inside the owning object, which the packet
// points at (r_packet_t::data). The formats are objects of another library, so a
// description names its format by a code; the fibre table made from the descriptions is
// completed while the module loads (in its static initialisation), when each code becomes
// the address of the library's format object. Until then the table is empty.
//
//     struct quad_t { float* positions; uint32_t colours[4]; uint32_t vertex_count; };
//     const game_vertex_streams_t quad_streams("quad",
//         {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&quad_t::positions>},
//          {3, GAME_FORMAT_UBYTE4, &game_stream_fetch<&quad_t::colours>}},
//         &game_stream_count<&quad_t::vertex_count>);
//     packet->vertex_fibres = quad_streams.get_table();
//     packet->data = &quad;
//
// The places are addresses in memory (the packet's buffer is the host's default buffer);
// a class whose streams lie in a device copy gives a fetch routine of its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "zxshared/render/r_packet.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The shared library's packet formats, by code.
enum game_packet_format_t : uint32_t {
    GAME_FORMAT_NONE,          // no stream
    GAME_FORMAT_FLOAT2,        // packet_float2
    GAME_FORMAT_FLOAT3,        // packet_float3
    GAME_FORMAT_FLOAT3_CONST,  // packet_float3_const
    GAME_FORMAT_FLOAT4,        // packet_float4
    GAME_FORMAT_UBYTE4,        // packet_ubyte4
    GAME_FORMAT_UBYTE4_CONST,  // packet_ubyte4_const
    GAME_FORMAT_USHORT1,       // packet_ushort1 (indices)
};

// The library's format object of a code; null for GAME_FORMAT_NONE or an unknown code.
const uint32_t* game_packet_format(game_packet_format_t format);

// One stream: the fibre it feeds (0 for the index stream), its format and the routine that
// fetches the place of its data from the packet.
struct game_stream_desc_t {
    unsigned fibre;
    game_packet_format_t format;
    r_fibre_fetch_fn fetch;
};

namespace vertex_streams_detail {
template <class M>
struct member_of;
template <class T, class OWNER>
struct member_of<T OWNER::*> {
    typedef OWNER owner_t;
    typedef T value_t;
};
}  // namespace vertex_streams_detail

// The fetch routine of a stream held in MEMBER of the owner the packet points at: the
// member's value when it is a pointer (data elsewhere, such as a buffer of the owner), the
// member's address when it is an array (data inside the owner). 0 when the packet has no
// owner.
template <auto MEMBER>
const uintptr_t* game_stream_fetch(uintptr_t* scratch, const r_packet_t* packet)
{
    typedef vertex_streams_detail::member_of<decltype(MEMBER)> member_t;
    const auto* owner = static_cast<const typename member_t::owner_t*>(packet->data);
    if (!owner) {
        *scratch = 0;
    } else if constexpr (std::is_pointer_v<typename member_t::value_t>) {
        *scratch = reinterpret_cast<uintptr_t>(owner->*MEMBER);
    } else {
        static_assert(std::is_array_v<typename member_t::value_t>, "a stream is held in a pointer or an array");
        *scratch = reinterpret_cast<uintptr_t>(&(owner->*MEMBER)[0]);
    }
    return scratch;
}

// The count routine that reads the vertex or index count from MEMBER of the owner the
// packet points at (any unsigned integer member); 0 when the packet has no owner.
template <auto MEMBER>
unsigned game_stream_count(const r_packet_t* packet)
{
    typedef vertex_streams_detail::member_of<decltype(MEMBER)> member_t;
    const auto* owner = static_cast<const typename member_t::owner_t*>(packet->data);
    return owner ? static_cast<unsigned>(owner->*MEMBER) : 0;
}

// A fibre table of N fibres made from descriptions and completed at module load. Define
// one at namespace scope (static storage); its table is empty before the module's static
// initialisation has reached it. A description whose fibre is N or more, or whose format
// is unknown, is left out with an error naming the table.
template <unsigned N>
class game_stream_table_t {
public:
    game_stream_table_t(const char* name, std::initializer_list<game_stream_desc_t> streams, r_fibre_count_fn count)
    {
        for (const game_stream_desc_t& stream : streams) complete(name, stream);
        table_.count = count;
    }

    const r_fibre_table_t<N>* get_table() const { return &table_; }

    game_stream_table_t(const game_stream_table_t&) = delete;
    game_stream_table_t& operator=(const game_stream_table_t&) = delete;

private:
    void complete(const char* name, const game_stream_desc_t& stream);

    r_fibre_table_t<N> table_{};
};

typedef game_stream_table_t<16> game_vertex_streams_t;  // a vertex packet's fibres 0 to 15
typedef game_stream_table_t<1> game_index_streams_t;    // an index packet's stream

// Reports a description that cannot be completed; true when it can.
bool game_stream_check(const char* name, const game_stream_desc_t& stream, unsigned fibre_count);

template <unsigned N>
void game_stream_table_t<N>::complete(const char* name, const game_stream_desc_t& stream)
{
    if (!game_stream_check(name, stream, N)) return;
    table_.fibres[stream.fibre] = {game_packet_format(stream.format), stream.fetch};
}

}  // namespace zelvo

#pragma GCC visibility pop
