// Console commands as modules register them.
//
// A module fills a cmd_record_t with the command word and its handler and registers it
// with the host (host/cmd_registry.h); the record stays the module's and must live while
// it is registered. The handler receives a cmd_call_t with the split arguments of the
// line and the step it is run at, and answers when it is done, failed, or wants to be run
// again at a step in a later frame (only lines run from a queue resume).
#pragma once

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

struct cmd_record_t;

// What a handler receives for one run of one line. Built by the host for the call.
struct cmd_call_t {
    cmd_record_t* record = nullptr;
    int step = -1;                    // -1 on the first run, else the previous answer
    array_dyn_t<string_dyn_t> args;   // element 0 is the command word
};

// The name by which handlers of the other modules take their parameter.
typedef cmd_call_t cmd_fn_param_t;

// A handler's answer: CMD_DONE, CMD_FAILED or a step of at least 0 to resume at.
typedef int (*cmd_handler_fn)(cmd_call_t* call);

constexpr int CMD_DONE = -2;
constexpr int CMD_FAILED = -3;
constexpr int CMD_FIRST_RUN = -1;  // the step of a line's first run
constexpr int CMD_NO_QUEUE = -1;   // the queue id of a command that runs at once

// One registered command. Owned by its module; the host sets hash, next, queue and module.
struct cmd_record_t {
    const char* name = nullptr;
    cmd_handler_fn handler = nullptr;
    int hash = 0;
    cmd_record_t* next = nullptr;
    int queue = CMD_NO_QUEUE;
    void* module = nullptr;  // the library that registered it (its module handle); null when unknown
};

// The hash of a command word: h = h * 31 + c over its characters as unsigned bytes.
inline int cmd_name_hash(const char* name)
{
    unsigned h = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); c && *c; ++c) h = h * 31u + *c;
    return static_cast<int>(h);
}

}  // namespace zelvo
