// A message handler for tests: records every message with its type while it lives.
#pragma once

#include <string>
#include <vector>

#include "zxcore/log/message.h"

namespace zelvo {

class capture_log_t : public message_handler_t {
public:
    struct entry_t {
        std::string text;
        message_t::type_t type;
    };

    void process_message(const string& text, message_t::type_t type) override;

    // Whether any message of the type (any type for -1) contains the text.
    bool contains(const std::string& text, int type = -1) const;
    // The number of messages of the type (any type for -1).
    size_t count(int type = -1) const;
    void clear() { entries.clear(); }

    std::vector<entry_t> entries;
};

}  // namespace zelvo
