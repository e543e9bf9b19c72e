// Vertex and index packets.
//
// A packet (`r_packet_t`) tells the graphics context where the vertex or index data of a
// drawn object lie and in which format: it hangs on a geometry buffer (r_buffer.h) and
// points at a static fibre table of its client, which lists, per vertex attribute stream
// ("fibre"), the stream's format code (packet_format.h) and the function that fetches the
// stream's location, then the function that counts the vertices (or indices). A vertex
// packet has a vertex table of 16 fibres, an index packet an index table of one.
//
// Packets live in the pool of the host's graphics front end: gfx_alloc_packet constructs
// one with one reference for its creator, holders count references with add_ref / release,
// and the last release hands the packet back to the pool (gfx_free_packet, which calls
// free). A packet holds one reference on its buffer.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"

namespace zelvo {

class r_buffer_t;
class r_packet_t;

// A fibre's fetch function: the stream's location as the graphics context expects it (an
// offset or an address), in *scratch or elsewhere; the result points at it.
typedef const uintptr_t* (*r_fibre_fetch_fn)(uintptr_t* scratch, const r_packet_t* packet);
// The number of vertices (vertex table) or indices (index table) of the packet.
typedef unsigned (*r_fibre_count_fn)(const r_packet_t* packet);

// One fibre: present when format is not null.
struct r_fibre_t {
    const uint32_t* format;  // a packet format code, or null
    r_fibre_fetch_fn fetch;
};

// A fibre table: N fibres, then the count function. Static data of the client that builds
// packets.
template <unsigned N>
struct r_fibre_table_t {
    static constexpr unsigned FIBRE_COUNT = N;

    r_fibre_t fibres[N];
    r_fibre_count_fn count;

    bool has_fibre(unsigned i) const { return i < N && fibres[i].format != nullptr; }
};

typedef r_fibre_table_t<16> r_vertex_fibre_table_t;  // fibres 0 to 15
typedef r_fibre_table_t<1> r_index_fibre_table_t;    // the index stream

// A vertex or index packet. Made by the host's packet pool, filled by its client; the
// fields are the client's to set, the buffer only through set_buffer.
class r_packet_t {
public:
    // Clears the fields, takes the host's default buffer with one reference added to it and
    // sets the count to 1. Without a default buffer (the host gives none) the buffer stays
    // null and an error says so.
    r_packet_t();

    // Holds b: adds a reference to b, then releases the old buffer, then stores b. A null
    // b is refused with an error.
    void set_buffer(r_buffer_t* b);
    // Releases the buffer and clears it and the host's word; the fibre tables and the data
    // pointer stay.
    void free();
    // The last reference has gone: hands the packet to the host's gfx_free_packet, which
    // frees it and returns it to its pool. Without that host function an error says so.
    void _destroy_self();

    void add_ref() { ++ref_count; }
    // Drops a reference; the last one gone calls _destroy_self. Dropping a reference the
    // packet does not have is reported and changes nothing.
    void release();

    uintptr_t host_word = 0;                                // the host's; cleared by free
    r_buffer_t* buffer = nullptr;                           // counted
    const r_vertex_fibre_table_t* vertex_fibres = nullptr;  // null in an index packet
    const r_index_fibre_table_t* index_fibres = nullptr;    // null in a vertex packet
    void* data = nullptr;                                   // handed to the fetch functions
    void* user_pointer = nullptr;                           // free for the client
    uintptr_t user_word = 0;                                // free for the client
    uint32_t ref_count = 0;                                 // holders of the packet

    r_packet_t(const r_packet_t&) = delete;
    r_packet_t& operator=(const r_packet_t&) = delete;
};

// The base of packet format objects, which describe a family of packets to the renderer.
// Derived by the clients; the base answers that the packet is empty.
class r_packet_driver_t {
public:
    virtual ~r_packet_driver_t() = default;
    // The number of vertices or indices of the packet: 0 in the base.
    virtual unsigned get_count(const r_packet_t* packet) const;
    // The packet's bounding sphere: the base sets *radius to 0 (when given) and leaves the
    // centre alone.
    virtual void get_bounds(const r_packet_t* packet, vec3_t* centre, float* radius) const;
    // Prepares the packet's data for drawing: nothing in the base.
    virtual void fetch(const r_packet_t* packet);
    // Ends the use begun by fetch: nothing in the base.
    virtual void flush(const r_packet_t* packet);
};

}  // namespace zelvo
