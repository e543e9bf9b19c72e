// Sockets of the network layer.
//
// A socket has a local and a remote 16-bit port (0xFFFF: none), a peer address record and
// three packet queues. Sending gathers the given parts into a packet of 128-byte chunks
// for an address and port and queues it by its flag; the queues go out when the socket is
// closed, the flag-1 queue first, each packet as one datagram through the interface of its
// address:
//
//   offset 0  u16  the packet's port (the destination)
//          2  u16  the sending socket's local port
//          4  u16  payload length
//          6  u8   the flag of its queue (1 or 0)
//          7       the payload
//
// little-endian, at most 10240 bytes, so a payload holds at most 10233 bytes. A packet for
// a local interface ("loop") is meant for the socket bound to its port on this machine;
// the layer has no lookup of sockets by port, so such packets are dropped. Nothing fills
// the receive queue.
//
// Sockets are made and deleted by net_sock_alloc and net_sock_free; each locks the
// network manager while it lives.
#pragma once

#include <cstdint>

#include "host/net_manager.h"

namespace zelvo {

constexpr uint16_t NET_PORT_NONE = 0xFFFF;
constexpr unsigned NET_DATAGRAM_SIZE = 10240;  // bytes of the largest datagram
constexpr unsigned NET_HEADER_SIZE = 7;
constexpr int NET_MAX_PAYLOAD = NET_DATAGRAM_SIZE - NET_HEADER_SIZE;

// One part of the data of a packet: length bytes at data (copied when sending).
struct net_part_t {
    const void* data;
    int length;
};

class net_sock_t : public zx_object_t {
public:
    enum flag_bits_t : unsigned {
        FLAG_CONNECTED = 1,
        FLAG_BOUND = 2,
    };

    explicit net_sock_t(bmem_manager_t* queue_nodes);

    uint16_t local_port = NET_PORT_NONE;
    uint16_t remote_port = NET_PORT_NONE;
    net_saddr_t* peer = nullptr;      // a counted reference, or null
    vptrlist_node_t* node = nullptr;  // its node in the manager's socket list
    unsigned flags = 0;               // flag_bits_t
    vptrlist_t send_queue_1;          // packets (their first chunks) sent with flag 1
    vptrlist_t send_queue_0;          // packets sent with flag 0
    vptrlist_t receive_queue;
};

extern "C" {

// A new socket with no ports, peer or flags; null without a manager or memory.
net_sock_t* net_sock_alloc();
// Closes the socket, releases every packet still queued and deletes it; null is ignored.
void net_sock_free(net_sock_t* socket);
// Makes the address the socket's peer (keeping a reference; the former peer's is given
// up); returns it. Null for a null socket.
net_saddr_t* net_sock_iface(net_sock_t* socket, net_saddr_t* address);
// The local port becomes port (0 .. 0xFFFE) and the socket bound; 0, or -1.
int net_sock_bind(net_sock_t* socket, int port);
// Only a bound socket: the remote port becomes port (0 .. 0xFFFF) and the socket
// connected; 0, or -1.
int net_sock_connect(net_sock_t* socket, int port);
// Queues a packet of the parts for the peer and the remote port by its flag; its length,
// or -1 when the parts hold no byte, a part is malformed, the payload exceeds 10233 bytes
// or there is no peer (nothing is queued then).
int net_sock_sendv(net_sock_t* socket, const net_part_t* parts, int count, bool flag);
// The same for the given port (0 .. 0xFFFF) and address.
int net_sock_sendtov(net_sock_t* socket, const net_part_t* parts, int count, bool flag, int port, net_saddr_t* to);
// The length of the first received packet, or -1 when none waits.
int net_sock_avail(net_sock_t* socket);
// Copies the first received packet's payload (at most size bytes), gives its port and,
// with a new reference, its address (each when asked), and drops it; the bytes copied, or
// -1 when none waits.
int net_sock_recvfrom(net_sock_t* socket, void* buffer, int size, uint16_t* port, net_saddr_t** from);
int net_sock_recv(net_sock_t* socket, void* buffer, int size);
// Sends both send queues (flag 1 first), gives up the local port and the peer, clears
// connected and bound; 0, or -1 for a null socket.
int net_sock_close(net_sock_t* socket);

}  // extern "C"

}  // namespace zelvo
