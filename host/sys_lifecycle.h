// Start and end of the host's system services.
//
// sys_startup creates the frame clocks, registers the variable "sys_info" and creates the
// "init" process (asleep, so the pause is off); sys_shutdown deletes the clocks after the
// main loop has ended.
#pragma once

namespace zelvo {

extern "C" {

// Logs "[sys] startup ...", creates the clocks, registers "sys_info" and adds the "init"
// process asleep.
void sys_startup();
// Logs "[sys] purging timers", deletes the clocks, logs "[sys] shutting down".
void sys_shutdown();

}  // extern "C"

}  // namespace zelvo
