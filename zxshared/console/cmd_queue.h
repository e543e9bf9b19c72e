// A module's queue of console lines.
//
// A module that wants its commands to run inside its own frame registers a queue with the
// host under an id (host/cmd_registry.h) and registers those commands with that id. A
// line that names such a command waits in the queue until the module asks the host to
// process it; a handler that is not finished answers a step, and the same line runs again
// at that step in the next call, the lines behind it waiting.
#pragma once

#include "zxcore/collections/list.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

// The queue. Owned by its module (often as a base of its process); the host links it
// into its queue list while registered and reads and writes its fields.
class cmd_queue_t {
public:
    static constexpr unsigned NODES_PER_BLOCK = 1024;

    // Empty, unregistered (id -1), no resume step.
    cmd_queue_t();
    cmd_queue_t(const cmd_queue_t&) = delete;
    cmd_queue_t& operator=(const cmd_queue_t&) = delete;

    // Copies the line to the end; false, nothing queued, when there is no memory.
    bool append(const string& line);
    bool is_empty() const { return line_count == 0; }
    // The first line; the empty text when the queue is empty.
    const string& peek();
    // Drops the first line; false when empty.
    bool pop();
    // Puts a copy of the line in front of the others; false when there is no memory.
    bool push_front(const string& line);
    // Drops every line.
    void reset();

    cmd_queue_t* next = nullptr;  // the host's queue list
    int id = -1;                  // -1 while unregistered
    list_t<string_dyn_t> lines{NODES_PER_BLOCK};
    unsigned line_count = 0;
    int resume_step = -1;         // the step the first line resumes at, -1 when none
};

}  // namespace zelvo
