// The host program's start-up, main loop and shutdown.
//
// host_main prepares the process (the working directory, the command line, the core
// library) around engine_main, which starts the host's parts in a fixed order, runs the
// frame loop until no process is left and shuts the parts down in the reverse order.
#pragma once

namespace zelvo {

// The platform's library handle (platform/os/os_library.h).
typedef struct os_library os_library;

// The body of the program's entry: saves the working directory, names the crash report
// "zelvox.crash", hands the command line to the core, changes to the program's folder,
// starts the core library, runs engine_main with the host's own module, shuts the core
// down and restores the directory. Returns engine_main's result.
int host_main(int argc, const char* const* argv);

// Start-up, the main loop and shutdown; module is the host's own module handle. Returns 0.
int engine_main(os_library* module);

}  // namespace zelvo
