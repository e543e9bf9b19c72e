// The network layer: the manager's registry and locks, sockets and their packets, the
// interface kinds, and the "udp" kind against a plain UDP socket of the test on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/net_kinds.h"
#include "host/net_manager.h"
#include "host/net_sock.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// A kind of the test: its interfaces record every datagram they are asked to send.
std::vector<std::vector<uint8_t>> probe_sent;

// Reporting the full length makes each send look successful. Any host and port are accepted, so
// tests can pass "any" and 0 and look only at what reaches probe_sent.
class probe_iface_t : public net_iface_t {
public:
    int send(net_saddr_t*, const void* data, int length) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        probe_sent.emplace_back(bytes, bytes + length);
        return length;
    }
    int set_address(net_saddr_t*, const char*, int) override { return 0; }
    net_saddr_t* alloc_address() override { return new_address(); }
    int free_address(net_saddr_t* address) override { return release_address(address); }
};

// This object is static and is registered again for each fixture test, so tests give back their
// interfaces and records before they end.
net_kind_t probe_kind = {"probe",
                         [] { return static_cast<net_iface_t*>(new probe_iface_t); },
                         [](net_iface_t* iface) { delete iface; },
                         {},
                         {}};
constexpr int PROBE_KEY = 7;

// Reads the low byte first: 0x34 0x12 gives 0x1234. The caller must make sure that at + 1 is
// inside the vector.
uint16_t u16_at(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The step of 7 repeats only after 256 bytes, so neighbouring 128-byte chunks differ: with seed 3
// the first starts at 3 and the second at 3 + 896, which is 131 as a byte. A swapped or repeated
// chunk therefore fails a comparison.
std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// A started layer on an empty scheduler; at the end every process is shut down and the
// manager, once nothing locks it any more, dies with the others.
class net_layer : public testing::Test {
protected:
    // The manager is itself a process in the list, so the list has to exist before net_start. The
    // probe kind needs a running manager and comes last.
    void SetUp() override
    {
        probe_sent.clear();
        ASSERT_TRUE(process_list_init());
        ASSERT_TRUE(sys_clocks_create());
        manager_ = net_start();
        ASSERT_NE(manager_, nullptr);
        ASSERT_TRUE(net_iface_register(&probe_kind, PROBE_KEY));
    }
    // The manager dies only when its lock count is zero. A test that leaves an interface, a socket
    // or a queued packet behind therefore fails here, after the ten frames are used up, and not in
    // its own body.
    void TearDown() override
    {
        process_terminate_all();
        for (int frame = 0; frame < 10 && process_frame() != 0; ++frame) {}
        EXPECT_EQ(process_count(), 0u);
        EXPECT_EQ(net_manager(), nullptr);
        sys_clocks_destroy();
    }

    // An interface of the key with a record set to host and port.
    net_iface_t* iface(int key) { return net_iface_alloc(key); }
    // The caller owns one reference to the returned record and gives it back with
    // net_iface_saddr_free. The checks are EXPECT because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    net_saddr_t* address(net_iface_t* of, const char* host, int port)
    {
        net_saddr_t* record = net_iface_saddr_alloc(of);
        EXPECT_NE(record, nullptr);
        EXPECT_EQ(net_iface_set(of, record, host, port), 0);
        return record;
    }

    // Being a member, the log is constructed before SetUp runs, so it also catches the messages of
    // net_start.
    capture_log_t log_;
    net_manager_t* manager_ = nullptr;
};

TEST_F(net_layer, starting_registers_the_three_kinds_once)
{
    std::vector<std::string> registered;
    // Other start-up messages are filtered out, so only the set and order of the registrations
    // matter. The probe is last because SetUp registers it after net_start has added its own
    // three.
    for (const capture_log_t::entry_t& e : log_.entries)
        if (e.text.find("registering device") != std::string::npos) registered.push_back(e.text);
    const std::vector<std::string> expected = {"[net] registering device (ipx)", "[net] registering device (loop)",
                                               "[net] registering device (udp)", "[net] registering device (probe)"};
    EXPECT_EQ(registered, expected);
    // Starting again must hand back the running manager, which is also the process listed as
    // "net".
    EXPECT_EQ(net_start(), manager_);
    EXPECT_EQ(process_get("net"), manager_);
    net_iface_t* loop = iface(NET_KIND_LOOP);
    net_iface_t* udp = iface(NET_KIND_UDP);
    net_iface_t* ipx = iface(NET_KIND_IPX);
    ASSERT_TRUE(loop && udp && ipx);
    EXPECT_STREQ(loop->kind->name, "loop");
    EXPECT_STREQ(udp->kind->name, "udp");
    EXPECT_STREQ(ipx->kind->name, "ipx");
    // A key that no kind was registered under gives null.
    EXPECT_EQ(iface(99), nullptr);
    for (net_iface_t* i : {loop, udp, ipx}) net_iface_free(i);
}

// A plain TEST has no SetUp, so no layer is started. The first assertion also proves that no
// earlier test left its manager alive.
TEST(net_without_manager, every_export_answers_its_failure_value)
{
    ASSERT_EQ(net_manager(), nullptr);
    capture_log_t log;
    EXPECT_FALSE(net_iface_register(&probe_kind, PROBE_KEY));
    EXPECT_EQ(net_iface_alloc(NET_KIND_UDP), nullptr);
    int anything = 0;
    EXPECT_EQ(net_iface_add(&anything), nullptr);
    EXPECT_FALSE(net_iface_del(&anything));
    EXPECT_EQ(net_sock_alloc(), nullptr);
    EXPECT_TRUE(log.contains("[net] net_sock_alloc: the network layer is not started", message_t::TYPE_ERROR));

    // Without a manager there are no sockets or interfaces: the handle operations refuse null.
    const net_part_t part = {"x", 1};
    uint8_t buffer[4];
    EXPECT_EQ(net_sock_iface(nullptr, nullptr), nullptr);
    EXPECT_EQ(net_sock_bind(nullptr, 1), -1);
    EXPECT_EQ(net_sock_connect(nullptr, 1), -1);
    EXPECT_EQ(net_sock_sendv(nullptr, &part, 1, false), -1);
    EXPECT_EQ(net_sock_sendtov(nullptr, &part, 1, false, 1, nullptr), -1);
    EXPECT_EQ(net_sock_avail(nullptr), -1);
    EXPECT_EQ(net_sock_recv(nullptr, buffer, 4), -1);
    EXPECT_EQ(net_sock_recvfrom(nullptr, buffer, 4, nullptr, nullptr), -1);
    EXPECT_EQ(net_sock_close(nullptr), -1);
    net_sock_free(nullptr);
    EXPECT_EQ(net_iface_create(nullptr), -1);
    EXPECT_EQ(net_iface_destroy(nullptr), -1);
    EXPECT_EQ(net_iface_ioctl(nullptr, 0, 0), -1);
    EXPECT_EQ(net_iface_set(nullptr, nullptr, "any", 0), -1);
    EXPECT_EQ(net_iface_connect(nullptr, nullptr), -1);
    EXPECT_EQ(net_iface_bind(nullptr, nullptr), -1);
    EXPECT_EQ(net_iface_send(nullptr, nullptr, buffer, 1), -1);
    EXPECT_EQ(net_iface_recv(nullptr, nullptr, buffer, 4), -1);
    EXPECT_EQ(net_iface_saddr_alloc(nullptr), nullptr);
    EXPECT_EQ(net_iface_saddr_free(nullptr, nullptr), -1);
    EXPECT_EQ(net_iface_get_address(nullptr), nullptr);
    net_iface_free(nullptr);
}

// Each refused payload must leave the lock count as it was, since every queued chunk would add a
// lock. The valid payload at the end shows that the limit itself is still accepted.
TEST_F(net_layer, sendv_refuses_empty_malformed_and_oversized_payloads_and_queues_nothing)
{
    net_iface_t* probe = iface(PROBE_KEY);
    net_sock_t* socket = net_sock_alloc();
    ASSERT_TRUE(probe && socket);
    // One byte over the limit. The limit is 10233: with the 7 header bytes it makes a datagram of
    // 10240.
    const std::vector<uint8_t> big = pattern(NET_MAX_PAYLOAD + 1, 1);
    const char* bytes = "abc";
    struct send_case_t {
        const char* title;
        std::vector<net_part_t> parts;
        int count;
        int result;
    };
    // The last case adds up to 6 * 10000 + 5537 = 65537, which a 16-bit sum would see as 1 and let
    // through. The 10000 + 234 case checks that the limit applies to the total and not to each
    // part.
    const send_case_t cases[] = {
        {"no parts", {}, 0, -1},
        {"negative count", {{bytes, 3}}, -1, -1},
        {"only empty parts", {{bytes, 0}, {nullptr, 0}}, 2, -1},
        {"negative length", {{bytes, 3}, {bytes, -2}}, 2, -1},
        {"null data", {{nullptr, 5}}, 1, -1},
        {"10234 bytes", {{big.data(), NET_MAX_PAYLOAD + 1}}, 1, -1},
        {"10234 bytes in two parts", {{big.data(), 10000}, {big.data(), 234}}, 2, -1},
        {"lengths that wrap 16 bits",
         {{big.data(), 10000},
          {big.data(), 10000},
          {big.data(), 10000},
          {big.data(), 10000},
          {big.data(), 10000},
          {big.data(), 10000},
          {big.data(), 5537}},
         7,
         -1},
    };
    for (const send_case_t& c : cases) {
        SCOPED_TRACE(c.title);
        const int before = manager_->lock_count;
        // A new record is made in every round and stays with the interface until the loop at the
        // end. Records take no manager lock, so the count can be compared directly.
        EXPECT_EQ(net_sock_sendtov(socket, c.parts.empty() ? nullptr : c.parts.data(), c.count, false, 1,
                                   address(probe, "any", 0)),
                  c.result);
        // The test's record reference stays; nothing else was taken.
        EXPECT_EQ(manager_->lock_count, before);
    }
    // Without a peer sendv has nowhere to send.
    const net_part_t part = {bytes, 3};
    EXPECT_EQ(net_sock_sendv(socket, &part, 1, false), -1);
    EXPECT_TRUE(socket->send_queue_0.is_empty());
    EXPECT_TRUE(socket->send_queue_1.is_empty());

    // Exactly the limit must pass. The true argument puts the packet in send_queue_1.
    const net_part_t largest = {big.data(), NET_MAX_PAYLOAD};
    net_saddr_t* peer = address(probe, "any", 0);
    net_sock_iface(socket, peer);
    EXPECT_EQ(net_sock_sendv(socket, &largest, 1, true), NET_MAX_PAYLOAD);
    EXPECT_EQ(socket->send_queue_1.get_count(), 1u);
    net_sock_free(socket);
    // Freeing the socket sent its queue. One datagram means that none of the refused payloads had
    // been queued.
    ASSERT_EQ(probe_sent.size(), 1u);
    EXPECT_EQ(probe_sent[0].size(), NET_DATAGRAM_SIZE);
    // Eight cases and the final peer left nine records, each with one reference once the socket is
    // gone. Freeing the head removes it from the list, so the loop reaches zero.
    while (probe->live_addresses > 0) {
        net_saddr_t* record = static_cast<net_saddr_t*>(probe_kind.addresses.get_head()->value);
        net_iface_saddr_free(probe, record);
    }
    net_iface_free(probe);
}

TEST_F(net_layer, a_packet_fills_128_byte_chunks_and_takes_the_port_and_address)
{
    net_iface_t* probe = iface(PROBE_KEY);
    net_sock_t* socket = net_sock_alloc();
    net_saddr_t* peer = address(probe, "any", 0);
    ASSERT_EQ(net_sock_iface(socket, peer), peer);
    // One reference belongs to the maker and one to the socket.
    EXPECT_EQ(peer->references, 2);
    ASSERT_EQ(net_sock_bind(socket, 0x1234), 0);
    ASSERT_EQ(net_sock_connect(socket, 0x0042), 0);

    const std::vector<uint8_t> data = pattern(300, 3);
    // Chunk borders ignore part borders: the first chunk takes the 100 bytes of the first part,
    // nothing from the empty one and 28 from the third.
    const net_part_t parts[] = {{data.data(), 100}, {data.data() + 100, 0}, {data.data() + 100, 200}};
    const int locks = manager_->lock_count;
    EXPECT_EQ(net_sock_sendv(socket, parts, 3, false), 300);
    // Each chunk holds one lock: 300 bytes need 128 + 128 + 44, so three chunks.
    EXPECT_EQ(manager_->lock_count, locks + 3);
    ASSERT_EQ(socket->send_queue_0.get_count(), 1u);
    const net_chunk_t* first = static_cast<const net_chunk_t*>(socket->send_queue_0.get_head()->value);
    EXPECT_EQ(first->total, 300);
    EXPECT_EQ(first->port, 0x0042);
    EXPECT_EQ(first->address, peer);
    // The queued packet keeps its own reference, so the record outlives a change of the socket's
    // peer.
    EXPECT_EQ(peer->references, 3);
    const uint16_t used[] = {128, 128, 44};
    const net_chunk_t* chunk = first;
    for (unsigned i = 0; i < 3; ++i, chunk = chunk->next) {
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->used, used[i]);
        EXPECT_EQ(std::memcmp(chunk->data, data.data() + 128 * i, used[i]), 0);
    }
    EXPECT_EQ(chunk, nullptr);

    net_sock_free(socket);
    // The count in locks already included the interface and the socket. The three chunk locks are
    // gone again and so is the socket's, which leaves only the interface's.
    EXPECT_EQ(manager_->lock_count, locks - 1);  // the chunks and the socket are gone
    EXPECT_EQ(peer->references, 1);
    ASSERT_EQ(probe_sent.size(), 1u);
    const std::vector<uint8_t>& datagram = probe_sent[0];
    // Seven header bytes precede the payload: destination port at 0, source port at 2, payload
    // length at 4, each low byte first, and the queue flag at 6.
    ASSERT_EQ(datagram.size(), 307u);
    EXPECT_EQ(u16_at(datagram, 0), 0x0042);
    EXPECT_EQ(u16_at(datagram, 2), 0x1234);
    EXPECT_EQ(u16_at(datagram, 4), 300);
    EXPECT_EQ(datagram[6], 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), datagram.begin() + 7));
    net_iface_saddr_free(probe, peer);
    EXPECT_EQ(probe->live_addresses, 0);
    net_iface_free(probe);
}

TEST_F(net_layer, ports_are_16_bit_and_connect_needs_bind)
{
    net_sock_t* socket = net_sock_alloc();
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->local_port, NET_PORT_NONE);
    EXPECT_EQ(socket->remote_port, NET_PORT_NONE);
    // Connecting before binding must fail and leave the flags untouched.
    EXPECT_EQ(net_sock_connect(socket, 80), -1);
    EXPECT_EQ(socket->flags, 0u);
    struct port_case_t {
        int port;
        int bind_result;
    };
    // The refused values would turn into other ports if cut to 16 bits: 0x10000 into 0, and -1 and
    // 0x1FFFF into 0xFFFF. The range must be checked before the value is narrowed.
    const port_case_t cases[] = {{0, 0}, {0xFFFE, 0}, {0xFFFF, -1}, {0x10000, -1}, {-1, -1}, {0x1FFFF, -1}};
    for (const port_case_t& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(net_sock_bind(socket, c.port), c.bind_result);
    }
    // The second bind replaced port 0, and the four refusals after it left 0xFFFE in place.
    EXPECT_EQ(socket->local_port, 0xFFFE);
    EXPECT_EQ(socket->flags, unsigned(net_sock_t::FLAG_BOUND));
    EXPECT_EQ(net_sock_connect(socket, 0x10000), -1);
    EXPECT_EQ(net_sock_connect(socket, 80), 0);
    EXPECT_EQ(socket->remote_port, 80);
    // Closing resets the socket but does not free it: the handle stays valid, its receive calls
    // answer -1, and net_sock_free is still needed.
    EXPECT_EQ(net_sock_close(socket), 0);
    EXPECT_EQ(socket->local_port, NET_PORT_NONE);
    EXPECT_EQ(socket->flags, 0u);
    EXPECT_EQ(net_sock_avail(socket), -1);
    uint8_t buffer[8];
    EXPECT_EQ(net_sock_recv(socket, buffer, sizeof buffer), -1);
    net_sock_free(socket);
}

TEST_F(net_layer, closing_sends_the_flag_1_queue_first)
{
    net_iface_t* probe = iface(PROBE_KEY);
    net_sock_t* socket = net_sock_alloc();
    net_saddr_t* peer = address(probe, "any", 0);
    net_sock_iface(socket, peer);
    net_sock_bind(socket, 5);
    net_sock_connect(socket, 6);
    const net_part_t first = {"first", 5}, second = {"second", 6}, urgent = {"urgent", 6};
    EXPECT_EQ(net_sock_sendv(socket, &first, 1, false), 5);
    EXPECT_EQ(net_sock_sendv(socket, &second, 1, false), 6);
    // The packet queued last goes to the flag 1 queue, with its own port 9 in place of the
    // connected 6.
    EXPECT_EQ(net_sock_sendtov(socket, &urgent, 1, true, 9, peer), 6);
    EXPECT_TRUE(probe_sent.empty());  // nothing leaves before the close
    EXPECT_EQ(net_sock_close(socket), 0);
    ASSERT_EQ(probe_sent.size(), 3u);
    const char* const payloads[] = {"urgent", "first", "second"};
    const uint16_t ports[] = {9, 6, 6};
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t>& d = probe_sent[i];
        EXPECT_EQ(u16_at(d, 0), ports[i]);
        // The source port is the bound one for all three, even where the destination was given
        // with the call.
        EXPECT_EQ(u16_at(d, 2), 5);
        EXPECT_EQ(d[6], i == 0 ? 1 : 0);
        EXPECT_EQ(std::string(d.begin() + 7, d.end()), payloads[i]);
    }
    EXPECT_EQ(peer->references, 1);  // the close gave the peer up and the packets went
    // The close has emptied both queues, so freeing must not send anything again.
    net_sock_free(socket);
    EXPECT_EQ(probe_sent.size(), 3u);
    net_iface_saddr_free(probe, peer);
    net_iface_free(probe);
}

// The caller still sees success, the full 5 bytes, but no chunk is locked, nothing is queued and
// the packet takes no reference. The two that remain are the maker's and the socket's.
TEST_F(net_layer, packets_for_a_local_interface_are_dropped)
{
    net_iface_t* loop = iface(NET_KIND_LOOP);
    net_sock_t* socket = net_sock_alloc();
    net_saddr_t* peer = address(loop, "ignored", 77);
    EXPECT_EQ(peer->loop_port, 77);
    net_sock_iface(socket, peer);
    const int locks = manager_->lock_count;
    const net_part_t part = {"hello", 5};
    EXPECT_EQ(net_sock_sendv(socket, &part, 1, false), 5);
    EXPECT_EQ(manager_->lock_count, locks);
    EXPECT_TRUE(socket->send_queue_0.is_empty());
    EXPECT_EQ(peer->references, 2);
    net_sock_free(socket);
    net_iface_saddr_free(loop, peer);
    EXPECT_EQ(loop->live_addresses, 0);
    net_iface_free(loop);
}

TEST_F(net_layer, address_texts_of_the_kinds)
{
    net_iface_t* ipx = iface(NET_KIND_IPX);
    net_iface_t* udp = iface(NET_KIND_UDP);
    net_iface_t* loop = iface(NET_KIND_LOOP);
    struct text_case_t {
        net_iface_t* iface;
        const char* host;
        int port;
        const char* text;
    };
    // The ipx kind reads the host as raw bytes and prints six of them in hex, so "abcdefgh" loses
    // its last two. The words "any" and "bcast" are matched first and give all zeros or all ones.
    // The udp kind wants dotted numbers or one of its words, and the loop kind prints the same
    // text whatever it was given.
    const text_case_t cases[] = {
        {ipx, "\x0a\xf0\x01\x02\x03\x04", 5000, "0000:0af001020304:5000"},
        {ipx, "\x0a\xf0", 7, "0000:0af000000000:7"},  // a short host fills only its own bytes
        {ipx, "abcdefgh", 1, "0000:616263646566:1"},
        {ipx, "any", 0, "0000:000000000000:0"},
        {ipx, "bcast", 65535, "0000:ffffffffffff:65535"},
        {udp, "127.0.0.1", 5000, "127.0.0.1:5000"},
        {udp, "any", 1, "0.0.0.0:1"},
        {udp, "loop", 80, "127.0.0.1:80"},
        {udp, "bcast", 9, "255.255.255.255:9"},
        {udp, "10.1.2.254", 65535, "10.1.2.254:65535"},
        {loop, "whatever", 3, "loop"},
    };
    for (const text_case_t& c : cases) {
        SCOPED_TRACE(c.text);
        net_saddr_t* record = address(c.iface, c.host, c.port);
        EXPECT_STREQ(net_iface_get_address(record), c.text);
        net_iface_saddr_free(c.iface, record);
    }
    // Refused: hosts that are no address, ports beyond 16 bits, records of another kind.
    net_saddr_t* record = net_iface_saddr_alloc(udp);
    EXPECT_EQ(net_iface_set(udp, record, "300.1.2.3", 1), -1);
    EXPECT_TRUE(log_.contains("[udp] invalid address (300.1.2.3)", message_t::TYPE_ERROR));
    // Host names are not resolved: only the kind's own words and numeric addresses are accepted.
    EXPECT_EQ(net_iface_set(udp, record, "localhost", 1), -1);
    EXPECT_EQ(net_iface_set(udp, record, nullptr, 1), -1);
    EXPECT_EQ(net_iface_set(udp, record, "any", 65536), -1);
    // The record belongs to udp, so ipx must refuse to set it, print it or free it. The failed
    // free leaves the record intact for its owner to free below.
    EXPECT_EQ(net_iface_set(ipx, record, "any", 1), -1);
    EXPECT_EQ(net_iface_set(udp, nullptr, "any", 1), -1);
    EXPECT_EQ(ipx->address_text(record), nullptr);
    EXPECT_EQ(net_iface_saddr_free(ipx, record), -1);  // not ipx's record
    EXPECT_EQ(net_iface_saddr_free(udp, record), 0);
    for (net_iface_t* i : {ipx, udp, loop}) {
        EXPECT_EQ(i->live_addresses, 0);
        net_iface_free(i);
    }
}

TEST_F(net_layer, a_record_given_up_by_its_maker_lives_while_a_socket_keeps_it)
{
    net_iface_t* probe = iface(PROBE_KEY);
    net_sock_t* socket = net_sock_alloc();
    net_saddr_t* peer = address(probe, "any", 0);
    net_sock_iface(socket, peer);
    // The call succeeds, yet the record stays listed because the socket still holds a reference.
    EXPECT_EQ(net_iface_saddr_free(probe, peer), 0);
    EXPECT_EQ(probe->live_addresses, 1);
    // No connect follows: sendv only needs the peer that net_sock_iface set.
    net_sock_bind(socket, 1);
    const net_part_t part = {"kept", 4};
    EXPECT_EQ(net_sock_sendv(socket, &part, 1, false), 4);
    // The queued packet is sent while the record still exists. Only then do the last references go
    // and the record with them.
    net_sock_free(socket);
    EXPECT_EQ(probe_sent.size(), 1u);
    EXPECT_EQ(probe->live_addresses, 0);
    EXPECT_TRUE(probe_kind.addresses.is_empty());
    net_iface_free(probe);
}

// Interfaces, sockets, net_iface_add nodes and queued chunks each hold one lock on the manager,
// while address records hold none. The counts below follow these objects one by one.
TEST_F(net_layer, the_lock_count_is_back_at_zero_once_everything_is_freed)
{
    EXPECT_EQ(manager_->lock_count, 0);
    net_iface_t* probe = iface(PROBE_KEY);
    net_iface_t* udp = iface(NET_KIND_UDP);
    EXPECT_EQ(manager_->lock_count, 2);
    void* node = net_iface_add(udp);
    EXPECT_NE(node, nullptr);
    EXPECT_EQ(manager_->lock_count, 3);
    net_sock_t* sockets[2] = {net_sock_alloc(), net_sock_alloc()};
    EXPECT_EQ(manager_->lock_count, 5);
    net_saddr_t* peer = address(probe, "any", 0);
    const std::vector<uint8_t> data = pattern(1000, 9);
    const net_part_t part = {data.data(), 1000};
    net_sock_iface(sockets[0], peer);
    EXPECT_EQ(net_sock_sendv(sockets[0], &part, 1, false), 1000);
    EXPECT_EQ(net_sock_sendtov(sockets[1], &part, 1, true, 3, peer), 1000);
    // 1000 bytes need eight chunks of 128, the last holding 104, so two packets add 16 to the five
    // locks already held.
    EXPECT_EQ(manager_->lock_count, 5 + 2 * 8);

    // Shutting down waits while anything of the layer lives.
    process_terminate_all();
    // Three frames pass without ending the manager, because 21 locks are still held. It stays
    // reachable, so the objects can still be released in the normal way.
    for (int frame = 0; frame < 3; ++frame) process_frame();
    EXPECT_EQ(net_manager(), manager_);
    EXPECT_EQ(manager_->life_state, vprocess_t::LIFE_WAITING_LOCKS);

    for (net_sock_t* s : sockets) net_sock_free(s);
    EXPECT_TRUE(net_iface_del(udp));
    // The first call removed the node, so there is none left to find.
    EXPECT_FALSE(net_iface_del(udp));
    net_iface_saddr_free(probe, peer);
    net_iface_free(udp);
    net_iface_free(probe);
    // The manager is now free to end, which happens in the frames that TearDown runs. Both packets
    // were still sent while it was waiting.
    EXPECT_EQ(manager_->lock_count, 0);
    EXPECT_EQ(probe_sent.size(), 2u);
}

// A plain UDP socket of the test on 127.0.0.1 with a port of the system's choice.
class plain_socket_t {
public:
    // The zeroed port asks the system to choose one, and getsockname reads back the choice. If any
    // step fails the port stays 0, which a test can check.
    plain_socket_t()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~plain_socket_t()
    {
        if (fd_ >= 0) close(fd_);
    }
    int port() const { return port_; }
    // One waiting datagram (none: empty), without waiting for one.
    std::vector<uint8_t> receive()
    {
        // The extra 100 bytes let a datagram over the limit show its real length, where an exact
        // buffer would cut it to the permitted size.
        std::vector<uint8_t> bytes(NET_DATAGRAM_SIZE + 100);
        const ssize_t n = recv(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT);
        // A failed receive gives -1 and ends up as an empty vector, so an empty datagram and no
        // datagram look the same to the caller.
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    }
    bool send_to(int port, const std::string& text)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        // An empty text counts as success too, because sendto then returns 0.
        return sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address) ==
               static_cast<ssize_t>(text.size());
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(net_layer, udp_closing_a_socket_delivers_its_packet_as_one_datagram)
{
    plain_socket_t plain;
    ASSERT_NE(plain.port(), 0);
    net_iface_t* udp = iface(NET_KIND_UDP);
    ASSERT_EQ(net_iface_create(udp), 0);
    net_saddr_t* to = address(udp, "127.0.0.1", plain.port());
    net_sock_t* socket = net_sock_alloc();
    net_sock_iface(socket, to);
    net_sock_bind(socket, 0x0102);
    net_sock_connect(socket, 0x0304);
    const std::vector<uint8_t> data = pattern(300, 5);
    // The split at 128 and 172 must not show on the wire: one sendv makes one datagram.
    const net_part_t parts[] = {{data.data(), 128}, {data.data() + 128, 172}};
    const std::vector<uint8_t> too_big(NET_MAX_PAYLOAD + 1, 1);
    const net_part_t refused = {too_big.data(), NET_MAX_PAYLOAD + 1};
    EXPECT_EQ(net_sock_sendv(socket, parts, 2, false), 300);
    EXPECT_EQ(net_sock_sendv(socket, &refused, 1, true), -1);
    // Sending only queues, so nothing may arrive before the close.
    EXPECT_TRUE(plain.receive().empty());
    EXPECT_EQ(net_sock_close(socket), 0);

    const std::vector<uint8_t> datagram = plain.receive();
    ASSERT_EQ(datagram.size(), 307u);
    EXPECT_EQ(u16_at(datagram, 0), 0x0304);
    EXPECT_EQ(u16_at(datagram, 2), 0x0102);
    EXPECT_EQ(u16_at(datagram, 4), 300);
    EXPECT_EQ(datagram[6], 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), datagram.begin() + 7));
    EXPECT_TRUE(plain.receive().empty());  // the refused payload never left

    net_sock_free(socket);
    net_iface_saddr_free(udp, to);
    EXPECT_EQ(net_iface_destroy(udp), 0);
    // Destroying closes the interface but keeps the object, which net_iface_free releases.
    EXPECT_FALSE(udp->is_open());
    net_iface_free(udp);
}

TEST_F(net_layer, udp_recv_gets_a_datagram_with_its_sender)
{
    net_iface_t* udp = iface(NET_KIND_UDP);
    ASSERT_EQ(net_iface_create(udp), 0);
    uint8_t buffer[64];
    net_saddr_t* from = nullptr;
    // An open interface without a bound address answers 0, as if nothing had arrived, and not the
    // -1 of a refused call.
    EXPECT_EQ(net_iface_recv(udp, &from, buffer, sizeof buffer), 0);  // not bound yet

    // A port that was free a moment ago.
    int port = 0;
    {
        // The inner block matters: its end closes the plain socket, and without that the bind
        // below would find the port in use.
        plain_socket_t probe_port;
        port = probe_port.port();
    }
    net_saddr_t* local = address(udp, "loop", port);
    ASSERT_EQ(net_iface_bind(udp, local), 0);
    EXPECT_TRUE(log_.contains("[udp] socket bound to (127.0.0.1:" + std::to_string(port) + ")"));
    EXPECT_EQ(net_iface_recv(udp, &from, buffer, sizeof buffer), 0);
    // With nothing received the sender pointer is left alone.
    EXPECT_EQ(from, nullptr);

    plain_socket_t plain;
    ASSERT_TRUE(plain.send_to(port, ""));  // an empty datagram first must not stop the others
    ASSERT_TRUE(plain.send_to(port, "hello from the test"));
    const int received = net_iface_recv(udp, &from, buffer, sizeof buffer);
    // The result is the payload's length, and the empty datagram ahead of it was skipped within
    // the same call.
    ASSERT_EQ(received, 19);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 19), "hello from the test");
    // A received datagram brings a record of its sender that the caller owns, so it has to be
    // freed like one the test made itself.
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(std::string(net_iface_get_address(from)), "127.0.0.1:" + std::to_string(plain.port()));
    // The sender may be left out by passing null. The 0 also shows that no second datagram is
    // waiting.
    EXPECT_EQ(net_iface_recv(udp, nullptr, buffer, sizeof buffer), 0);

    // Sending through the interface reaches the plain socket.
    EXPECT_EQ(net_iface_send(udp, from, "back", 4), 4);
    const std::vector<uint8_t> reply = plain.receive();
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "back");

    net_iface_saddr_free(udp, from);
    net_iface_saddr_free(udp, local);
    EXPECT_EQ(udp->live_addresses, 0);
    net_iface_free(udp);
}

TEST_F(net_layer, ipx_is_unavailable_here)
{
    net_iface_t* ipx = iface(NET_KIND_IPX);
    ASSERT_NE(ipx, nullptr);
    EXPECT_EQ(net_iface_create(ipx), -1);
    // 97 is Linux's EAFNOSUPPORT: the system offers no socket of that address family.
    EXPECT_TRUE(log_.contains("[ipx] network error (WSAError 97)", message_t::TYPE_ERROR)) << log_.entries.size();
    EXPECT_FALSE(ipx->is_open());
    // A record can be made and set without an open socket, which lets the calls below be tried
    // with a valid address.
    net_saddr_t* any = address(ipx, "any", 1);
    EXPECT_EQ(net_iface_bind(ipx, any), -1);
    EXPECT_EQ(net_iface_connect(ipx, any), -1);
    // The closed interface answers 0 for send and receive but -1 for bind, connect and ioctl.
    // Destroy succeeds although create never did.
    EXPECT_EQ(net_iface_send(ipx, any, "x", 1), 0);
    EXPECT_EQ(net_iface_recv(ipx, nullptr, nullptr, 0), 0);
    EXPECT_EQ(net_iface_ioctl(ipx, 1, 2), -1);
    EXPECT_EQ(net_iface_destroy(ipx), 0);
    net_iface_saddr_free(ipx, any);
    net_iface_free(ipx);
}

TEST_F(net_layer, loop_interfaces_only_set_their_state)
{
    net_iface_t* loop = iface(NET_KIND_LOOP);
    EXPECT_EQ(net_iface_create(loop), 0);
    EXPECT_EQ(loop->state, unsigned(net_iface_t::STATE_OPEN));
    net_saddr_t* any = address(loop, "any", 1);
    EXPECT_EQ(net_iface_bind(loop, any), 0);
    EXPECT_EQ(net_iface_connect(loop, any), 0);
    // Bind and connect add their bits to the open state, 4 + 2 + 1 in all.
    EXPECT_EQ(loop->state, 7u);
    // The send reports all three bytes, yet the receive below finds nothing: the data is not
    // passed on.
    EXPECT_EQ(net_iface_send(loop, any, "abc", 3), 3);
    uint8_t buffer[4];
    EXPECT_EQ(net_iface_recv(loop, nullptr, buffer, 4), 0);
    EXPECT_EQ(net_iface_ioctl(loop, 0, 0), -1);
    EXPECT_EQ(net_iface_destroy(loop), 0);
    // Destroy takes away only the bit of value 4, so 7 becomes 3 and not 0.
    EXPECT_EQ(loop->state, 3u);
    net_iface_saddr_free(loop, any);
    net_iface_free(loop);
}

}  // namespace
}  // namespace zelvo
