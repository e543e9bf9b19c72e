// The plug-in's module-wide objects: its guard process and its one device.
//
// dl_register creates both; the guard's destructor forgets the guard, and the guard's
// system step deletes the device once the guard has died (so after the device was shut
// down and every voice released).
#pragma once

#include "zxcore/dl/dl_ops.h"
#include "zxshared/process/dlguard_proc.h"

namespace zelvo {

class dsoundout_device_t;

class dsoundout_guard_proc_t : public dlguard_proc_t {
public:
    // Becomes the module's guard.
    explicit dsoundout_guard_proc_t(void* module);
    ~dsoundout_guard_proc_t() override;
    // Once dead: takes the module's device out of the host's table and deletes it; then
    // reports the library as the base does.
    void system() override;
};

class dsoundout_dl_ops_t : public dl_ops_t {
public:
    // Binds the host's functions; each missing name is logged and stubbed. true.
    bool dl_symbols(void* main_module, void* library_module) override;
    // Adds the guard to the scheduler and inserts the device into the host's table. true.
    bool dl_register(void* main_module, void* library_module) override;
    // false: the plug-in cannot be unloaded.
    bool dl_unregister(void* main_module, void* library_module) override;
};

// The module's guard and device, or null.
dsoundout_guard_proc_t* dsoundout_guard();
dsoundout_device_t* dsoundout_device();

}  // namespace zelvo

extern "C" __attribute__((visibility("default"))) zelvo::dl_ops_t* dsoundout_get_dl_ops();
