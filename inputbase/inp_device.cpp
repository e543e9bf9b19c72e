/*
 * Supplies the answers a derived input device inherits for what it does not override. They depend
 * on no state and ignore the joystick number, so they hold before init too. The two name calls
 * still write the caller's buffer, through inp_copy_name.
 */
#include "inputbase/inp_device.h"

#include <cstdio>

namespace zelvo {

inp_device_t::inp_device_t()
{
    kind = KIND_INPUT;
}

inp_device_t::~inp_device_t() = default;

void inp_device_t::set_active(bool)
{}

void inp_device_t::poll()
{}

int inp_device_t::force_create(int, int)
{
    return -1;
}

bool inp_device_t::force_change(int, int, const int32_t*)
{
    return false;
}

bool inp_device_t::force_destroy(int, int)
{
    return false;
}

bool inp_device_t::force_stop(int, int)
{
    return false;
}

bool inp_device_t::force_play(int, int, int, int)
{
    return false;
}

bool inp_device_t::reserved()
{
    return false;
}

void inp_device_t::joystick_name(int, char* buffer, int size)
{
    inp_copy_name("", buffer, size);
}

void inp_device_t::axis_name(int, int, char* buffer, int size)
{
    inp_copy_name("", buffer, size);
}

int inp_device_t::joystick_count()
{
    return 0;
}

bool inp_device_t::set_dead_zone(int, float, int, int)
{
    return false;
}

float inp_device_t::get_dead_zone(int, int)
{
    return -1.0f;
}

uint8_t inp_device_t::capabilities(int)
{
    return 0;
}

void inp_copy_name(const char* text, char* buffer, int size)
{
    if (!buffer || size < 1) return;
    // At most size - 1 characters and the terminator are written: with size 4, "stick" becomes
    // "sti". A null text counts as empty.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text ? text : "");
}

}  // namespace zelvo
