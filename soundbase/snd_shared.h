// Start-up and shutdown of the sound base library.
//
// The host calls snd_shared_init early in its start-up (after the shared engine library
// started), snd_proc_init when its sound front end registers, and snd_shared_shutdown at
// the end, once the processes have died.
#pragma once

namespace zelvo {

typedef struct os_library os_library;
class vprocess_t;

extern "C" {

// Binds the host's functions by name (a missing one logged and stubbed) and registers the
// class sound_resource_u in the engine's unit bank.
void snd_shared_init(os_library* host_module);
// Starts the process "__snd_proc" (priority 0, no parent): it keeps the "mm" process locked
// and the ".ogg" loader registered while it lives; at its death it lets both go. true.
bool snd_proc_init();
// Takes the class out of the engine's unit bank again.
void snd_shared_shutdown();

}  // extern "C"

// The running "__snd_proc", or null.
vprocess_t* snd_get_proc();

}  // namespace zelvo
