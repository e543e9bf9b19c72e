/*
 * Supplies the default behaviour of a graphics device: optional hooks do nothing or give a fixed
 * answer, so a driver overrides just those it needs.
 */
#include "rendbase/r_device.h"

namespace zelvo {

r_device_t::r_device_t() { kind = KIND_GRAPHICS; }

r_device_t::~r_device_t() = default;

bool r_device_t::init() { return true; }

void r_device_t::shutdown()
{
    if (state != STATE_SHUT_DOWN) hw_device_t::shutdown();
}

void r_device_t::suspend()
{
    // The base goes first, so the driver's mode_shutdown runs once the device is suspended.
    hw_device_t::suspend();
    mode_shutdown();
}

void r_device_t::revive() {}

void r_device_t::build_surface(void*, hbmp_t*, hbmp_t*) {}

void r_device_t::mode_suspend() {}

void r_device_t::mode_revive() {}

const char* r_device_t::driver_name() const { return "n/a"; }

void r_device_t::swap_buffers(r_context_t*) {}

bool r_device_t::validate_method(bool, const char*, const char*) const { return true; }

}  // namespace zelvo
