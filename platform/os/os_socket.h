// Datagram sockets.
//
// The network layer sends and receives single datagrams over the system's sockets: non-
// blocking, with broadcast allowed, addressed by an IPv4 address and a port. The IPX
// family, which the network layer also knows, does not exist on this platform: every
// operation of that family fails with EAFNOSUPPORT. Failures answer -1 or false and leave
// the system's error number for os_socket_last_error.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

enum os_socket_family_t {
    OS_SOCKET_IPV4 = 0,  // UDP over IPv4
    OS_SOCKET_IPX = 1,   // IPX datagrams: unavailable here
};

// An IPv4 endpoint; the port in host byte order.
struct os_ipv4_endpoint_t {
    uint8_t address[4];
    uint16_t port;
};

// Opens a non-blocking datagram socket of the family with broadcast allowed: the
// descriptor, or -1.
int os_socket_open(os_socket_family_t family);
// Closes the descriptor; false when the system refuses (or it is -1).
bool os_socket_close(int socket);

// Binds the socket to the local endpoint (port 0: one the system picks).
bool os_socket_bind(int socket, const os_ipv4_endpoint_t& local);
// The local endpoint the socket is bound to.
bool os_socket_local_endpoint(int socket, os_ipv4_endpoint_t* out);

// Sends one datagram of size bytes; the count sent, or -1 (also when the send would block).
long os_socket_send(int socket, const os_ipv4_endpoint_t& to, const void* data, size_t size);
// Receives one datagram into buffer (a longer one is cut to size) and its sender; the
// count received, or -1 (also when none waits).
long os_socket_receive(int socket, void* buffer, size_t size, os_ipv4_endpoint_t* from);

// The size of the datagram that waits (0 when none does). An empty datagram cannot be told
// from none by this question and would stop every later one, so empty datagrams at the head
// of the queue are dropped first. False when the system cannot say.
bool os_socket_pending(int socket, int* bytes);

// The system's error number of the last failure of this family.
int os_socket_last_error();

// Reads a dotted IPv4 address ("127.0.0.1") into out; false, out unchanged, for any other
// text.
bool os_ipv4_parse(const char* text, uint8_t out[4]);

}  // namespace zelvo
