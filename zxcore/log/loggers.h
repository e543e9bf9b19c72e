// The message handlers the core library offers: debugger output and the standard streams
// (the log file's is files/file_logger.h). The host's own logger (with the console's
// message history) is its own.
#pragma once

#include "zxcore/log/message.h"

namespace zelvo {

// Sends every message but verbose ones to the debugger output as "%s\r\n".
class debug_logger_t : public message_handler_t {
public:
    debug_logger_t() = default;
    void process_message(const string& text, message_t::type_t type) override;
};

// Writes warnings and errors to standard error with "*** WARNING *** : " and
// "*** ERROR *** : " before the text, plain and verbose messages to standard output.
class message_stdio_t : public message_handler_t {
public:
    message_stdio_t() = default;
    void process_message(const string& text, message_t::type_t type) override;
};

}  // namespace zelvo
