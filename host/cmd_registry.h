// The command registry and the running of console lines.
//
// Commands are registered by name, newest first; a second command of a registered name is
// refused and the first kept. Every record remembers the library that registered it, and
// what a library leaves registered is withdrawn when the library is released, so that no
// record points into an unloaded library. A line is split once into arguments (blank
// separator, escapes and variable expansion on) and those arguments go down the route:
// its first word names the command, whose handler runs with them. A command registered
// with a queue id does not run when its line is executed: the line waits in the module's
// queue (cmd_queue_t) until the module processes that queue, and a handler that answers a
// step runs again at that step in the next call, logged only on its first run. A line
// whose first word is no command is offered to the variable registry (cvar_run_line).
#pragma once

#include "zxcore/strings/string.h"
#include "zxshared/console/cmd_queue.h"
#include "zxshared/console/cmd_record.h"

namespace zelvo {

constexpr unsigned CMD_BLOCK_LINE_SIZE = 1024;  // characters of a block line, terminator included
constexpr unsigned CMD_MAX_BLOCK_DEPTH = 16;    // blocks run from inside blocks (exec in exec)

// The host's registered commands and command queues. One instance, cmd_registry(); the
// exported cmd_* functions check their arguments and hand over to it. The records and
// queues stay their modules': the registry links them and sets their host fields.
class cmd_registry_t {
public:
    // Starts with no command and no queue; whatever was listed before is forgotten.
    void init();
    // Forgets every command and queue; each queue gets the id -1.
    void shutdown();

    // The record of that name (exact, case-sensitive), or null.
    cmd_record_t* find(const char* name) const;
    // The newest record, or null; follow next for the others.
    cmd_record_t* get_list() const { return commands_; }
    // Lists the record as the newest, with its hash, queue and module set. A name that is
    // registered already is refused (false): a different record of that name is logged
    // ("[cmd] the command registry refused '%s' - a command of that name is registered
    // already") and the first stays; the same record again changes nothing.
    bool add(cmd_record_t* record, int queue, void* module);
    // Unlinks the first record of that name; false when there is none.
    bool remove(const char* name);
    // Unlinks every record of the module, each logged as withdrawn; null is ignored.
    // Returns the number withdrawn.
    unsigned remove_by_module(void* module);

    // The registered queue of that id, or null.
    cmd_queue_t* find_queue(int id) const;
    // See cmd_register_queue.
    bool add_queue(cmd_queue_t* queue, int id);
    // See cmd_unregister_queue.
    void remove_queue(cmd_queue_t* queue);

private:
    cmd_record_t* commands_ = nullptr;
    cmd_queue_t* queues_ = nullptr;
};

// The host's command registry.
cmd_registry_t& cmd_registry();

extern "C" {

// The registered record of that name (exact, case-sensitive), or null.
cmd_record_t* cmd_get(const string& name);
// The newest registered record; follow next for the others.
cmd_record_t* cmd_get_list();
// When the name is registered already, registers nothing and returns the registered
// record (a different record is logged as refused). Otherwise sets the record's hash,
// queue and module (the library that holds the record, else its handler, else the
// caller), puts it at the head and returns the record that was newest before it (null
// for the first). A record without a name or a handler is refused with an error (null).
cmd_record_t* _cmd_register_command(cmd_record_t* record, int queue);
// Unlinks the first registered record with the same name.
void cmd_unregister_command(cmd_record_t* record);
// Registers the queue under id (0 or more), with its resume step reset; false with
// "Message Queue id: %d already used!" when another queue has the id, or "Message Queue
// already registered!" when this one has an id already.
bool cmd_register_queue(cmd_queue_t* queue, int id);
// Sets the queue's id to -1, drops its lines and unlinks it from the queue list.
void cmd_unregister_queue(cmd_queue_t* queue);
// queue -1: runs the line at once, or appends it to the queue of its command when that
// command was registered with a queue; an empty line does nothing. Another queue id:
// appends the line to that queue. False when the line failed to run or names an unknown
// queue ("Unknown queue id: %d").
bool _cmd_execute(const string& line, int queue);
// Runs the lines of the queue until it is empty or a handler answers a step ("Unknown
// command queue id: %d" when there is none).
void cmd_process_queue(int id);
// Executes a text line by line (length -1: up to the terminator). Leading and trailing
// blanks are dropped, a "#" outside quotes starts a comment, empty lines are skipped; a
// line of CMD_BLOCK_LINE_SIZE characters or more is refused with an error, not cut.
void _cmd_execute_block(const char* text, int length);

}  // extern "C"

// Runs one line at the step: the handler's answer, CMD_FAILED for an empty line, an
// unknown command or a line too long to split; CMD_DONE for a variable line. The first
// run (step -1) logs the line.
int cmd_run_line(const string& line, int step);

}  // namespace zelvo
