/*
 * Defines the driver's pointers to host functions and fills them by name, family by family, from
 * the host module. Until bind has run they are null, so it must come before any call through them,
 * including the device's constructor.
 */
#include "drivers/dsoundout/ds_host.h"

#include <iterator>

#include "zxshared/host_api/host_binding.h"

namespace zelvo {

namespace ds_host {

int (*hw_device_insert)(hw_device_t* device) = nullptr;
int (*hw_device_remove)(hw_device_t* device) = nullptr;
void (*_cvar_register_variable)(cvar_t* variable, bool dynamic) = nullptr;
void (*cvar_unregister_variable)(cvar_t* variable) = nullptr;
void (*cvar_link)(cvar_t* shadow, cvar_t* master) = nullptr;
cvar_t* (*cvar_get)(const char* name) = nullptr;
vprocess_t* (*process_add)(vprocess_t* process, vprocess_t* parent) = nullptr;
bool (*snd_is_accelerated)() = nullptr;
bool (*snd_is_stereo_reversed)() = nullptr;
oswindow_t* (*oswindow_get_window)(int kind) = nullptr;

namespace {

// A pointer is bound only through its entry in one of these tables. A new one declared in the
// header needs an entry here as well, or it stays null after bind.
const host_binding_entry_t hardware[] = {ZX_HOST_BINDING(hw_device_insert), ZX_HOST_BINDING(hw_device_remove)};
const host_binding_entry_t variable[] = {ZX_HOST_BINDING(_cvar_register_variable),
                                         ZX_HOST_BINDING(cvar_unregister_variable), ZX_HOST_BINDING(cvar_link),
                                         ZX_HOST_BINDING(cvar_get)};
const host_binding_entry_t process[] = {ZX_HOST_BINDING(process_add)};
const host_binding_entry_t sound[] = {ZX_HOST_BINDING(snd_is_accelerated), ZX_HOST_BINDING(snd_is_stereo_reversed)};
const host_binding_entry_t window[] = {ZX_HOST_BINDING(oswindow_get_window)};

}  // namespace

unsigned bind(void* host_module)
{
    // Every family is bound even when an earlier one had missing names, so the sum covers them all
    // and is 0 when the host exports everything.
    unsigned missing = 0;
    missing += host_bind_family(host_module, "hardware device", hardware, std::size(hardware));
    missing += host_bind_family(host_module, "variable", variable, std::size(variable));
    missing += host_bind_family(host_module, "process", process, std::size(process));
    missing += host_bind_family(host_module, "sound", sound, std::size(sound));
    missing += host_bind_family(host_module, "window", window, std::size(window));
    return missing;
}

}  // namespace ds_host

}  // namespace zelvo
