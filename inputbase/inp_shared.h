// Start-up of the input base library, and the host's functions it hands to input drivers.
//
// The host calls inp_shared_init once at its start with its own module handle. The
// library binds the few host functions that input drivers need by name on that module:
// inp_event, which takes the events of a poll, the device table's hw_device_insert and
// hw_device_remove, process_add for a driver's process and cvar_get for its settings.
// A name the host does not export is logged as an error and bound to a stub that logs
// each call and answers the failure value (zxshared/host_api/host_binding.h): the event
// is dropped, a device insertion or removal answers -1, process_add and cvar_get null.
// Calls before inp_shared_init are logged and answered the same way. Messages go through
// the core library's log, which the host and every library share.
#pragma once

#include "inputbase/inp_event.h"

namespace zelvo {

// The platform's library handle (platform/os/os_library.h).
typedef struct os_library os_library;
class hw_device_t;
class vprocess_t;
class cvar_t;

extern "C" {

// Binds the host's functions from host_module, each missing one logged and stubbed.
// Returns the number of missing names.
unsigned inp_shared_init(os_library* host_module);

}  // extern "C"

// The host's inp_event: hands one event of this poll to the input front end.
void inp_host_event(const inp_event_t& event);
// The host's hw_device_insert and hw_device_remove (host/hw_device_table.h).
int inp_host_device_insert(hw_device_t* device);
int inp_host_device_remove(hw_device_t* device);
// The host's process_add (host/process_list.h).
vprocess_t* inp_host_process_add(vprocess_t* process, vprocess_t* parent);
// The host's cvar_get (host/cvar_registry.h).
cvar_t* inp_host_cvar_get(const char* name);

}  // namespace zelvo
