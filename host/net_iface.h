// Network interfaces and their address records.
//
// The host's network layer sends datagrams through interfaces. An interface is made by a
// kind (net_kind_t: "ipx", "udp" or the local "loop"), opens its own socket, binds it and
// sends to and receives from address records. An address record (net_saddr_t) is made by
// an interface and holds one address of its kind; it is reference-counted, since the
// packets and sockets that use it keep references, and goes when the last one is given up
// (free_address). An interface must outlive the address records it made.
//
// The base class answers every operation with its failure value; each kind overrides the
// operations it has (net_kinds.h).
#pragma once

#include <cstdint>

#include "zxcore/collections/bmem_manager.h"
#include "zxcore/collections/vptrlist.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

class net_iface_t;

// An interface kind, static data of the layer: its name and how its interfaces are made and
// deleted, and the list of the address records of all its interfaces.
struct net_kind_t {
    const char* name;
    net_iface_t* (*create)();
    void (*destroy)(net_iface_t* iface);
    bmem_manager_t address_nodes;  // the nodes of the list below (declared first: it outlives the list)
    vptrlist_t addresses;          // every live record of this kind
};

// An IPX socket address as the system stores it: family 6, network number, node, socket
// number in network byte order.
struct net_ipx_address_t {
    uint16_t family;
    uint8_t network[4];
    uint8_t node[6];
    uint16_t socket_be;
};
static_assert(sizeof(net_ipx_address_t) == 14);

// An IPv4 socket address as the system stores it: family 2, port in network byte order,
// the address, eight zero bytes.
struct net_udp_address_t {
    uint16_t family;
    uint16_t port_be;
    uint8_t address[4];
    uint8_t zero[8];
};
static_assert(sizeof(net_udp_address_t) == 16);

constexpr uint16_t NET_FAMILY_IPX = 6;
constexpr uint16_t NET_FAMILY_INET = 2;

// An address record. Made by alloc_address with one reference; whoever keeps it adds one,
// and free_address gives one up (the last deletes it).
struct net_saddr_t : zx_object_t {
    net_iface_t* iface;          // the interface that made it
    vptrlist_node_t* kind_node;  // its element in its kind's address list
    int references;
    union {
        net_ipx_address_t ipx;
        net_udp_address_t udp;
        int loop_port;
    };
};

// Adds a reference to the record; null is ignored.
void net_saddr_keep(net_saddr_t* address);
// Gives one reference up through the record's interface (free_address); null is ignored.
void net_saddr_release(net_saddr_t* address);

// An interface. Made and deleted by its kind (through net_iface_alloc / net_iface_free);
// the operations return 0 (or a count) on success and -1 on failure unless said otherwise.
class net_iface_t : public zx_object_t {
public:
    enum state_bits_t : unsigned {
        STATE_CONNECTED = 1,  // connect succeeded
        STATE_BOUND = 2,      // bind succeeded
        STATE_OPEN = 4,       // open succeeded; close clears it
    };

    net_iface_t() = default;
    virtual ~net_iface_t();

    virtual int open();
    virtual int close();
    virtual int ioctl(int request, int value);
    // Fills the record from a host text and port.
    virtual int set_address(net_saddr_t* address, const char* host, int port);
    virtual int connect(net_saddr_t* address);
    virtual int bind(net_saddr_t* address);
    // Sends one datagram; the count sent (0 when there is nothing to send it with).
    virtual int send(net_saddr_t* to, const void* data, int length);
    // Receives one waiting datagram into buffer and hands out a new record of its sender
    // (when from is not null); the count received, 0 when none waits.
    virtual int recv(net_saddr_t** from, void* buffer, int size);
    // The record's text in a buffer of the kind, valid until the next call; null here.
    virtual const char* address_text(net_saddr_t* address);
    // A new record of this kind with one reference; null here.
    virtual net_saddr_t* alloc_address();
    // Gives up one reference of the record; the last deletes it. Nothing here.
    virtual int free_address(net_saddr_t* address);
    // Whether its datagrams stay on this machine.
    virtual bool is_local();

    bool is_open() const { return (state & STATE_OPEN) != 0; }
    bool is_bound() const { return (state & STATE_BOUND) != 0; }
    // Whether the record was made by an interface of this one's kind.
    bool is_own_kind(const net_saddr_t* address) const;

    unsigned state = 0;          // state_bits_t
    int live_addresses = 0;      // records made here that are not deleted yet
    net_kind_t* kind = nullptr;  // the kind it was made from (set by net_iface_alloc)
    int key = 0;                 // the key it was registered under

    net_iface_t(const net_iface_t&) = delete;
    net_iface_t& operator=(const net_iface_t&) = delete;

protected:
    // A record of this interface with one reference, listed with its kind; null when there
    // is no memory.
    net_saddr_t* new_address();
    // Gives up one reference; the last unlists and deletes the record.
    int release_address(net_saddr_t* address);
};

}  // namespace zelvo
