// Recording stand-ins for the render-object functions of the host's graphics front end.
//
// The test program exports gfx_get_default_buffer, gfx_free_buffer, gfx_free_packet and
// gfx_free_proto under the host's names; bind_gfx_stand_ins binds the library to them by
// name, as the library binds the host. The stand-ins record what they are given and, like
// the host's pools, free a packet or a proto before taking it back; the objects themselves
// belong to the test.
#pragma once

#include <vector>

#include "zxshared/render/r_buffer.h"

namespace zelvo {

class r_packet_t;
class r_proto_t;

namespace test {

struct gfx_stand_in_t {
    r_buffer_t default_buffer;         // held once by the "host", as the real one is
    bool gives_default_buffer = true;  // false: gfx_get_default_buffer answers null
    std::vector<r_buffer_t*> freed_buffers;
    std::vector<r_packet_t*> freed_packets;
    std::vector<r_proto_t*> freed_protos;
};

// The stand-ins' state, reset to a fresh default buffer and empty records.
gfx_stand_in_t& gfx_stand_in();
void gfx_stand_in_reset();
// Binds the host's API from this program (the other families stay missing, quietly) and
// resets the stand-ins.
void bind_gfx_stand_ins();

}  // namespace test
}  // namespace zelvo
