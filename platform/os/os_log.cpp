/*
 * Formats a message into a stack buffer and passes it to the installed handler, or otherwise to
 * the debugger output.
 */
#include "platform/os/os_log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/os/os_debug.h"

namespace zelvo {

namespace {

os_log_fn current_handler = nullptr;

void write_to_debugger(const char* text)
{
    os_debug_output(text);
    os_debug_output("\n");
}

}  // namespace

os_log_fn os_log_set_handler(os_log_fn handler)
{
    const os_log_fn previous = current_handler;
    current_handler = handler;
    return previous;
}

void os_log(os_log_level_t level, const char* format, ...)
{
    // The buffer ends with this call, so a handler that keeps the text has to copy it.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (current_handler) {
        current_handler(level, text);
    } else {
        write_to_debugger(text);
    }
}

}  // namespace zelvo
