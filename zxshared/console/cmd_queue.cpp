/*
 * Keeps console lines in a linked list, first in first out unless push_front is used, and
 * refreshes line_count after each change because is_empty reads only that.
 */
#include "zxshared/console/cmd_queue.h"

namespace zelvo {

cmd_queue_t::cmd_queue_t() = default;

bool cmd_queue_t::append(const string& line)
{
    auto at = lines.push_back(string_dyn_t(line));
    if (at.is_null()) return false;
    line_count = lines.get_count();
    return true;
}

bool cmd_queue_t::push_front(const string& line)
{
    auto at = lines.push_front(string_dyn_t(line));
    if (at.is_null()) return false;
    line_count = lines.get_count();
    return true;
}

const string& cmd_queue_t::peek()
{
    // The reference points into the list, so copy the line before pop.
    return lines.is_empty() ? string::EMPTY : lines.front();
}

bool cmd_queue_t::pop()
{
    if (lines.is_empty()) return false;
    lines.pop_front();
    line_count = lines.get_count();
    return true;
}

void cmd_queue_t::reset()
{
    lines.clear();
    line_count = 0;
}

}  // namespace zelvo
