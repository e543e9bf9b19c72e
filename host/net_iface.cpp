/*
 * Keeps the reference counts of address records and supplies the failing defaults that concrete
 * interfaces override. A record starts in new_address with one reference, is shared through
 * net_saddr_keep, and returns through its own interface's free_address, which overriding classes
 * can pass on to release_address. Each record is counted by its interface and listed with its
 * kind, so both must still exist when the last reference goes.
 */
#include "host/net_iface.h"

#include <new>

namespace zelvo {

namespace {

constexpr unsigned ADDRESS_NODES_PER_CHUNK = 32;

}  // namespace

void net_saddr_keep(net_saddr_t* address)
{
    if (address) ++address->references;
}

void net_saddr_release(net_saddr_t* address)
{
    if (address && address->iface) address->iface->free_address(address);
}

net_iface_t::~net_iface_t() = default;

int net_iface_t::open()
{
    return -1;
}
int net_iface_t::close()
{
    return -1;
}
int net_iface_t::ioctl(int, int)
{
    return -1;
}
int net_iface_t::set_address(net_saddr_t*, const char*, int)
{
    return -1;
}
int net_iface_t::connect(net_saddr_t*)
{
    return -1;
}
int net_iface_t::bind(net_saddr_t*)
{
    return -1;
}
int net_iface_t::send(net_saddr_t*, const void*, int)
{
    return -1;
}
int net_iface_t::recv(net_saddr_t**, void*, int)
{
    return -1;
}
const char* net_iface_t::address_text(net_saddr_t*)
{
    return nullptr;
}
net_saddr_t* net_iface_t::alloc_address()
{
    return nullptr;
}
int net_iface_t::free_address(net_saddr_t*)
{
    return 0;
}
bool net_iface_t::is_local()
{
    return false;
}

bool net_iface_t::is_own_kind(const net_saddr_t* address) const
{
    return address && address->iface && address->iface->kind == kind;
}

net_saddr_t* net_iface_t::new_address()
{
    net_saddr_t* address = new net_saddr_t;
    if (!address) return nullptr;
    address->iface = this;
    address->kind_node = nullptr;
    address->references = 1;
    // Clears the largest member of the union, 16 bytes, so the ipx and loop views start as zero
    // too.
    address->udp = net_udp_address_t{};
    if (kind) {
        // The kind's list gets its node pool when the first record of that kind is made.
        if (!kind->addresses.get_pool()) kind->addresses.init_mm(ADDRESS_NODES_PER_CHUNK, &kind->address_nodes);
        address->kind_node = kind->addresses.append(address);
    }
    ++live_addresses;
    return address;
}

int net_iface_t::release_address(net_saddr_t* address)
{
    // A record of another interface is refused even when the kind is the same, because
    // live_addresses counts per interface.
    if (!address || address->iface != this) return -1;
    if (--address->references > 0) return 0;
    if (kind && address->kind_node) kind->addresses.remove_pos(address->kind_node);
    --live_addresses;
    delete address;
    return 0;
}

}  // namespace zelvo
