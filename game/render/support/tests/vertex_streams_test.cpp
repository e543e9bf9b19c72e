// Stream tables completed at load: formats of the shared library, places read from the
// owner (pointer members and array members), counts, and descriptions left out.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/render/support/vertex_streams.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/packet_format.h"

namespace zelvo {
namespace {

// Has the kinds of member the templates tell apart: pointers, whose value is the place, arrays,
// whose own address is the place, and counts of 32 and 16 bits.
struct owner_t {
    float* positions = nullptr;
    uint32_t colours[4] = {};
    float texcoords[8] = {};
    uint16_t* indices = nullptr;
    uint32_t vertex_count = 0;
    uint16_t index_count = 0;
};

// Completed in this program's static initialisation, as the module's tables are.
const game_vertex_streams_t owner_streams("owner",
                                          {{0, GAME_FORMAT_FLOAT3, &game_stream_fetch<&owner_t::positions>},
                                           {3, GAME_FORMAT_UBYTE4, &game_stream_fetch<&owner_t::colours>},
                                           {8, GAME_FORMAT_FLOAT2, &game_stream_fetch<&owner_t::texcoords>}},
                                          &game_stream_count<&owner_t::vertex_count>);
// An index table has a single fibre, so its stream must name fibre 0. The 16-bit count is widened
// to unsigned by the count routine.
const game_index_streams_t owner_indices("owner indices",
                                         {{0, GAME_FORMAT_USHORT1, &game_stream_fetch<&owner_t::indices>}},
                                         &game_stream_count<&owner_t::index_count>);

// Gives the place a fibre's routine finds for the packet. The routine writes it to scratch and
// returns a pointer to it, so it has to be read before this function returns.
uintptr_t fetch(const r_fibre_t& fibre, const r_packet_t& packet)
{
    uintptr_t scratch = 0;
    return *fibre.fetch(&scratch, &packet);
}

TEST(vertex_streams, codes_name_the_shared_library_formats)
{
    // The last case is a code outside the enumeration. The enumeration has a fixed underlying
    // type, so the cast is well defined and the value reaches the lookup unchanged.
    const struct {
        game_packet_format_t code;
        const uint32_t* format;
    } cases[] = {{GAME_FORMAT_NONE, nullptr},
                 {GAME_FORMAT_FLOAT2, &packet_float2},
                 {GAME_FORMAT_FLOAT3, &packet_float3},
                 {GAME_FORMAT_FLOAT3_CONST, &packet_float3_const},
                 {GAME_FORMAT_FLOAT4, &packet_float4},
                 {GAME_FORMAT_UBYTE4, &packet_ubyte4},
                 {GAME_FORMAT_UBYTE4_CONST, &packet_ubyte4_const},
                 {GAME_FORMAT_USHORT1, &packet_ushort1},
                 {static_cast<game_packet_format_t>(99), nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.code));
        // Compares addresses: a code must give the library's own object, not an equal copy.
        EXPECT_EQ(game_packet_format(c.code), c.format);
    }
}

TEST(vertex_streams, a_static_table_holds_its_formats_once_loaded)
{
    const r_vertex_fibre_table_t* table = owner_streams.get_table();
    EXPECT_EQ(table->fibres[0].format, &packet_float3);
    EXPECT_EQ(table->fibres[3].format, &packet_ubyte4);
    EXPECT_EQ(table->fibres[8].format, &packet_float2);
    // The fibres between the described ones must stay empty, so all of them are gone through and
    // not just 0, 3 and 8.
    for (unsigned i = 0; i < r_vertex_fibre_table_t::FIBRE_COUNT; ++i)
        EXPECT_EQ(table->has_fibre(i), i == 0 || i == 3 || i == 8) << i;
    EXPECT_EQ(owner_indices.get_table()->fibres[0].format, &packet_ushort1);
}

TEST(vertex_streams, places_and_counts_come_from_the_owner)
{
    // Just the addresses of these arrays are compared; their values play no part.
    float positions[6] = {};
    uint16_t indices[3] = {};
    owner_t owner;
    owner.positions = positions;
    owner.indices = indices;
    owner.vertex_count = 2;
    owner.index_count = 3;
    r_packet_t packet;
    // The routines cast this untyped pointer to owner_t, the class of the member they were made
    // for, so it must point at exactly that type.
    packet.data = &owner;

    const r_vertex_fibre_table_t* table = owner_streams.get_table();
    EXPECT_EQ(fetch(table->fibres[0], packet), reinterpret_cast<uintptr_t>(positions)) << "a pointer member";
    EXPECT_EQ(fetch(table->fibres[3], packet), reinterpret_cast<uintptr_t>(owner.colours)) << "an array member";
    EXPECT_EQ(fetch(table->fibres[8], packet), reinterpret_cast<uintptr_t>(owner.texcoords));
    EXPECT_EQ(table->count(&packet), 2u);
    EXPECT_EQ(fetch(owner_indices.get_table()->fibres[0], packet), reinterpret_cast<uintptr_t>(indices));
    EXPECT_EQ(owner_indices.get_table()->count(&packet), 3u);

    // Without an owner an array member must give 0 too, and not its offset from a null address.
    packet.data = nullptr;
    EXPECT_EQ(fetch(table->fibres[0], packet), 0u) << "a packet without owner";
    EXPECT_EQ(fetch(table->fibres[3], packet), 0u);
    EXPECT_EQ(table->count(&packet), 0u);
    packet.free();
}

TEST(vertex_streams, descriptions_that_cannot_be_completed_are_left_out)
{
    // Made before the table, because the errors are reported while the table is constructed.
    capture_log_t log;
    // Each description fails for its own reason: fibre 1 lies outside a table of one fibre, and
    // the code of the second gives no format. That makes the two errors expected below, and fibre
    // 0 stays empty.
    const game_index_streams_t table("bad", {{1, GAME_FORMAT_USHORT1, &game_stream_fetch<&owner_t::indices>},
                                             {0, GAME_FORMAT_NONE, &game_stream_fetch<&owner_t::indices>}},
                                     nullptr);
    EXPECT_FALSE(table.get_table()->has_fibre(0));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_TRUE(log.contains("\"bad\""));
    // A known format is not enough: without a fetch routine the fibre is left empty as well.
    const game_index_streams_t no_fetch("no fetch", {{0, GAME_FORMAT_USHORT1, nullptr}}, nullptr);
    EXPECT_FALSE(no_fetch.get_table()->has_fibre(0));
}

}  // namespace
}  // namespace zelvo
