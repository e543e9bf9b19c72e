/*
 * Implements the three interface kinds behind net_iface_t. The udp kind drives a real OS socket,
 * the ipx kind formats and fills addresses but never gets a socket, and the loop kind only tracks
 * state. A udp interface has to be opened and then bound before recv looks for datagrams, while
 * send needs only the open socket. Records keep ports in network order, and the conversion happens
 * wherever a record meets the OS calls or is turned into text. The kind tables at the end are what
 * the manager registers.
 */
#include "host/net_kinds.h"

#include <cstring>

#include "platform/os/os_socket.h"
#include "zxcore/log/message.h"
#include "zxcore/text/format.h"

namespace zelvo {

namespace {

constexpr unsigned ADDRESS_TEXT_SIZE = 32;
constexpr size_t IPX_NODE_SIZE = 6;

// Each buffer is shared by all interfaces of its kind, so a text must be used or copied before the
// next address_text call; two addresses in one message would show the same text.
char ipx_text[ADDRESS_TEXT_SIZE];
char udp_text[ADDRESS_TEXT_SIZE];
char loop_text[] = "loop";

// Swaps the two bytes unconditionally, which is right on a little-endian machine: 5000 is 0x1388
// and becomes 0x8813. Applying it twice restores the value, so the same function also converts
// back to host order.
uint16_t to_network_order(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

// Checked while the port is still an int, since the later cast to 16 bits would silently turn
// 65536 into 0.
bool is_port(int port)
{
    return port >= 0 && port <= 0xFFFF;
}

// What ipx and udp interfaces share: an OS socket that close releases.
class net_socket_iface_t : public net_iface_t {
public:
    // During destruction the call resolves to this class's own close, so a socket still open is
    // released even if nobody closed the interface.
    ~net_socket_iface_t() override { close(); }

    // Can be called repeatedly: the OS socket is closed only while the open bit is set, and the
    // result is 0 either way.
    int close() override
    {
        if (is_open()) os_socket_close(socket_);
        socket_ = -1;
        state &= ~STATE_OPEN;
        return 0;
    }
    int ioctl(int, int) override { return -1; }
    // Only notes the state; the address is ignored and nothing is sent, because each send names
    // its own destination.
    int connect(net_saddr_t*) override
    {
        if (!is_open()) return -1;
        state |= STATE_CONNECTED;
        return 0;
    }
    int free_address(net_saddr_t* address) override { return release_address(address); }

protected:
    int socket_ = -1;
};

class net_udp_iface_t : public net_socket_iface_t {
public:
    int open() override
    {
        // Opening again keeps the present socket, which would otherwise be lost without being
        // closed.
        if (is_open()) return 0;
        socket_ = os_socket_open(OS_SOCKET_IPV4);
        if (socket_ < 0) {
            error("[udp] network error (%s)", v_strerror(os_socket_last_error()));
            return -1;
        }
        state |= STATE_OPEN;
        return 0;
    }

    // The host is resolved into a local array first and the record is written only once that has
    // worked, so a failed call leaves the old address in place. The three names are tried before
    // the text is parsed as a dotted address.
    int set_address(net_saddr_t* address, const char* host, int port) override
    {
        if (!is_own_kind(address) || !host || !is_port(port)) return -1;
        uint8_t bytes[4];
        if (!std::strcmp(host, "any"))
            std::memcpy(bytes, "\0\0\0\0", 4);
        else if (!std::strcmp(host, "loop"))
            std::memcpy(bytes, "\x7f\0\0\x01", 4);
        else if (!std::strcmp(host, "bcast"))
            std::memcpy(bytes, "\xff\xff\xff\xff", 4);
        else if (!os_ipv4_parse(host, bytes)) {
            error("[udp] invalid address (%s)", host);
            return -1;
        }
        address->udp = net_udp_address_t{NET_FAMILY_INET, to_network_order(static_cast<uint16_t>(port)), {}, {}};
        std::memcpy(address->udp.address, bytes, 4);
        return 0;
    }

    int bind(net_saddr_t* address) override
    {
        if (!is_open() || !is_own_kind(address)) return -1;
        message("[udp] socket bound to (%s)", address_text(address));
        if (!os_socket_bind(socket_, endpoint_of(address))) {
            error("[udp] network error (%s)", v_strerror(os_socket_last_error()));
            return -1;
        }
        state |= STATE_BOUND;
        return 0;
    }

    int send(net_saddr_t* to, const void* data, int length) override
    {
        // A closed interface answers 0 before the arguments are looked at, so callers can tell
        // "not open" from the -1 of a bad argument or a failed send.
        if (!is_open()) return 0;
        if (!is_own_kind(to) || !data || length < 0) return -1;
        const long sent = os_socket_send(socket_, endpoint_of(to), data, static_cast<size_t>(length));
        if (sent < 0) {
            error("[udp] network send error: %s", v_strerror(os_socket_last_error()));
            return -1;
        }
        return static_cast<int>(sent);
    }

    // Polls without waiting: it asks how many bytes are pending and reads only when there are
    // some. *from is cleared first, so the caller finds a record there only after a successful
    // read, and that record's one reference is then the caller's to give up. An error from either
    // socket call closes the interface, after which further calls return 0 until it is opened
    // again.
    int recv(net_saddr_t** from, void* buffer, int size) override
    {
        if (from) *from = nullptr;
        if (!is_open() || !is_bound()) return 0;
        if (!buffer || size < 0) return -1;
        int waiting = 0;
        if (!os_socket_pending(socket_, &waiting)) {
            error("[udp] network error (FIONREAD): %s", v_strerror(os_socket_last_error()));
            close();
            return -1;
        }
        if (waiting == 0) return 0;
        // The record is made before the datagram is read, so that when memory runs out the
        // datagram stays queued instead of being lost.
        net_saddr_t* sender = from ? alloc_address() : nullptr;
        if (from && !sender) return -1;
        os_ipv4_endpoint_t endpoint{};
        const long received = os_socket_receive(socket_, buffer, static_cast<size_t>(size), &endpoint);
        if (received < 0) {
            error("[udp] i/o error (%s - %s)", v_strerror(os_socket_last_error()), sender ? address_text(sender) : "");
            // The sender may be null when the caller asked for none; release_address just returns
            // -1 for it.
            free_address(sender);
            close();
            return -1;
        }
        if (sender) {
            sender->udp.port_be = to_network_order(endpoint.port);
            std::memcpy(sender->udp.address, endpoint.address, 4);
            *from = sender;
        }
        return static_cast<int>(received);
    }

    const char* address_text(net_saddr_t* address) override
    {
        if (!is_own_kind(address)) return nullptr;
        const uint8_t* a = address->udp.address;
        v_snprintf0(udp_text, sizeof udp_text, "%u.%u.%u.%u:%d", a[0], a[1], a[2], a[3],
                    to_network_order(address->udp.port_be));
        return udp_text;
    }

    net_saddr_t* alloc_address() override
    {
        net_saddr_t* address = new_address();
        if (address) address->udp.family = NET_FAMILY_INET;
        return address;
    }

private:
    // The inverse of what recv stores: the OS layer takes the port in host order, so it is swapped
    // back here.
    static os_ipv4_endpoint_t endpoint_of(const net_saddr_t* address)
    {
        os_ipv4_endpoint_t endpoint{};
        std::memcpy(endpoint.address, address->udp.address, 4);
        endpoint.port = to_network_order(address->udp.port_be);
        return endpoint;
    }
};

class net_ipx_iface_t : public net_socket_iface_t {
public:
    int open() override
    {
        if (is_open()) return 0;
        socket_ = os_socket_open(OS_SOCKET_IPX);
        if (socket_ < 0) {
            char reason[32];
            v_snprintf0(reason, sizeof reason, "WSAError %d", os_socket_last_error());
            error("[ipx] network error (%s)", reason);
            return -1;
        }
        state |= STATE_OPEN;
        return 0;
    }

    // Builds a complete local address and copies it in one go; the network number stays zero.
    // Other host texts are taken as raw bytes and not parsed as digits, so "AB" gives the node 41
    // 42 00 00 00 00.
    int set_address(net_saddr_t* address, const char* host, int port) override
    {
        if (!is_own_kind(address) || !host || !is_port(port)) return -1;
        net_ipx_address_t ipx{NET_FAMILY_IPX, {}, {}, to_network_order(static_cast<uint16_t>(port))};
        if (!std::strcmp(host, "bcast")) {
            std::memset(ipx.node, 0xFF, IPX_NODE_SIZE);
        } else if (std::strcmp(host, "any") != 0) {
            // At most the host text's own bytes; the rest of the node stays zero.
            const size_t length = std::strlen(host);
            std::memcpy(ipx.node, host, length < IPX_NODE_SIZE ? length : IPX_NODE_SIZE);
        }
        address->ipx = ipx;
        return 0;
    }

    // The platform has no IPX: an ipx interface is never open, so these end at their checks.
    int bind(net_saddr_t*) override { return -1; }
    int send(net_saddr_t*, const void*, int) override { return 0; }
    int recv(net_saddr_t** from, void*, int) override
    {
        if (from) *from = nullptr;
        return 0;
    }

    const char* address_text(net_saddr_t* address) override
    {
        if (!is_own_kind(address)) return nullptr;
        const net_ipx_address_t& a = address->ipx;
        // Puts the number together with the lowest byte first: bytes 01 02 00 00 give 0x0201,
        // shown as "0201". The cast on the top byte keeps the shift out of the sign bit of an int.
        const unsigned network = a.network[0] | a.network[1] << 8 | a.network[2] << 16 | unsigned(a.network[3]) << 24;
        v_snprintf0(ipx_text, sizeof ipx_text, "%.4x:%.2x%.2x%.2x%.2x%.2x%.2x:%d", network, a.node[0], a.node[1],
                    a.node[2], a.node[3], a.node[4], a.node[5], to_network_order(a.socket_be));
        return ipx_text;
    }

    net_saddr_t* alloc_address() override
    {
        net_saddr_t* address = new_address();
        if (address) address->ipx.family = NET_FAMILY_IPX;
        return address;
    }
};

class net_loop_iface_t : public net_iface_t {
public:
    int open() override
    {
        state |= STATE_OPEN;
        return 0;
    }
    int close() override
    {
        state &= ~STATE_OPEN;
        return 0;
    }
    int ioctl(int, int) override { return -1; }
    int set_address(net_saddr_t* address, const char*, int port) override
    {
        if (!is_own_kind(address)) return -1;
        // Unlike the other kinds this ignores the host, and stores the port as given, without a
        // range check or byte swap.
        address->loop_port = port;
        return 0;
    }
    int connect(net_saddr_t*) override
    {
        state |= STATE_CONNECTED;
        return 0;
    }
    int bind(net_saddr_t*) override
    {
        state |= STATE_BOUND;
        return 0;
    }
    int send(net_saddr_t*, const void*, int length) override { return length; }
    int recv(net_saddr_t** from, void*, int) override
    {
        if (from) *from = nullptr;
        return 0;
    }
    const char* address_text(net_saddr_t* address) override { return is_own_kind(address) ? loop_text : nullptr; }
    net_saddr_t* alloc_address() override { return new_address(); }
    int free_address(net_saddr_t* address) override { return release_address(address); }
    bool is_local() override { return true; }
};

// Gives each class a plain function whose address fits net_kind_t::create.
template <class T>
net_iface_t* create_iface()
{
    return new T;
}

// One function serves every kind because the destructor of net_iface_t is virtual; for a udp
// interface the delete therefore also closes the socket.
void destroy_iface(net_iface_t* iface)
{
    delete iface;
}

}  // namespace

// The two empty members are the node pool and the record list, which new_address sets up on first
// use. The tables hold no key; that is chosen when the kind is registered.
net_kind_t net_kind_ipx = {"ipx", create_iface<net_ipx_iface_t>, destroy_iface, {}, {}};
net_kind_t net_kind_loop = {"loop", create_iface<net_loop_iface_t>, destroy_iface, {}, {}};
net_kind_t net_kind_udp = {"udp", create_iface<net_udp_iface_t>, destroy_iface, {}, {}};

}  // namespace zelvo
