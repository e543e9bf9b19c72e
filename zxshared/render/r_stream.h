// Stream descriptions.
//
// Before a draw, a pass tells the graphics context where the vertex attributes and the
// indices of the proto lie: one description of up to R_STREAM_SLOTS vertex streams and one
// of the index stream, handed over by the host's gfx_vertex_stream and gfx_index_stream. A
// slot's value is what the fibre's fetch function returned for the packet, which the
// graphics driver reads against the packet format and the buffer (an address in the
// buffer's memory, or an offset into its device copy), so it is pointer-sized. The
// context copies what it needs during the call; the caller keeps the records.
#pragma once

#include <cstdint>

namespace zelvo {

class r_buffer_t;

constexpr unsigned R_STREAM_SLOTS = 16;

// One vertex stream: where its values are, in which packet format, and which attribute of
// the vertex program reads them. An unused slot is all zero.
struct r_stream_slot_t {
    uintptr_t value = 0;          // the fetched location
    uint32_t format = 0;          // a packet format code
    r_buffer_t* buffer = nullptr;  // the buffer the values lie in
    uint32_t address = 0;         // the attribute's address in the vertex program
};

// The vertex streams of one draw. Value type, all zero after construction.
struct r_vertex_stream_t {
    r_stream_slot_t slots[R_STREAM_SLOTS];
    uint32_t vertex_count = 0;
    uint32_t slot_count = 0;  // slots in use; the line drawing stores all ones here
};

// The index stream of one draw. Value type, all zero after construction (no indices).
struct r_index_stream_t {
    uintptr_t value = 0;          // the fetched location
    uint32_t format = 0;          // a packet format code
    r_buffer_t* buffer = nullptr;  // the buffer the indices lie in
    uint32_t reserved = 0;        // always 0
    uint32_t index_count = 0;
};

}  // namespace zelvo
