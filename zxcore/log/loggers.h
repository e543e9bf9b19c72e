// The message handlers the core library offers: debugger output, a log file and the
// standard streams. The host's own logger (with the console's message history) is its own.
#pragma once

#include "zxcore/log/message.h"

namespace zelvo {

class file_t;

// Sends every message but verbose ones to the debugger output as "%s\r\n".
class debug_logger_t : public message_handler_t {
public:
    debug_logger_t() = default;
    void process_message(const string& text, message_t::type_t type) override;
};

// Writes every message but verbose ones to a log file, one time-stamped line each, flushed
// at once so the file is complete up to the last message even after a crash. Created by
// the host when its command line asks for a log and deleted at shutdown.
class file_logger_t : public message_handler_t {
public:
    // Creates (truncates) the log at a native path and writes its header line. An empty
    // path opens nothing; a file that cannot be created leaves the logger silent.
    explicit file_logger_t(const string& native_path);
    ~file_logger_t() override;
    void process_message(const string& text, message_t::type_t type) override;

    // Bytes of one log line at the most, time prefix and line end included.
    static constexpr unsigned LINE_LIMIT = 10235;

private:
    file_t* file_ = nullptr;
};

// Writes warnings and errors to standard error with "*** WARNING *** : " and
// "*** ERROR *** : " before the text, plain and verbose messages to standard output.
class message_stdio_t : public message_handler_t {
public:
    message_stdio_t() = default;
    void process_message(const string& text, message_t::type_t type) override;
};

}  // namespace zelvo
