// Reference rules of buffers, packets and protos, run against the recording stand-ins of
// the host's pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/r_buffer.h"
#include "zxshared/render/r_light.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/tests/gfx_stand_in.h"

namespace zelvo {
namespace {

using test::gfx_stand_in;

// Counts by address and never reads the objects, so it can also be asked about an object that was
// given back.
template <class T>
unsigned times_in(const std::vector<T*>& list, const T* object)
{
    return unsigned(std::count(list.begin(), list.end(), object));
}

class render_objects_t : public ::testing::Test {
protected:
    // Binds recording functions in place of the host's pools: an object handed back is noted in a
    // list and its memory stays, which is why the tests can read objects after their last release.
    void SetUp() override { test::bind_gfx_stand_ins(); }

    r_buffer_t& default_buffer() { return gfx_stand_in().default_buffer; }
    unsigned buffer_frees(const r_buffer_t* b) { return times_in(gfx_stand_in().freed_buffers, b); }
    unsigned packet_frees(const r_packet_t* p) { return times_in(gfx_stand_in().freed_packets, p); }
    unsigned proto_frees(const r_proto_t* p) { return times_in(gfx_stand_in().freed_protos, p); }
};

TEST_F(render_objects_t, a_buffer_released_to_zero_is_freed_unless_both_static_bits_are_set)
{
    struct case_t {
        uint32_t flags;
        bool freed;
    };
    // The first three rows show that neither bit protects a buffer alone. The last two show that
    // other bits change nothing, with or without the static pair.
    const case_t cases[] = {
        {0, true},
        {R_BUFFER_STATIC_FIRST, true},
        {R_BUFFER_STATIC_SECOND, true},
        {R_BUFFER_STATIC, false},
        {R_BUFFER_STATIC | 0x1 | 0x100, false},
        {0x1 | 0x100, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.flags);
        // Needed in each turn: the buffer may get the same stack address again, and a free
        // recorded for the previous row would be counted for this one.
        test::gfx_stand_in_reset();
        r_buffer_t buffer;
        buffer.flags = c.flags;
        // A buffer starts with 0 references, unlike packets and protos, which start with 1. Two
        // calls make it 2, so the first release must not free it.
        buffer.add_ref();
        buffer.add_ref();
        buffer.release();
        EXPECT_EQ(buffer_frees(&buffer), 0u);
        buffer.release();
        EXPECT_EQ(buffer.ref_count, 0u);
        // The count reaches 0 in either case; the static bits stop only the hand-over to the host.
        EXPECT_EQ(buffer_frees(&buffer), c.freed ? 1u : 0u);
    }
}

// One packet on two buffers and in a proto, step by step: the counts of the default buffer,
// of buffer a and of the packet, and how often the host was handed a or the packet.
TEST_F(render_objects_t, packets_hold_their_buffer_and_protos_hold_their_packets)
{
    r_buffer_t a;
    r_packet_t* packet = nullptr;
    r_proto_t proto;
    struct step_t {
        const char* what;
        std::function<void()> act;
        unsigned default_refs, a_refs, a_frees, packet_refs, packet_frees;
    };
    // Rows depend on the ones before. Setting a again while the packet is its only holder must not
    // pass through 0, or a free would be recorded. Near the end the proto holds the packet twice,
    // once per slot; free() takes it from 2 to 0, the packet's own free then lets a go from 1 to
    // 0, and both are handed back once.
    const step_t steps[] = {
        {"the host's default buffer", [] {}, 1, 0, 0, 0, 0},
        {"a new packet holds the default buffer", [&] { packet = new r_packet_t; }, 2, 0, 0, 1, 0},
        {"set_buffer(a)", [&] { packet->set_buffer(&a); }, 1, 1, 0, 1, 0},
        {"set_buffer(a) as a's only holder", [&] { packet->set_buffer(&a); }, 1, 1, 0, 1, 0},
        {"a second holder of a", [&] { a.add_ref(); }, 1, 2, 0, 1, 0},
        {"set_buffer(a) with a held twice", [&] { packet->set_buffer(&a); }, 1, 2, 0, 1, 0},
        {"the second holder lets a go", [&] { a.release(); }, 1, 1, 0, 1, 0},
        {"the proto takes the packet as vertex packet 1", [&] { proto.set_vpacket(1, packet); }, 1, 1, 0, 2, 0},
        {"and as index packet", [&] { proto.set_ipacket(packet); }, 1, 1, 0, 3, 0},
        {"the creator lets the packet go", [&] { packet->release(); }, 1, 1, 0, 2, 0},
        {"free releases both slots", [&] { proto.free(); }, 1, 0, 1, 0, 1},
        {"a second free does nothing", [&] { proto.free(); }, 1, 0, 1, 0, 1},
    };
    for (const step_t& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(default_buffer().ref_count, s.default_refs);
        EXPECT_EQ(a.ref_count, s.a_refs);
        EXPECT_EQ(buffer_frees(&a), s.a_frees);
        if (packet) {
            EXPECT_EQ(packet->ref_count, s.packet_refs);
        }
        EXPECT_EQ(packet_frees(packet), s.packet_frees);
    }
    // The pool's free released the buffer and cleared the packet's own words only.
    EXPECT_EQ(packet->buffer, nullptr);
    EXPECT_EQ(proto.vpacket[1], nullptr);
    EXPECT_EQ(proto.ipacket, nullptr);
    EXPECT_EQ(default_buffer().ref_count, 1u);
    // The recording pool does not delete, so the test that made the packet with new does.
    delete packet;
}

TEST_F(render_objects_t, a_new_packet_is_clear_and_free_keeps_its_tables_and_data)
{
    static const r_vertex_fibre_table_t vertex_table = {};
    int data = 0;
    r_packet_t packet;
    EXPECT_EQ(packet.ref_count, 1u);
    EXPECT_EQ(packet.buffer, &default_buffer());
    EXPECT_EQ(packet.host_word, 0u);
    EXPECT_EQ(packet.vertex_fibres, nullptr);
    EXPECT_EQ(packet.index_fibres, nullptr);
    EXPECT_EQ(packet.data, nullptr);
    EXPECT_EQ(packet.user_pointer, nullptr);
    EXPECT_EQ(packet.user_word, 0u);

    // Every value differs from the cleared one, so that what free() resets can be told from what
    // it leaves.
    packet.host_word = 7;
    packet.vertex_fibres = &vertex_table;
    packet.data = &data;
    packet.user_word = 3;
    // Releases the buffer, taking the default buffer from 2 to 1, and clears the host's word.
    // Tables, data and user word stay, so they must be set again before the packet serves another
    // purpose.
    packet.free();
    EXPECT_EQ(packet.buffer, nullptr);
    EXPECT_EQ(packet.host_word, 0u);
    EXPECT_EQ(packet.vertex_fibres, &vertex_table);
    EXPECT_EQ(packet.data, &data);
    EXPECT_EQ(packet.user_word, 3u);
    EXPECT_EQ(default_buffer().ref_count, 1u);
    // The buffer pointer is null by now, so a second free does not take the default buffer's own
    // reference.
    packet.free();
    EXPECT_EQ(default_buffer().ref_count, 1u);
}

TEST_F(render_objects_t, a_fresh_proto_frees_to_nothing_and_keeps_its_packets_flags_and_word)
{
    r_proto_t proto;
    EXPECT_EQ(proto.ref_count, 1u);
    array_dyn_t<unit_base_t*> packets;
    proto.parameter_packets = &packets;
    proto.flags = R_PROTO_QUEUED | R_PROTO_FIBRE_WARNED;
    proto.draw_value = 2;
    // Lets go of what the proto references, here nothing. The queued flag survives, and the
    // pointer to the parameter packets is neither cleared nor followed to free them.
    proto.free();
    proto.free();
    EXPECT_EQ(proto.vpacket[0], nullptr);
    EXPECT_EQ(proto.vpacket[1], nullptr);
    EXPECT_EQ(proto.ipacket, nullptr);
    EXPECT_EQ(proto.material, nullptr);
    EXPECT_EQ(proto.parameter_packets, &packets);
    EXPECT_EQ(proto.flags, uint32_t(R_PROTO_QUEUED | R_PROTO_FIBRE_WARNED));
    EXPECT_EQ(proto.draw_value, 2u);
    EXPECT_EQ(proto.ref_count, 1u);
}

TEST_F(render_objects_t, the_last_release_hands_packets_and_protos_to_the_host_once)
{
    r_proto_t proto;
    // The count goes 1, 2, 1, 0, and only the step to 0 reaches the host.
    proto.add_ref();
    proto.release();
    EXPECT_EQ(proto_frees(&proto), 0u);
    proto.release();
    EXPECT_EQ(proto_frees(&proto), 1u);

    r_packet_t packet;
    // A new packet holds the default buffer, so its last release has to bring that count back to 1
    // as well.
    packet.release();
    EXPECT_EQ(packet_frees(&packet), 1u);
    EXPECT_EQ(packet.buffer, nullptr);  // the pool's free ran
    EXPECT_EQ(default_buffer().ref_count, 1u);

    // A release more than referenced is reported and hands nothing back again.
    capture_log_t log;
    // Packet and proto are at 0 after their last release; the buffer below starts at 0 and was
    // never referenced. Each extra release gives one error, 3 in all, and the count stays at 0
    // instead of wrapping round to a huge unsigned value.
    packet.release();
    proto.release();
    r_buffer_t buffer;
    buffer.release();
    EXPECT_EQ(packet_frees(&packet), 1u);
    EXPECT_EQ(proto_frees(&proto), 1u);
    EXPECT_EQ(buffer_frees(&buffer), 0u);
    EXPECT_EQ(packet.ref_count, 0u);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 3u);
    EXPECT_TRUE(log.contains("released more often than referenced", message_t::TYPE_ERROR));
}

TEST_F(render_objects_t, setters_refuse_what_they_cannot_hold)
{
    capture_log_t log;
    r_packet_t packet;
    r_proto_t proto;
    // There are two vertex slots, 0 and 1, so index 2 is refused before anything is stored, and
    // the packet's count stays at 1.
    proto.set_vpacket(2, &packet);
    proto.set_vpacket(0, nullptr);
    proto.set_ipacket(nullptr);
    // Null is refused, not taken as a wish to clear: the packet keeps the buffer it had. The way
    // to empty a packet or proto is free().
    packet.set_buffer(nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 4u);
    EXPECT_EQ(packet.ref_count, 1u);
    EXPECT_EQ(packet.buffer, &default_buffer());
    EXPECT_EQ(proto.vpacket[0], nullptr);
    EXPECT_EQ(proto.vpacket[1], nullptr);
    EXPECT_EQ(proto.ipacket, nullptr);
    packet.free();
}

TEST_F(render_objects_t, without_the_host_functions_objects_are_kept_with_an_error)
{
    // Set before the packet is made, because the constructor is what asks for the default buffer.
    // Without one the packet is still usable, with a null buffer and an error in the log.
    gfx_stand_in().gives_default_buffer = false;
    capture_log_t log;
    r_packet_t packet;
    EXPECT_EQ(packet.buffer, nullptr);
    EXPECT_TRUE(log.contains("no default buffer", message_t::TYPE_ERROR));
    packet.free();  // nothing to release

    // Takes away all host functions, so each last release below finds nobody to hand its object to
    // and must report that without crashing.
    host_api_bind(nullptr);
    log.clear();
    r_buffer_t buffer;
    buffer.add_ref();
    buffer.release();
    // Sets the count outright, so that the next release is the last one whatever happened to the
    // packet before.
    packet.ref_count = 1;
    packet.release();
    r_proto_t proto;
    proto.release();
    EXPECT_TRUE(log.contains("[sys] host function 'gfx_free_buffer' called, but the host does not export it",
                             message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[sys] host function 'gfx_free_packet' called, but the host does not export it",
                             message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[sys] host function 'gfx_free_proto' called, but the host does not export it",
                             message_t::TYPE_ERROR));
    EXPECT_TRUE(gfx_stand_in().freed_buffers.empty());
}

// A refill driver that records its calls.
class counting_driver_t : public r_buffer_base_t {
public:
    using r_buffer_base_t::r_buffer_base_t;
    void* lock(uint32_t, uint32_t) override { return nullptr; }
    void unlock() override {}
    void invalidate() override {}
    // The only override that does something: it goes on to the base's refill, which calls the
    // buffer's callback.
    void validate() override { standard_refill(); }
};

TEST_F(render_objects_t, a_refill_driver_links_itself_and_refills_through_the_callback)
{
    // Static because the lambda captures nothing and can still use a static local. It is set to 0
    // separately, since the initial value would not return if the test ran twice in one process.
    static int refills;
    refills = 0;
    r_buffer_t buffer;
    buffer.standard_refill();  // no callback: nothing
    buffer.refill = [](r_buffer_t* b) {
        ++refills;
        // The callback relies on the driver being linked already when a refill runs.
        EXPECT_NE(b->driver, nullptr);
    };
    {
        // The constructor links both ways, buffer to driver and driver to buffer. The block ends
        // the driver's life before the buffer's, and its destructor has to clear the buffer's
        // pointer, which would otherwise dangle.
        counting_driver_t driver(&buffer);
        EXPECT_EQ(buffer.driver, &driver);
        EXPECT_EQ(driver.buffer, &buffer);
        driver.validate();
        EXPECT_EQ(refills, 1);
    }
    EXPECT_EQ(buffer.driver, nullptr);
}

TEST(render_light, a_light_is_21_zero_words)
{
    const r_light_t light;
    // Looks at the raw bytes, so a field added later without an initial value, or one that changes
    // the size of 84 bytes, is noticed without naming any field.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&light);
    EXPECT_EQ(sizeof light, 21u * 4u);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof light, [](unsigned char b) { return b == 0; }));
}

}  // namespace
}  // namespace zelvo
