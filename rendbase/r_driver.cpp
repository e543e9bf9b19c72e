/*
 * Keeps a driver's fixed table of devices, filled in registration order, each linked back to its
 * driver.
 */
#include "rendbase/r_driver.h"

#include "rendbase/r_device.h"
#include "zxcore/log/message.h"

namespace zelvo {

r_driver_t::r_driver_t() = default;

r_driver_t::~r_driver_t() = default;

r_device_t* r_driver_t::device_get(unsigned index) const
{
    return index < count ? devices[index] : nullptr;
}

bool r_driver_t::device_register(r_device_t* device)
{
    // Tested before anything is written, so a refused device keeps its driver pointer.
    if (count == DEVICE_MAX) {
        error("[gfx] Device table overflow in driver (%s).", name);
        return false;
    }
    devices[count++] = device;
    device->driver = this;
    return true;
}

}  // namespace zelvo
