/*
 * Four exported C functions record what they are handed in one file-wide state, which tests read
 * back and reset between runs. The packet and proto functions also call free, so the references
 * those objects hold are dropped.
 */
#include "zxshared/render/tests/gfx_stand_in.h"

#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"

namespace zelvo::test {

namespace {

gfx_stand_in_t state;

}  // namespace

gfx_stand_in_t& gfx_stand_in() { return state; }

void gfx_stand_in_reset()
{
    state.default_buffer = r_buffer_t();
    state.default_buffer.ref_count = 1;
    state.gives_default_buffer = true;
    state.freed_buffers.clear();
    state.freed_packets.clear();
    state.freed_protos.clear();
}

void bind_gfx_stand_ins()
{
    capture_log_t quiet;
    // The running program is opened as if it were the host library, so the exports below are found
    // by name. The log capture swallows what binding reports meanwhile.
    host_api_bind(os_library_open_program());
    gfx_stand_in_reset();
}

}  // namespace zelvo::test

using zelvo::test::gfx_stand_in;

extern "C" {

zelvo::r_buffer_t* gfx_get_default_buffer()
{
    return gfx_stand_in().gives_default_buffer ? &gfx_stand_in().default_buffer : nullptr;
}

void gfx_free_buffer(zelvo::r_buffer_t* buffer) { gfx_stand_in().freed_buffers.push_back(buffer); }

void gfx_free_packet(zelvo::r_packet_t* packet)
{
    gfx_stand_in().freed_packets.push_back(packet);
    packet->free();
}

void gfx_free_proto(zelvo::r_proto_t* proto)
{
    gfx_stand_in().freed_protos.push_back(proto);
    proto->free();
}

}  // extern "C"
