/*
 * Defines the format codes and handles two reference counts: the packet's own, and the one on the
 * buffer it holds. A packet takes the default buffer at construction, set_buffer swaps it and free
 * gives it back. The last release only hands the packet to the host; the buffer reference stays
 * until free is called.
 */
#include "zxshared/render/r_packet.h"

#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_buffer.h"

namespace zelvo {

extern const uint32_t packet_float1 = r_packet_format(R_COMPONENT_FLOAT, 1, 0);
extern const uint32_t packet_float2 = r_packet_format(R_COMPONENT_FLOAT, 2, 0);
extern const uint32_t packet_float3 = r_packet_format(R_COMPONENT_FLOAT, 3, 0);
// Worked out: 6 + 256 * 3 + 16777216 * 2 = 33555206, or 0x02000306.
extern const uint32_t packet_float3_const = r_packet_format(R_COMPONENT_FLOAT, 3, R_FORMAT_CONST);
extern const uint32_t packet_float4 = r_packet_format(R_COMPONENT_FLOAT, 4, 0);
extern const uint32_t packet_ushort1 = r_packet_format(R_COMPONENT_USHORT, 1, 0);
extern const uint32_t packet_ubyte4 = r_packet_format(R_COMPONENT_UBYTE, 4, R_FORMAT_UBYTE);
extern const uint32_t packet_ubyte4_const = r_packet_format(R_COMPONENT_UBYTE, 4, R_FORMAT_UBYTE | R_FORMAT_CONST);

r_packet_t::r_packet_t() : ref_count(1)
{
    buffer = host_api::gfx_get_default_buffer ? host_api::gfx_get_default_buffer() : nullptr;
    if (buffer)
        buffer->add_ref();
    else
        error("[r_packet] The host gives no default buffer; the packet %p starts without one.",
              static_cast<void*>(this));
}

void r_packet_t::set_buffer(r_buffer_t* b)
{
    if (!b) {
        error("[r_packet] A null buffer was given to the packet %p.", static_cast<void*>(this));
        return;
    }
    // The new reference comes first: if b is already the held buffer with a count of 1, the count
    // goes 1, 2, 1. Releasing first would take it to 0 and destroy the buffer.
    b->add_ref();
    if (buffer) buffer->release();
    buffer = b;
}

void r_packet_t::free()
{
    r_buffer_t* held = buffer;
    // Cleared before the release, so host code run by the last release finds no buffer here, and a
    // second free releases nothing.
    buffer = nullptr;
    host_word = 0;
    if (held) held->release();
}

void r_packet_t::_destroy_self()
{
    if (!host_api::gfx_free_packet) {
        error("[r_packet] The packet %p is not freed: the host has no gfx_free_packet.", static_cast<void*>(this));
        return;
    }
    host_api::gfx_free_packet(this);
}

void r_packet_t::release()
{
    if (ref_count == 0) {
        error("[r_packet] The packet %p released more often than referenced.", static_cast<void*>(this));
        return;
    }
    if (--ref_count == 0) _destroy_self();
}

unsigned r_packet_driver_t::get_count(const r_packet_t*) const { return 0; }

void r_packet_driver_t::get_bounds(const r_packet_t*, vec3_t*, float* radius) const
{
    if (radius) *radius = 0.0f;
}

void r_packet_driver_t::fetch(const r_packet_t*) {}

void r_packet_driver_t::flush(const r_packet_t*) {}

}  // namespace zelvo
