// The host functions the sound driver calls, bound by name from the host module in
// dl_symbols. A name the host does not export is logged and bound to a stub that answers
// the failure value (zxshared/host_api/host_binding.h), so no pointer is ever null once
// bound.
#pragma once

namespace zelvo {

class cvar_t;
class hw_device_t;
class vprocess_t;
struct oswindow_t;

namespace ds_host {

extern int (*hw_device_insert)(hw_device_t* device);
extern int (*hw_device_remove)(hw_device_t* device);
extern void (*_cvar_register_variable)(cvar_t* variable, bool dynamic);
extern void (*cvar_unregister_variable)(cvar_t* variable);
extern void (*cvar_link)(cvar_t* shadow, cvar_t* master);
extern cvar_t* (*cvar_get)(const char* name);
extern vprocess_t* (*process_add)(vprocess_t* process, vprocess_t* parent);
extern bool (*snd_is_accelerated)();
extern bool (*snd_is_stereo_reversed)();
extern oswindow_t* (*oswindow_get_window)(int kind);

// Binds every pointer from the host module (an os_library handle as void*; null binds
// the stubs). The number of names the host does not export.
unsigned bind(void* host_module);

}  // namespace ds_host

}  // namespace zelvo
