// Debugger output and break.
//
// The system writes diagnostics to an attached debugger's output window. On Linux that
// channel is the process's standard error stream: a debugger shows it, and so does a
// terminal or a test runner.
#pragma once

namespace zelvo {

// Writes text as it stands (no line end added) to the debugger output channel.
void os_debug_output(const char* text);

// Raises a breakpoint trap. Without a debugger attached the process is stopped by the
// signal, as a breakpoint without a debugger stops it on every platform.
void os_debug_break();

}  // namespace zelvo
