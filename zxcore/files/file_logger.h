// The log file: a message handler that writes every message but verbose ones to a native
// file, one time-stamped line each.
#pragma once

#include "zxcore/log/message.h"

namespace zelvo {

class file_t;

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

}  // namespace zelvo
