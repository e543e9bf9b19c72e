// Start-up and shutdown of the shared engine library.
//
// The host calls, in this order:
//   zxshared_init       once, early in its start-up and before the graphics, sound and input
//                       base libraries start, with its own module handle: binds the host's
//                       exported functions by name (host_api.h; a missing one is reported
//                       and bound to a stub), installs the library's resource-tie handler
//                       (resource/resource_tie_handler.h), reports the processor and
//                       resets the world matrix stack, the view stack and the camera
//                       matrix stack;
//   zxshared_startup    once the memory manager's process "mm" exists: prepares the entity
//                       class registry, creates the library's system process
//                       (zxshared_proc.h), which registers the library's resource loaders,
//                       and registers "p_profile_handlers";
//   zxshared_shutdown   after the main loop: shuts the entity class registry down and puts a
//                       base resource-tie handler back, so unit files with resource
//                       attributes can no longer be read or written.
//
// The system process is the library's guard: objects of the library that must not outlive
// it (every entity, the library's resource units while bound) lock it with
// zxshared_dl_lock while they live.
#pragma once

#include <cstdint>

namespace zelvo {

// The platform's library handle (platform/os/os_library.h).
typedef struct os_library os_library;
class cvar_t;
class vprocess_t;

extern "C" {

void zxshared_init(os_library* host_module);
void zxshared_startup();
void zxshared_shutdown();

// Lock and unlock the library's system process (and its parents), so that it does not die
// while the caller's objects need the library. Nothing while the process does not exist.
void zxshared_dl_lock();
void zxshared_dl_unlock();

// Sets the library's processor-dependent code up and reports it: the library has only its
// default routines, which serve every processor. forced: processor-specific code is
// switched off ("-nocpu"); otherwise the features used are named. The second argument is
// not read.
void zxshared_init_cpu_trampoline(uint32_t features, bool unused, bool forced);

}  // extern "C"

// "p_profile_handlers" (default "0"): the entity processes time their entities' handlers
// while its text does not begin with '0'.
cvar_t& zxshared_profile_handlers_variable();

// The library's system process, or null before zxshared_startup and after its death.
vprocess_t* zxshared_system_process();

}  // namespace zelvo
