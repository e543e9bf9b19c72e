// Start-up of the shared engine library.
//
// The host calls zxshared_init once, early in its start-up and before the graphics, sound
// and input base libraries start, with its own module handle. The library binds the
// host's exported functions by name on that module (host_api.h); every later call of the
// library into the host goes through those pointers. Once the scheduler runs,
// zxshared_startup prepares the entity class registry, starts the library's system
// process and registers the library's variables; zxshared_shutdown, after the main loop,
// undoes what is left.
//
// The system process is the library's guard: objects of the library that must not
// outlive it (every entity) lock it with zxshared_dl_lock while they live.
#pragma once

namespace zelvo {

// The platform's library handle (platform/os/os_library.h).
typedef struct os_library os_library;
class cvar_t;
class vprocess_t;

extern "C" {

// Binds the host's API from host_module, then resets the world matrix stack, the view
// stack and the camera matrix stack. Missing names are logged as errors and their
// pointers stay null.
void zxshared_init(os_library* host_module);

// Prepares the entity class registry, adds the system process ("__dl_guard", priority
// 1000, no library handle) to the scheduler and registers "p_profile_handlers".
void zxshared_startup();

// Shuts the entity class registry down.
void zxshared_shutdown();

// Lock and unlock the library's system process (and its parents); nothing while it does
// not exist.
void zxshared_dl_lock();
void zxshared_dl_unlock();

}  // extern "C"

// "p_profile_handlers" (default "0"): the entity processes time their entities' handlers
// while its text does not begin with '0'.
cvar_t& zxshared_profile_handlers_variable();

// The library's system process, or null before zxshared_startup and after its death.
vprocess_t* zxshared_system_process();

}  // namespace zelvo
