/*
 * Counts the holders of a geometry buffer, hands it to the host when the count falls to zero, and
 * keeps the link between a buffer and its refill driver.
 */
#include "zxshared/render/r_buffer.h"

#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

void r_buffer_t::standard_refill()
{
    if (refill) refill(this);
}

void r_buffer_t::_destroy_self()
{
    // Both static bits must be set: with only 0x4, the test gives 0x4 & 0xC = 0x4, not 0xC, and
    // the buffer goes on to the host.
    if (is_static()) return;
    if (!host_api::gfx_free_buffer) {
        error("[r_buffer] The buffer %p is not freed: the host has no gfx_free_buffer.", static_cast<void*>(this));
        return;
    }
    host_api::gfx_free_buffer(this);
}

void r_buffer_t::release()
{
    if (ref_count == 0) {
        error("[r_buffer] The buffer %p released more often than referenced.", static_cast<void*>(this));
        return;
    }
    if (--ref_count == 0) _destroy_self();
}

r_buffer_base_t::r_buffer_base_t(r_buffer_t* buffer) : buffer(buffer)
{
    if (buffer) buffer->driver = this;
}

r_buffer_base_t::~r_buffer_base_t()
{
    if (buffer) buffer->driver = nullptr;
}

void r_buffer_base_t::standard_refill()
{
    if (buffer) buffer->standard_refill();
}

}  // namespace zelvo
