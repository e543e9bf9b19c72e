/*
 * Gathers outgoing data into reference-counted chains of pool chunks and holds them in two queues
 * until the socket closes. The send calls end in send_packet, which checks the arguments, builds
 * the packet and appends it to the queue its flag selects; net_sock_close then writes each queued
 * packet as one datagram and releases it. A packet holds its own reference to its address, so
 * changing the peer after a send leaves queued packets aimed at the old one. Chunks and queue
 * nodes come from the network manager's pools.
 */
#include "host/net_sock.h"

#include <cstring>

#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr unsigned QUEUE_NODES_PER_CHUNK = 32;

bool has_socket(const net_sock_t* socket, const char* function)
{
    if (!socket) error("[net] %s: no socket", function);
    return socket != nullptr;
}

// The manager of a live socket: every socket locks it, so it exists while sockets do.
net_manager_t* manager_of_sockets()
{
    return net_manager();
}

// Lowers the packet's reference count; the last reference gives up its address and
// returns its chunks to the pool.
void release_packet(net_chunk_t* first)
{
    // The count sits in the first chunk, so this must get the head of the chain. For a packet
    // built here it goes from 1 to 0 and everything below runs; a count of 2 would drop to 1 and
    // leave the packet whole.
    if (!first || --first->references > 0) return;
    net_saddr_release(first->address);
    net_manager_t* manager = manager_of_sockets();
    for (net_chunk_t* chunk = first; chunk;) {
        // The link is read before free_chunk takes the chunk back, since its contents cannot be
        // relied on afterwards.
        net_chunk_t* next = chunk->next;
        if (manager) manager->free_chunk(chunk);
        chunk = next;
    }
}

void release_queue(vptrlist_t* queue)
{
    while (!queue->is_empty()) release_packet(static_cast<net_chunk_t*>(queue->remove_first()));
}

// The payload length of the parts, or -1 when they hold no byte, a part is malformed or
// the payload would not fit one datagram.
int payload_length(const net_part_t* parts, int count)
{
    if (!parts || count <= 0) return -1;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        const net_part_t& part = parts[i];
        if (part.length < 0 || (part.length > 0 && !part.data)) return -1;
        // Comparing with the room left instead of adding first keeps the sum from overflowing:
        // with 10000 bytes counted, 233 more are accepted and 234 are refused. The limit also
        // keeps the total within the 16 bits the packet and the datagram header give it.
        if (part.length > NET_MAX_PAYLOAD - total) return -1;
        total += part.length;
    }
    return total > 0 ? total : -1;
}

// A packet of the parts' bytes in 128-byte chunks, for the port and (with a new
// reference) the address; null when a chunk cannot be had.
net_chunk_t* build_packet(net_manager_t* manager, const net_part_t* parts, int count, int total, uint16_t port,
                          net_saddr_t* address)
{
    net_chunk_t* first = manager->alloc_chunk();
    if (!first) return nullptr;
    first->total = static_cast<uint16_t>(total);
    first->port = port;
    first->references = 1;
    net_chunk_t* chunk = first;
    for (int i = 0; i < count; ++i) {
        const uint8_t* bytes = static_cast<const uint8_t*>(parts[i].data);
        for (int left = parts[i].length; left > 0;) {
            // A new chunk is fetched only while bytes are left, so an exact fill adds no empty
            // one: 256 bytes take two chunks, 300 bytes take three holding 128, 128 and 44. Parts
            // share chunks, as the borders between them are not kept.
            if (chunk->used == net_chunk_t::DATA_SIZE) {
                chunk->next = manager->alloc_chunk();
                if (!chunk->next) {
                    // The count is already 1, so this returns the chunks gathered so far; the
                    // address is still null and no reference has been taken for it.
                    release_packet(first);
                    return nullptr;
                }
                chunk = chunk->next;
            }
            const int room = static_cast<int>(net_chunk_t::DATA_SIZE - chunk->used);
            const int piece = left < room ? left : room;
            std::memcpy(chunk->data + chunk->used, bytes, static_cast<size_t>(piece));
            chunk->used = static_cast<uint16_t>(chunk->used + piece);
            bytes += piece;
            left -= piece;
        }
    }
    // Taken last, once nothing can fail any more; release_packet gives this reference up.
    net_saddr_keep(address);
    first->address = address;
    return first;
}

// Shared end of both send calls. Nothing goes out here: a packet for a non-local interface waits
// in its queue until net_sock_close, and the value returned is the payload length, not proof of
// delivery.
int send_packet(net_sock_t* socket, const net_part_t* parts, int count, bool flag, int port, net_saddr_t* to)
{
    net_manager_t* manager = manager_of_sockets();
    const int total = payload_length(parts, count);
    if (!manager || total < 0 || !to || !to->iface || port < 0 || port > 0xFFFF) return -1;
    net_chunk_t* packet = build_packet(manager, parts, count, total, static_cast<uint16_t>(port), to);
    if (!packet) {
        error("[net] no memory for a packet of %d bytes", total);
        return -1;
    }
    if (to->iface->is_local()) {
        // Meant for the socket bound to its port on this machine; the layer has no lookup
        // of sockets by port.
        verbose("[net] local packet for port %d dropped", port);
        release_packet(packet);
        return total;
    }
    vptrlist_t& queue = flag ? socket->send_queue_1 : socket->send_queue_0;
    if (!queue.append(packet)) {
        error("[net] no memory to queue a packet of %d bytes", total);
        release_packet(packet);
        return -1;
    }
    return total;
}

// Writes the low byte first whatever the machine's byte order: 0x1234 becomes 34 12.
void put_u16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Writes each packet of the queue as one datagram through its address's interface and
// releases it.
void send_queue(net_sock_t* socket, vptrlist_t* queue, uint8_t flag)
{
    // Large enough without a check in the loop: payload_length caps a packet at 10233 bytes, and
    // the header adds 7 to reach 10240.
    uint8_t datagram[NET_DATAGRAM_SIZE];
    while (!queue->is_empty()) {
        net_chunk_t* packet = static_cast<net_chunk_t*>(queue->remove_first());
        put_u16(datagram + 0, packet->port);
        put_u16(datagram + 2, socket->local_port);
        put_u16(datagram + 4, packet->total);
        datagram[6] = flag;
        size_t size = NET_HEADER_SIZE;
        for (const net_chunk_t* chunk = packet; chunk; chunk = chunk->next) {
            std::memcpy(datagram + size, chunk->data, chunk->used);
            size += chunk->used;
        }
        net_saddr_t* to = packet->address;
        const int sent = to->iface->send(to, datagram, static_cast<int>(size));
        // A failed or short send is only logged; the packet is released like the others and not
        // tried again.
        if (sent != static_cast<int>(size)) {
            const char* text = to->iface->address_text(to);
            warning("[net] a packet of %u bytes for (%s) was not sent", unsigned(packet->total), text ? text : "");
        }
        release_packet(packet);
    }
}

}  // namespace

net_sock_t::net_sock_t(bmem_manager_t* queue_nodes)
{
    send_queue_1.init_mm(QUEUE_NODES_PER_CHUNK, queue_nodes);
    send_queue_0.init_mm(QUEUE_NODES_PER_CHUNK, queue_nodes);
    receive_queue.init_mm(QUEUE_NODES_PER_CHUNK, queue_nodes);
}

extern "C" {

net_sock_t* net_sock_alloc()
{
    net_manager_t* manager = net_manager();
    if (!manager) {
        error("[net] net_sock_alloc: the network layer is not started");
        return nullptr;
    }
    net_sock_t* socket = new net_sock_t(manager->queue_nodes());
    if (!socket) return nullptr;
    socket->node = manager->add_socket(socket);
    if (!socket->node) {
        delete socket;
        return nullptr;
    }
    return socket;
}

void net_sock_free(net_sock_t* socket)
{
    if (!socket) return;
    // Closing comes first because it sends what is queued; the send queues are empty afterwards,
    // so the releases below matter for the receive queue.
    net_sock_close(socket);
    release_queue(&socket->send_queue_1);
    release_queue(&socket->send_queue_0);
    release_queue(&socket->receive_queue);
    if (net_manager_t* manager = manager_of_sockets()) manager->del_socket(socket->node);
    delete socket;
}

net_saddr_t* net_sock_iface(net_sock_t* socket, net_saddr_t* address)
{
    if (!has_socket(socket, "net_sock_iface")) return nullptr;
    // Keeping the new address before releasing the old one matters when both are the same record:
    // its count then cannot reach zero in between.
    net_saddr_keep(address);
    net_saddr_release(socket->peer);
    socket->peer = address;
    return address;
}

int net_sock_bind(net_sock_t* socket, int port)
{
    if (!has_socket(socket, "net_sock_bind") || port < 0 || port >= NET_PORT_NONE) return -1;
    socket->local_port = static_cast<uint16_t>(port);
    socket->flags |= net_sock_t::FLAG_BOUND;
    return 0;
}

int net_sock_connect(net_sock_t* socket, int port)
{
    if (!has_socket(socket, "net_sock_connect") || !(socket->flags & net_sock_t::FLAG_BOUND)) return -1;
    if (port < 0 || port > 0xFFFF) return -1;
    socket->remote_port = static_cast<uint16_t>(port);
    socket->flags |= net_sock_t::FLAG_CONNECTED;
    return 0;
}

int net_sock_sendv(net_sock_t* socket, const net_part_t* parts, int count, bool flag)
{
    if (!has_socket(socket, "net_sock_sendv")) return -1;
    return send_packet(socket, parts, count, flag, socket->remote_port, socket->peer);
}

int net_sock_sendtov(net_sock_t* socket, const net_part_t* parts, int count, bool flag, int port, net_saddr_t* to)
{
    if (!has_socket(socket, "net_sock_sendtov")) return -1;
    return send_packet(socket, parts, count, flag, port, to);
}

int net_sock_avail(net_sock_t* socket)
{
    if (!has_socket(socket, "net_sock_avail") || socket->receive_queue.is_empty()) return -1;
    return static_cast<net_chunk_t*>(socket->receive_queue.get_head()->value)->total;
}

int net_sock_recvfrom(net_sock_t* socket, void* buffer, int size, uint16_t* port, net_saddr_t** from)
{
    if (!has_socket(socket, "net_sock_recvfrom") || socket->receive_queue.is_empty()) return -1;
    // Checked before the packet is unlinked, so a bad buffer does not cost the caller the packet.
    if (size < 0 || (size > 0 && !buffer)) return -1;
    net_chunk_t* packet = static_cast<net_chunk_t*>(socket->receive_queue.remove_first());
    int copied = 0;
    // Stops at the buffer's end, and the rest is lost with the packet: of 300 bytes read with a
    // size of 200, the pieces are 128 and 72 and 100 bytes are dropped.
    for (const net_chunk_t* chunk = packet; chunk && copied < size; chunk = chunk->next) {
        const int piece = chunk->used < size - copied ? chunk->used : size - copied;
        std::memcpy(static_cast<uint8_t*>(buffer) + copied, chunk->data, static_cast<size_t>(piece));
        copied += piece;
    }
    if (port) *port = packet->port;
    if (from) {
        // Taken before release_packet gives up the packet's own reference, so the record outlives
        // the packet; the caller has to release it.
        net_saddr_keep(packet->address);
        *from = packet->address;
    }
    release_packet(packet);
    return copied;
}

int net_sock_recv(net_sock_t* socket, void* buffer, int size)
{
    return net_sock_recvfrom(socket, buffer, size, nullptr, nullptr);
}

int net_sock_close(net_sock_t* socket)
{
    if (!has_socket(socket, "net_sock_close")) return -1;
    // Sending reads local_port for the header, so both queues have to go before the port is reset
    // below.
    send_queue(socket, &socket->send_queue_1, 1);
    send_queue(socket, &socket->send_queue_0, 0);
    socket->local_port = NET_PORT_NONE;
    net_saddr_release(socket->peer);
    socket->peer = nullptr;
    socket->flags &= ~(net_sock_t::FLAG_CONNECTED | net_sock_t::FLAG_BOUND);
    return 0;
}

}  // extern "C"

}  // namespace zelvo
