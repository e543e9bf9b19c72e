// Start-up of the shared engine library.
//
// The host calls zxshared_init once, early in its start-up and before the graphics, sound
// and input base libraries start, with its own module handle. The library binds the
// host's exported functions by name on that module (host_api.h); every later call of the
// library into the host goes through those pointers.
#pragma once

namespace zelvo {

extern "C" {

// Binds the host's API from host_module (an os_library handle as void*). Missing names
// are logged as errors and their pointers stay null.
void zxshared_init(void* host_module);

}  // extern "C"

}  // namespace zelvo
