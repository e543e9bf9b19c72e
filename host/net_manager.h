// The network manager.
//
// One process of the host, "net", owns what the network layer's exports work on: the
// registered interface kinds (by key), the list of interfaces handed to net_iface_add,
// the list of sockets (net_sock.h) and the pool of packet chunks. Every interface made by
// net_iface_alloc, every entry of the interface list, every socket and every chunk locks
// the process while it lives, so the manager dies only after all of them are gone.
//
// The system itself never starts the layer: nothing creates the manager or registers a
// kind, and without a manager every export answers its failure value. net_start does
// both, for the tests.
#pragma once

#include "host/net_iface.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxshared/process/vprocess.h"

namespace zelvo {

// The keys net_start registers the kinds under.
enum net_kind_key_t {
    NET_KIND_IPX = 0,
    NET_KIND_LOOP = 1,
    NET_KIND_UDP = 2,
};

// A chunk of a packet: 128 bytes of its payload. A packet is a chain of chunks; its first
// chunk keeps the packet's length, port, address and reference count.
struct net_chunk_t {
    static constexpr unsigned DATA_SIZE = 128;

    uint8_t data[DATA_SIZE];
    uint16_t total;        // payload bytes of the whole packet (first chunk)
    uint16_t used;         // bytes of data used in this chunk
    net_chunk_t* next;     // the next chunk of the packet, or null
    net_saddr_t* address;  // where the packet goes or came from, a counted reference (first chunk)
    uint16_t port;         // the packet's port (first chunk)
    uint16_t references;   // 1 when made (first chunk)
};

class net_sock_t;

// The manager process. Created by net_start (or whoever starts the layer), deleted by the
// scheduler once it has died; its destructor forgets it as the current manager.
class net_manager_t : public vprocess_t {
public:
    net_manager_t();
    ~net_manager_t() override;

    // Appends {key, kind} and logs "registering device (%s)"; false without memory.
    bool register_kind(net_kind_t* kind, int key);
    // An interface of the first kind registered under key, or null.
    net_iface_t* alloc_iface(int key);
    void free_iface(net_iface_t* iface);
    // Lists a pointer as an interface; its list node, or null.
    vptrlist_node_t* add_iface(void* iface);
    // Unlists it; false when it is not listed.
    bool del_iface(void* iface);

    // Lists / unlists a socket (net_sock.h makes and deletes them).
    vptrlist_node_t* add_socket(net_sock_t* socket);
    void del_socket(vptrlist_node_t* node);

    // A chunk with everything zero, or null; each locks the manager.
    net_chunk_t* alloc_chunk();
    void free_chunk(net_chunk_t* chunk);

    // The node pool of the packet queues of every socket.
    bmem_manager_t* queue_nodes() { return &queue_nodes_; }

private:
    struct kind_entry_t {
        int key;
        net_kind_t* kind;
    };

    array_dyn_t<kind_entry_t> kinds_;
    bmem_manager_t list_nodes_;
    bmem_manager_t queue_nodes_;
    bmem_manager_t chunks_;
    vptrlist_t ifaces_;
    vptrlist_t sockets_;
};

// The current manager, or null.
net_manager_t* net_manager();

// Starts the layer: creates the manager, adds it to the scheduler without a parent and
// registers "ipx", "loop" and "udp" under their net_kind_key_t. A started layer is left as
// it is. Returns the manager, or null without memory.
net_manager_t* net_start();

extern "C" {

// Registers a kind under key (logged); false without a manager or kind.
bool net_iface_register(net_kind_t* kind, int key);
// An interface of the first kind registered under key; null without a manager or such key.
net_iface_t* net_iface_alloc(int key);
// Has the interface's kind delete it (closing it first); null is ignored.
void net_iface_free(net_iface_t* iface);
// Lists a pointer in the interface list; its list node, or null.
void* net_iface_add(void* iface);
// Unlists a pointer of the interface list; false when it is not listed.
bool net_iface_del(void* iface);

// Each hands over to the interface's operation of the same place (net_iface.h); a null
// interface answers -1 (null for the record and the text).
int net_iface_create(net_iface_t* iface);
int net_iface_destroy(net_iface_t* iface);
int net_iface_ioctl(net_iface_t* iface, int request, int value);
int net_iface_set(net_iface_t* iface, net_saddr_t* address, const char* host, int port);
int net_iface_connect(net_iface_t* iface, net_saddr_t* address);
int net_iface_bind(net_iface_t* iface, net_saddr_t* address);
int net_iface_send(net_iface_t* iface, net_saddr_t* to, const void* data, int length);
int net_iface_recv(net_iface_t* iface, net_saddr_t** from, void* buffer, int size);
net_saddr_t* net_iface_saddr_alloc(net_iface_t* iface);
int net_iface_saddr_free(net_iface_t* iface, net_saddr_t* address);
// The record's text from its own interface; null for null.
const char* net_iface_get_address(net_saddr_t* address);

}  // extern "C"

}  // namespace zelvo
