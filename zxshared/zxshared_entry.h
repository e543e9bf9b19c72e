// Start-up of the shared engine library.
//
// The host calls zxshared_init once, early in its start-up and before the graphics, sound
// and input base libraries start, with its own module handle. The library binds the
// host's exported functions by name on that module (host_api.h); every later call of the
// library into the host goes through those pointers.
#pragma once

namespace zelvo {

// The platform's library handle (platform/os/os_library.h).
typedef struct os_library os_library;

extern "C" {

// Binds the host's API from host_module, then resets the world matrix stack, the view
// stack and the camera matrix stack. Missing names are logged as errors and their
// pointers stay null.
void zxshared_init(os_library* host_module);

}  // extern "C"

}  // namespace zelvo
