/*
 * Writes each received message, with a carriage return and line feed added, to the debugger output
 * or to the standard stream that fits its type.
 */
#include "zxcore/log/loggers.h"

#include <cstdio>

#include "platform/os/os_debug.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

void debug_logger_t::process_message(const string& text, message_t::type_t type)
{
    if (type == message_t::TYPE_VERBOSE) return;
    string_dyn_t line;
    // The text is an argument, not the format, so a percent sign in it comes out unchanged.
    line.printf("%s\r\n", text.c_str());
    os_debug_output(line.c_str());
}

void message_stdio_t::process_message(const string& text, message_t::type_t type)
{
    switch (type) {
    case message_t::TYPE_WARNING:
        std::fprintf(stderr, "%s%s\r\n", "*** WARNING *** : ", text.c_str());
        break;
    case message_t::TYPE_ERROR:
        std::fprintf(stderr, "%s%s\r\n", "*** ERROR *** : ", text.c_str());
        break;
    default:
        std::fprintf(stdout, "%s%s\r\n", "", text.c_str());
        break;
    }
}

}  // namespace zelvo
