// Start-up of the renderer driver base.
//
// The host calls gfx_shared_init once at start-up, right after zxshared_init, with its own
// module handle: the library binds the host functions it calls by name on that module
// (rend_host_api.h). Graphics driver plug-ins link the library and derive their driver,
// device, context and drawable classes from it (r_driver.h, r_device.h, r_context.h,
// r_drawable.h).
#pragma once

namespace zelvo {

// The platform's library handle (platform/os/os_library.h).
typedef struct os_library os_library;

extern "C" {

// Binds the host functions from host_module; missing names are logged as errors and bound
// to stand-ins that answer failure.
void gfx_shared_init(os_library* host_module);
// Nothing to take down: the library holds nothing beyond its bindings.
void gfx_shared_shutdown();

}  // extern "C"

}  // namespace zelvo
