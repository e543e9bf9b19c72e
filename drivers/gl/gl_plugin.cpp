// The plug-in entry of the "gl" graphics driver ("-load gl" loads gl.so).
//
// dl_symbols binds the host's device table (hw_ functions); dl_register creates the driver
// and its device, both named "gl", registers the device with the driver, inserts it into
// the host's device table (which detects it: SDL's video starts), registers the driver with
// the graphics front end and adds a guard process that keeps the library loaded; the
// device's context locks the guard. When the guard has died, dl_unregister withdraws all of
// it again.
#include <iterator>

#include "drivers/gl/gl_context.h"
#include "drivers/gl/gl_device.h"
#include "zxcore/dl/dl_ops.h"
#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/host_api/host_binding.h"
#include "zxshared/process/dlguard_proc.h"

namespace zelvo {
namespace {

// The host's device table, bound in dl_symbols.
namespace hw_api {

int (*hw_device_insert)(hw_device_t* device) = nullptr;
int (*hw_device_remove)(hw_device_t* device) = nullptr;
void (*hw_shutdown)(hw_device_t* device) = nullptr;

const host_binding_entry_t family[] = {
    ZX_HOST_BINDING(hw_device_insert),
    ZX_HOST_BINDING(hw_device_remove),
    ZX_HOST_BINDING(hw_shutdown),
};

}  // namespace hw_api

gl_driver_t* driver = nullptr;
gl_device_t* device = nullptr;
dlguard_proc_t* guard = nullptr;
int guard_pid = -1;

class gl_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* main_module, void*) override
    {
        return host_bind_family(main_module, "hardware device", hw_api::family, std::size(hw_api::family)) == 0;
    }

    bool dl_register(void*, void* library_module) override
    {
        if (!host_api::gfx_driver_register || !host_api::process_add) {
            error("[gl] the host's graphics front end is not bound");
            return false;
        }
        driver = new gl_driver_t();
        device = new gl_device_t();
        guard = new dlguard_proc_t(library_module);
        if (!driver || !device || !guard) {
            error("[gl] no memory for the driver");
            delete guard;
            guard = nullptr;
            release_objects();
            return false;
        }
        device->set_guard(guard);
        driver->add_device(device);
        hw_api::hw_device_insert(device);
        host_api::gfx_driver_register(driver);
        host_api::process_add(guard, nullptr);
        guard_pid = guard->pid;
        return true;
    }

    bool dl_unregister(void*, void*) override
    {
        if (device) {
            // A context left by a refused execution unlocks the guard while it still lives.
            if (device->context()) device->fbuffer_destroy(device->context());
            device->set_guard(nullptr);
            if (device->state != hw_device_t::STATE_SHUT_DOWN) hw_api::hw_shutdown(device);
            hw_api::hw_device_remove(device);
        }
        if (driver) host_api::gfx_driver_unregister(driver);
        // A guard that still lives (a refused execution) waits for nothing any more; one that
        // died has been deleted by the scheduler.
        if (guard && host_api::process_pid_get && host_api::process_pid_get(guard_pid) == guard) guard->shutdown(false);
        guard = nullptr;
        release_objects();
        return true;
    }

private:
    static void release_objects()
    {
        delete device;
        device = nullptr;
        delete driver;
        driver = nullptr;
    }
};

gl_ops_t gl_ops;

}  // namespace
}  // namespace zelvo

extern "C" zelvo::dl_ops_t* gl_get_dl_ops()
{
    return &zelvo::gl_ops;
}
