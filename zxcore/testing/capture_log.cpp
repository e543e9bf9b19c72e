/*
 * Stores each message as a standard string with its type, in order of arrival, and answers
 * contains and count by scanning the entries, where a negative type matches any.
 */
#include "zxcore/testing/capture_log.h"

namespace zelvo {

void capture_log_t::process_message(const string& text, message_t::type_t type)
{
    entries.push_back({text.c_str(), type});
}

bool capture_log_t::contains(const std::string& text, int type) const
{
    for (const entry_t& e : entries)
        if ((type < 0 || e.type == type) && e.text.find(text) != std::string::npos) return true;
    return false;
}

size_t capture_log_t::count(int type) const
{
    size_t n = 0;
    for (const entry_t& e : entries)
        if (type < 0 || e.type == type) ++n;
    return n;
}

}  // namespace zelvo
