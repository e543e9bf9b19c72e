/*
 * Keeps the network layer's registries of kinds, interfaces and sockets, along with its chunk
 * pool, in one scheduler process. net_start creates that process and registers the three built-in
 * kinds, after which the exported functions reach it through current_manager. Each interface made,
 * list entry and chunk handed out adds a lock on the process, and its counterpart takes the lock
 * away, so the calls must stay paired. Operations on an existing interface skip the manager and go
 * straight to its virtual methods.
 */
#include "host/net_manager.h"

#include <cstring>

#include "host/net_kinds.h"
#include "host/process_list.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr unsigned LIST_NODES_PER_CHUNK = 16;
constexpr unsigned CHUNKS_PER_POOL_CHUNK = 32;

// Set by the constructor and cleared by the destructor, so it is null before the start and after
// the process is gone.
net_manager_t* current_manager = nullptr;

// The manager, or null with the error every export without one reports.
net_manager_t* manager_for(const char* function)
{
    if (!current_manager) error("[net] %s: the network layer is not started", function);
    return current_manager;
}

bool has_iface(net_iface_t* iface, const char* function)
{
    if (!iface) error("[net] %s: no interface", function);
    return iface != nullptr;
}

}  // namespace

net_manager_t::net_manager_t() : vprocess_t(0)
{
    set_name("net");
    // Both lists draw their nodes from the one list_nodes_ pool, and have to be given it before
    // anything is appended.
    ifaces_.init_mm(LIST_NODES_PER_CHUNK, &list_nodes_);
    sockets_.init_mm(LIST_NODES_PER_CHUNK, &list_nodes_);
    chunks_.set_pars(sizeof(net_chunk_t), CHUNKS_PER_POOL_CHUNK);
    current_manager = this;
}

net_manager_t::~net_manager_t()
{
    // The comparison keeps the destruction of one manager from unsetting a different one that has
    // become current.
    if (current_manager == this) current_manager = nullptr;
}

// Keeps the pointer, not a copy, so the kind must outlive the manager. A key already in use is not
// refused; alloc_iface takes the first entry that matches.
bool net_manager_t::register_kind(net_kind_t* kind, int key)
{
    if (!kind || !kinds_.append(kind_entry_t{key, kind})) return false;
    message("registering device (%s)", kind->name);
    return true;
}

// Sets kind and key after creation, because the create functions take no arguments. The lock is
// taken only once the interface exists, so a failed call leaves the count unchanged.
net_iface_t* net_manager_t::alloc_iface(int key)
{
    for (const kind_entry_t& entry : kinds_) {
        if (entry.key != key) continue;
        net_iface_t* iface = entry.kind->create();
        if (!iface) return nullptr;
        iface->kind = entry.kind;
        iface->key = key;
        lock();
        return iface;
    }
    return nullptr;
}

// A set kind marks an interface that came from alloc_iface; without one there is no destroy
// function and no lock to give back. The interface is not taken off ifaces_ here, which is left to
// del_iface.
void net_manager_t::free_iface(net_iface_t* iface)
{
    if (!iface) return;
    if (!iface->kind) {
        error("[net] net_iface_free: the interface was not made by net_iface_alloc");
        return;
    }
    iface->kind->destroy(iface);
    unlock();
}

// This lock is separate from the one alloc_iface took: an interface that is both allocated and
// added holds two, and needs del_iface as well as free_iface.
vptrlist_node_t* net_manager_t::add_iface(void* iface)
{
    vptrlist_node_t* node = ifaces_.append(iface);
    if (node) lock();
    return node;
}

bool net_manager_t::del_iface(void* iface)
{
    vptrlist_node_t* node = ifaces_.find_ptr(iface);
    if (!node) return false;
    ifaces_.remove_pos(node);
    unlock();
    return true;
}

vptrlist_node_t* net_manager_t::add_socket(net_sock_t* socket)
{
    vptrlist_node_t* node = sockets_.append(socket);
    if (node) lock();
    return node;
}

// Takes the node that add_socket returned, which saves the search del_iface has to make.
void net_manager_t::del_socket(vptrlist_node_t* node)
{
    if (!node) return;
    sockets_.remove_pos(node);
    unlock();
}

net_chunk_t* net_manager_t::alloc_chunk()
{
    net_chunk_t* chunk = static_cast<net_chunk_t*>(chunks_.alloc());
    if (!chunk) return nullptr;
    // The pool hands out raw memory and no constructor runs, so the chunk is zeroed here.
    std::memset(static_cast<void*>(chunk), 0, sizeof *chunk);
    lock();
    return chunk;
}

void net_manager_t::free_chunk(net_chunk_t* chunk)
{
    if (!chunk) return;
    chunks_.free(chunk);
    unlock();
}

net_manager_t* net_manager()
{
    return current_manager;
}

// Calling it again returns the running manager and registers nothing twice. The process is added
// without a parent.
net_manager_t* net_start()
{
    if (current_manager) return current_manager;
    net_manager_t* manager = new net_manager_t;
    if (!manager) {
        error("[net] no memory for the network manager");
        return nullptr;
    }
    process_add(manager, nullptr);
    manager->register_kind(&net_kind_ipx, NET_KIND_IPX);
    manager->register_kind(&net_kind_loop, NET_KIND_LOOP);
    manager->register_kind(&net_kind_udp, NET_KIND_UDP);
    return manager;
}

extern "C" {

bool net_iface_register(net_kind_t* kind, int key)
{
    net_manager_t* manager = manager_for("net_iface_register");
    return manager && manager->register_kind(kind, key);
}

net_iface_t* net_iface_alloc(int key)
{
    net_manager_t* manager = manager_for("net_iface_alloc");
    return manager ? manager->alloc_iface(key) : nullptr;
}

void net_iface_free(net_iface_t* iface)
{
    // Tested before manager_for, so freeing null stays silent even when the layer is not started.
    if (!iface) return;
    if (net_manager_t* manager = manager_for("net_iface_free")) manager->free_iface(iface);
}

void* net_iface_add(void* iface)
{
    net_manager_t* manager = manager_for("net_iface_add");
    return manager ? manager->add_iface(iface) : nullptr;
}

bool net_iface_del(void* iface)
{
    net_manager_t* manager = manager_for("net_iface_del");
    return manager && manager->del_iface(iface);
}

// Opens an interface that already exists; making the object is the job of net_iface_alloc. This
// and the wrappers below need no manager: a null interface is logged under the function's name and
// answered with the failure value.
int net_iface_create(net_iface_t* iface)
{
    return has_iface(iface, "net_iface_create") ? iface->open() : -1;
}

// Only closes the interface; the object stays valid and can be opened again until net_iface_free
// deletes it.
int net_iface_destroy(net_iface_t* iface)
{
    return has_iface(iface, "net_iface_destroy") ? iface->close() : -1;
}

int net_iface_ioctl(net_iface_t* iface, int request, int value)
{
    return has_iface(iface, "net_iface_ioctl") ? iface->ioctl(request, value) : -1;
}

int net_iface_set(net_iface_t* iface, net_saddr_t* address, const char* host, int port)
{
    return has_iface(iface, "net_iface_set") ? iface->set_address(address, host, port) : -1;
}

int net_iface_connect(net_iface_t* iface, net_saddr_t* address)
{
    return has_iface(iface, "net_iface_connect") ? iface->connect(address) : -1;
}

int net_iface_bind(net_iface_t* iface, net_saddr_t* address)
{
    return has_iface(iface, "net_iface_bind") ? iface->bind(address) : -1;
}

int net_iface_send(net_iface_t* iface, net_saddr_t* to, const void* data, int length)
{
    return has_iface(iface, "net_iface_send") ? iface->send(to, data, length) : -1;
}

int net_iface_recv(net_iface_t* iface, net_saddr_t** from, void* buffer, int size)
{
    return has_iface(iface, "net_iface_recv") ? iface->recv(from, buffer, size) : -1;
}

net_saddr_t* net_iface_saddr_alloc(net_iface_t* iface)
{
    return has_iface(iface, "net_iface_saddr_alloc") ? iface->alloc_address() : nullptr;
}

int net_iface_saddr_free(net_iface_t* iface, net_saddr_t* address)
{
    return has_iface(iface, "net_iface_saddr_free") ? iface->free_address(address) : -1;
}

// Needs no interface argument, as the record knows its maker; a null record gives null without an
// error message.
const char* net_iface_get_address(net_saddr_t* address)
{
    return address && address->iface ? address->iface->address_text(address) : nullptr;
}

}  // extern "C"

}  // namespace zelvo
