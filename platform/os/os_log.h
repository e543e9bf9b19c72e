// Messages of the operating-system layer.
//
// The layer lies below the core library and cannot use its log. What it has to report
// (a refused web link, a headless message box, why a window could not be made) goes to
// one handler that the program installs, usually a forwarder into its own log; without
// one the texts go to the debugger output channel (os_debug.h), one line each. Texts
// carry the bracketed area tag of the system, as in "[sys] message box 'Title': text".
#pragma once

namespace zelvo {

enum os_log_level_t {
    OS_LOG_MESSAGE,  // information
    OS_LOG_WARNING,  // something was refused or fell back
    OS_LOG_ERROR,    // something failed
};

// Receives one formatted text (no line end) with its level.
typedef void (*os_log_fn)(os_log_level_t level, const char* text);

// Installs the handler; null restores the debugger output. Returns the previous handler
// (null for the debugger output).
os_log_fn os_log_set_handler(os_log_fn handler);

// Formats the text as printf does (cut to 1023 characters) and hands it to the handler.
void os_log(os_log_level_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zelvo
