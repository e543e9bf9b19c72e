/*
 * Keeps the inserted devices packed at the front of one fixed array, so that a walk needs only the
 * count. Inserting appends and removing fills the gap with the last entry, so an index holds only
 * until the next removal. The walk over the handlers reads that same array, which a handler may
 * change under it. The other functions check for null and pass the call on to the device.
 */
#include "host/hw_device_table.h"

#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// The one table of the host. Lives for the whole program.
struct device_table_t {
    hw_device_t* devices[HW_MAX_DEVICES] = {};
    // Slots 0 to count - 1 are filled, the rest are null.
    int count = 0;
};

// Built on the first call, so an insert made while other globals are still being constructed finds
// a ready table.
device_table_t& table()
{
    static device_table_t instance;
    return instance;
}

const char* name_of(const hw_device_t* device) { return device->name ? device->name : "(null)"; }

bool is_given(const hw_device_t* device, const char* function)
{
    if (device) return true;
    error("[hw] %s: no device given", function);
    return false;
}

}  // namespace

int hw_device_insert(hw_device_t* device)
{
    device_table_t& t = table();
    if (!is_given(device, "hw_device_insert")) return t.count;
    if (t.count == HW_MAX_DEVICES) {
        error("[hw] device table full (%d devices) - device %s not inserted", HW_MAX_DEVICES, name_of(device));
        return t.count;
    }
    device->detected = device->detect();
    if (!device->detected) warning("[hw] device %s not detected...", name_of(device));
    t.devices[t.count++] = device;
    return t.count;
}

// With A B C D, removing B leaves A D C and returns 1. Only pointers are compared; the device
// itself is not touched.
int hw_device_remove(hw_device_t* device)
{
    device_table_t& t = table();
    for (int i = 0; i < t.count; ++i) {
        if (t.devices[i] != device) continue;
        t.devices[i] = t.devices[--t.count];
        t.devices[t.count] = nullptr;
        return i;
    }
    return t.count;
}

int hw_device_count() { return table().count; }

hw_device_t* hw_device_get(int index)
{
    const device_table_t& t = table();
    return index >= 0 && index < t.count ? t.devices[index] : nullptr;
}

bool hw_init(hw_device_t* device)
{
    return is_given(device, "hw_init") && device->init();
}

void hw_shutdown(hw_device_t* device)
{
    if (is_given(device, "hw_shutdown")) device->shutdown();
}

void hw_suspend(hw_device_t* device)
{
    if (!is_given(device, "hw_suspend")) return;
    device->suspend();
    device->state = hw_device_t::STATE_SUSPENDED;
}

void hw_revive(hw_device_t* device)
{
    if (!is_given(device, "hw_revive")) return;
    device->revive();
    device->state = hw_device_t::STATE_ACTIVE;
}

void hw_handle_devices()
{
    device_table_t& t = table();
    for (int i = 0; i < t.count; ++i) {
        hw_device_t* device = t.devices[i];
        if (device->state != hw_device_t::STATE_ACTIVE) continue;
        device->handler();
        // With A B C, when A removes itself C moves to place 0; i drops to -1, the loop makes it 0
        // and C still runs in this walk.
        if (i < t.count && t.devices[i] != device) --i;  // it left; its place holds the next one
    }
}

}  // namespace zelvo
