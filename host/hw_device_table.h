// The device table.
//
// The host keeps one table of every hardware device (zxshared/hw/hw_device.h) that a
// plug-in or base library has created, at most HW_MAX_DEVICES, in insertion order. The
// table does not own the devices: whoever inserted a device removes it before deleting it
// or unloading its code. The front ends choose their devices from the table; every frame,
// right after the clocks advance, the host runs the handler of each active device
// (hw_handle_devices).
//
// The exported hw_ functions are the host's C API of the table. Each refuses a null
// device with an "[hw]" error and answers as the comment says.
#pragma once

#include "zxshared/hw/hw_device.h"

namespace zelvo {

constexpr int HW_MAX_DEVICES = 32;

extern "C" {

// Asks the device's detect and stores the answer in its detected flag; an undetected
// device is logged with the warning "[hw] device %s not detected..." and inserted all the
// same. Returns the new count. A full table refuses the device with an error naming it
// and returns the count unchanged, without asking detect.
int hw_device_insert(hw_device_t* device);
// Takes the device out: the last entry moves into its place. Returns the index where it
// was, or the count when it was not in the table.
int hw_device_remove(hw_device_t* device);
// The number of devices in the table.
int hw_device_count();
// The device at the index, or null when the index is outside 0 .. count - 1.
hw_device_t* hw_device_get(int index);
// The device's init; its answer (false for a null device).
bool hw_init(hw_device_t* device);
// The device's shutdown.
void hw_shutdown(hw_device_t* device);
// The device's suspend, then its state is set to suspended.
void hw_suspend(hw_device_t* device);
// The device's revive, then its state is set to active.
void hw_revive(hw_device_t* device);

}  // extern "C"

// Runs the handler of every active device in table order; suspended and shut-down devices
// are skipped. A handler may remove devices: the walk reads the table afresh at each step,
// so it never calls a device that has left it.
void hw_handle_devices();

}  // namespace zelvo
