/*
 * Wraps non-blocking IPv4 UDP sockets in plain calls: a descriptor is opened, optionally bound,
 * then used to send, receive and ask what waits. to_system and from_system convert endpoints at
 * the border, so callers see ports in host byte order. Failing socket calls go through fail, which
 * copies errno into the one shared last_error; success leaves that value alone, so it only means
 * something straight after a failure.
 */
#include "platform/os/os_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelvo {

namespace {

int last_error = 0;

// Remembers errno and answers the failure value.
template <class T>
T fail(T value)
{
    last_error = errno;
    return value;
}

sockaddr_in to_system(const os_ipv4_endpoint_t& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Only the port changes byte order: 8080 (0x1F90) goes out as the bytes 1F 90. The address
    // bytes are already in network order and are copied as they stand.
    address.sin_port = htons(endpoint.port);
    std::memcpy(&address.sin_addr, endpoint.address, 4);
    return address;
}

void from_system(const sockaddr_in& address, os_ipv4_endpoint_t* out)
{
    std::memcpy(out->address, &address.sin_addr, 4);
    out->port = ntohs(address.sin_port);
}

}  // namespace

int os_socket_open(os_socket_family_t family)
{
    if (family != OS_SOCKET_IPV4) {
        // No system call has run here, so errno is set by hand for fail to pick up.
        errno = EAFNOSUPPORT;
        return fail(-1);
    }
    const int socket_fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket_fd < 0) return fail(-1);
    const int allowed = 1;
    if (setsockopt(socket_fd, SOL_SOCKET, SO_BROADCAST, &allowed, sizeof allowed) != 0) {
        // Recorded before close, which may overwrite errno.
        fail(-1);
        close(socket_fd);
        return -1;
    }
    return socket_fd;
}

bool os_socket_close(int socket)
{
    if (socket < 0) {
        errno = EBADF;
        return fail(false);
    }
    return close(socket) == 0 ? true : fail(false);
}

bool os_socket_bind(int socket, const os_ipv4_endpoint_t& local)
{
    const sockaddr_in address = to_system(local);
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail(false);
    return true;
}

bool os_socket_local_endpoint(int socket, os_ipv4_endpoint_t* out)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return fail(false);
    from_system(address, out);
    return true;
}

long os_socket_send(int socket, const os_ipv4_endpoint_t& to, const void* data, size_t size)
{
    const sockaddr_in address = to_system(to);
    const ssize_t sent = sendto(socket, data, size, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent < 0 ? fail(-1L) : static_cast<long>(sent);
}

long os_socket_receive(int socket, void* buffer, size_t size, os_ipv4_endpoint_t* from)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const ssize_t received = recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&address), &length);
    if (received < 0) return fail(-1L);
    if (from) from_system(address, from);
    return static_cast<long>(received);
}

bool os_socket_pending(int socket, int* bytes)
{
    *bytes = 0;
    // Each pass drops one empty datagram. With sizes 0, 0 and 12 queued, two passes remove the
    // empty ones and the third reports 12.
    for (;;) {
        int waiting = 0;
        if (ioctl(socket, FIONREAD, &waiting) != 0) return fail(false);
        if (waiting > 0) {
            *bytes = waiting;
            return true;
        }
        // 0: none, or an empty datagram first; the peek tells them apart.
        char none;
        // Zero bytes are asked for; MSG_TRUNC makes the call answer the datagram's real length,
        // and MSG_PEEK leaves it queued. A length above 0 means one arrived after the ioctl.
        const ssize_t head = recv(socket, &none, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (head < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? true : fail(false);
        if (head > 0) {
            *bytes = static_cast<int>(head);
            return true;
        }
        if (recv(socket, &none, 0, MSG_DONTWAIT) < 0) return fail(false);
    }
}

int os_socket_last_error()
{
    return last_error;
}

bool os_ipv4_parse(const char* text, uint8_t out[4])
{
    if (!text) return false;
    // A local target keeps out unchanged when the text is refused.
    in_addr address;
    if (inet_pton(AF_INET, text, &address) != 1) return false;
    std::memcpy(out, &address, 4);
    return true;
}

}  // namespace zelvo
