// The plug-in's entry: "-load dinputin" registers a guard process and inserts the input
// device "dinputin" into the host's device table.
//
// A successful init of the device locks the guard and its shutdown unlocks it, so the
// guard dies only once the front end has let the device go. The dying guard removes the
// device from the table and deletes it; the plug-in may then be unloaded.
#include "drivers/dinputin/dinputin_device.h"
#include "drivers/dinputin/dinputin_haptic.h"
#include "inputbase/inp_shared.h"
#include "zxcore/dl/dl_ops.h"
#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/process/dlguard_proc.h"

namespace zelvo {
namespace {

class dinputin_guard_proc_t;

dinputin_guard_proc_t* guard = nullptr;
int guard_pid = 0;
dinputin_device_t* device = nullptr;

void remove_device()
{
    if (!device) return;
    inp_host_device_remove(device);
    delete device;
    device = nullptr;
}

class dinputin_guard_proc_t : public dlguard_proc_t {
public:
    explicit dinputin_guard_proc_t(void* module) : dlguard_proc_t(module) { guard = this; }
    ~dinputin_guard_proc_t() override
    {
        if (guard == this) guard = nullptr;
    }

    void system() override
    {
        if (life_state == LIFE_DEAD) remove_device();
        dlguard_proc_t::system();
    }
};

class dinputin_dl_ops_t : public dl_ops_t {
public:
    // The input base library holds the host functions the device calls; the host bound
    // them at its start.
    bool dl_symbols(void*, void*) override { return true; }

    bool dl_register(void*, void* library_module) override
    {
        dinputin_guard_proc_t* g = new dinputin_guard_proc_t(library_module);
        if (!g) return true;
        inp_host_process_add(g, nullptr);
        guard_pid = g->pid;
        device = new dinputin_device_t(dinputin_haptic_sdl());
        if (!device) return true;
        device->set_guard(g);
        inp_host_device_insert(device);
        return true;
    }

    // Agrees once the device is gone or was never started: a device in use keeps the
    // plug-in loaded.
    bool dl_unregister(void*, void*) override
    {
        if (device && device->state != hw_device_t::STATE_SHUT_DOWN) return false;
        remove_device();
        // Unregistered while the guard lives (the host refused the plug-in): it no longer
        // waits for anything. A guard that died has been deleted by the scheduler.
        if (guard && host_api::process_pid_get && host_api::process_pid_get(guard_pid) == guard) guard->shutdown(false);
        guard = nullptr;
        return true;
    }
};

}  // namespace
}  // namespace zelvo

extern "C" __attribute__((visibility("default"))) zelvo::dl_ops_t* dinputin_get_dl_ops()
{
    static zelvo::dinputin_dl_ops_t ops;
    return &ops;
}
