// Graphics drivers.
//
// A graphics driver plug-in supplies one driver object, derived from r_driver_t, that
// lists the graphics devices it offers (r_device.h). When it registers, the plug-in
// creates the driver and its one to four devices, registers each device with the driver
// (device_register) and inserts it into the host's device table, then registers the
// driver with the host's graphics front end (gfx_driver_register), which finds drivers by
// name and starts each with init once the application starts its graphics.
#pragma once

#include "zxcore/system/alloc.h"

namespace zelvo {

class r_device_t;

// The base of every graphics driver. Created and owned by its plug-in, which keeps it
// (and its devices) alive while they are registered with the host.
class r_driver_t : public zx_object_t {
public:
    static constexpr unsigned DEVICE_MAX = 4;  // devices of one driver

    // No devices, named "undefined".
    r_driver_t();
    // Releases nothing: the devices are the plug-in's.
    virtual ~r_driver_t();

    // Prepares the driver, once, when the host starts the graphics devices (after the
    // renderer process has started).
    virtual void init() = 0;

    unsigned device_count() const { return count; }
    // The device at index; null for an index at or past the count.
    r_device_t* device_get(unsigned index) const;

    r_device_t* devices[DEVICE_MAX] = {};  // the registered devices, in registration order
    unsigned count = 0;
    const char* name = "undefined";  // the driver sets its own; the text must outlive it

protected:
    // Appends device to the table and makes this driver its driver. A full table refuses
    // with "[gfx] Device table overflow in driver (%s)." and false; nothing changes.
    bool device_register(r_device_t* device);
};

}  // namespace zelvo
