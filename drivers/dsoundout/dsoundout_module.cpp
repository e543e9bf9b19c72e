/*
 * Creates, hands out and tears down the plug-in's guard and device, held in two file-local
 * pointers. The host's functions must be bound first, since registration already calls the host
 * through ds_host. Teardown runs from the guard's own system step, once its life state is dead.
 */
#include "drivers/dsoundout/dsoundout_module.h"

#include "drivers/dsoundout/ds_host.h"
#include "drivers/dsoundout/dsoundout_device.h"

namespace zelvo {

namespace {

dsoundout_guard_proc_t* guard = nullptr;
dsoundout_device_t* device = nullptr;

}  // namespace

dsoundout_guard_proc_t* dsoundout_guard()
{
    return guard;
}

dsoundout_device_t* dsoundout_device()
{
    return device;
}

dsoundout_guard_proc_t::dsoundout_guard_proc_t(void* module) : dlguard_proc_t(module)
{
    guard = this;
}

dsoundout_guard_proc_t::~dsoundout_guard_proc_t()
{
    if (guard == this) guard = nullptr;
}

void dsoundout_guard_proc_t::system()
{
    // Without guard == this, a guard that a later one has replaced would delete the device the
    // later one answers for.
    if (life_state == LIFE_DEAD && device && guard == this) {
        ds_host::hw_device_remove(device);
        delete device;
        device = nullptr;
    }
    dlguard_proc_t::system();
}

bool dsoundout_dl_ops_t::dl_symbols(void* main_module, void*)
{
    ds_host::bind(main_module);
    return true;
}

bool dsoundout_dl_ops_t::dl_register(void*, void* library_module)
{
    dsoundout_guard_proc_t* made = new dsoundout_guard_proc_t(library_module);
    if (made) ds_host::process_add(made, nullptr);
    if (!device) {
        device = new dsoundout_device_t();
        if (device) ds_host::hw_device_insert(device);
    }
    return true;
}

bool dsoundout_dl_ops_t::dl_unregister(void*, void*)
{
    return false;
}

}  // namespace zelvo

zelvo::dl_ops_t* dsoundout_get_dl_ops()
{
    static zelvo::dsoundout_dl_ops_t ops;
    return &ops;
}
