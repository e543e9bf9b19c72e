/*
 * Keeps the linked lists of commands and queues and carries console text to a handler. A block is
 * cut into lines, and each goes through _cmd_execute, which either runs it through run_split_line
 * or appends it to a queue. cmd_process_queue later takes queued lines out and runs them by
 * cmd_run_line, which ends in the same run_split_line. The records and queues are linked through
 * their own next fields, so they must stay alive while listed.
 */
#include "host/cmd_registry.h"

#include <cstring>

#include "host/cvar_registry.h"
#include "host/dll_registry.h"
#include "zxcore/log/message.h"
#include "zxshared/console/arg.h"

namespace zelvo {

namespace {

// Its members start as null at compile time, so a command can be listed even while other statics
// are being constructed; a later init() would forget it.
cmd_registry_t registry;
// Blocks now running, one inside the other. It stops a file that executes itself after 16 levels.
unsigned block_depth = 0;

// Splits a console line: blank separator, escapes and expansion on, the variables looked
// up in the host's own registry.
bool split_line(arg_t* args, const string& line)
{
    return args->separate(line.c_str(), ' ', -1, true, true, cvar_get);
}

// Runs one split line at the step; is_split is what splitting it answered.
int run_split_line(const string& line, const arg_t& args, bool is_split, int step)
{
    if (line.is_empty()) return CMD_FAILED;
    // Logged before the split is judged, so a refused line appears ahead of its error. A resumed
    // step is not logged again.
    if (step == CMD_FIRST_RUN) message("%s", line.c_str());
    if (!is_split) {
        error("[cmd] '%s' - too long a line or too many arguments", line.c_str());
        return CMD_FAILED;
    }
    if (args.argc < 1) return CMD_FAILED;
    cmd_call_t call;
    call.record = registry.find(args.argv[0]);
    call.step = step;
    call.args.reserve(static_cast<unsigned>(args.argc));
    for (int i = 0; i < args.argc; ++i) call.args.append(string_dyn_t(args.argv[i]));
    if (call.record) return call.record->handler(&call);
    // Tried only when no command has the name, so a command hides a variable called the same.
    if (cvar_run_line(args, line)) return CMD_DONE;
    error("[cmd] '%s' - unknown command", line.c_str());
    return CMD_FAILED;
}

// Runs one line of a block: the blanks around it and its comment dropped. Quotes and
// backslashes are followed so that a "#" inside a quoted value stays part of it.
void run_block_line(const char* line, size_t length)
{
    while (length > 0 && (*line == ' ' || *line == '\t')) {
        ++line;
        --length;
    }
    // For example, in: uset a "x#1" # note, the first # lies inside quotes and stays, while the
    // second cuts the line. A backslash skips the next character, except inside single quotes,
    // where it is ordinary.
    char quote = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = line[i];
        if (c == '\\' && quote != '\'') {
            ++i;
        } else if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '#') {
            length = i;
        }
    }
    // Trimmed after the comment is cut, so the blanks before a # go too. The carriage return is
    // dropped for text with CRLF line ends.
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t' || line[length - 1] == '\r'))
        --length;
    if (length == 0) return;
    if (length >= CMD_BLOCK_LINE_SIZE) {
        error("[cmd] a line of %zu characters is longer than %u - not run", length, CMD_BLOCK_LINE_SIZE - 1);
        return;
    }
    char buffer[CMD_BLOCK_LINE_SIZE];
    std::memcpy(buffer, line, length);
    buffer[length] = '\0';
    // The answer is not looked at: a line that fails does not stop the rest of the block.
    _cmd_execute(buffer, -1);
}

}  // namespace

// Only the list heads are cleared. A queue that was listed keeps its id, and add_queue refuses it
// until that is -1 again; shutdown() is what resets the ids.
void cmd_registry_t::init()
{
    commands_ = nullptr;
    queues_ = nullptr;
}

void cmd_registry_t::shutdown()
{
    commands_ = nullptr;
    while (queues_) {
        cmd_queue_t* q = queues_;
        queues_ = q->next;
        q->next = nullptr;
        q->id = -1;
    }
}

cmd_record_t* cmd_registry_t::find(const char* name) const
{
    const int hash = cmd_name_hash(name);
    for (cmd_record_t* r = commands_; r; r = r->next) {
        if (r->hash == hash && std::strcmp(r->name, name) == 0) return r;
    }
    return nullptr;
}

bool cmd_registry_t::add(cmd_record_t* record, int queue, void* module)
{
    if (cmd_record_t* registered = find(record->name)) {
        if (registered != record)
            warning("[cmd] the command registry refused '%s' - a command of that name is registered already",
                    record->name);
        return false;
    }
    record->hash = cmd_name_hash(record->name);
    record->queue = queue;
    record->module = module;
    record->next = commands_;
    commands_ = record;
    return true;
}

bool cmd_registry_t::remove(const char* name)
{
    // link is the pointer that leads to the record, so the head and a later record are unlinked in
    // the same way.
    for (cmd_record_t** link = &commands_; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->name, name) != 0) continue;
        cmd_record_t* found = *link;
        *link = found->next;
        found->next = nullptr;
        return true;
    }
    return false;
}

unsigned cmd_registry_t::remove_by_module(void* module)
{
    // Without this, null would match every record listed without a module.
    if (!module) return 0;
    unsigned count = 0;
    // link moves on only past a record that stays; after an unlinking it already leads to the next
    // one. The records are read and written here, so their library must still be loaded.
    for (cmd_record_t** link = &commands_; *link;) {
        cmd_record_t* record = *link;
        if (record->module != module) {
            link = &record->next;
            continue;
        }
        warning("[cmd] the command registry withdrew '%s' - its library is unloaded", record->name);
        *link = record->next;
        record->next = nullptr;
        ++count;
    }
    return count;
}

cmd_queue_t* cmd_registry_t::find_queue(int id) const
{
    for (cmd_queue_t* q = queues_; q; q = q->next) {
        if (q->id == id) return q;
    }
    return nullptr;
}

bool cmd_registry_t::add_queue(cmd_queue_t* queue, int id)
{
    if (id < 0) {
        error("Message Queue id: %d is not a queue id!", id);
        return false;
    }
    if (find_queue(id)) {
        error("Message Queue id: %d already used!", id);
        return false;
    }
    if (queue->id != -1) {
        error("Message Queue already registered!");
        return false;
    }
    queue->id = id;
    queue->resume_step = -1;
    queue->next = queues_;
    queues_ = queue;
    return true;
}

void cmd_registry_t::remove_queue(cmd_queue_t* queue)
{
    if (!queues_) return;
    // Cleared before the search, so cmd_process_queue can tell from the id that a handler took its
    // queue away.
    queue->id = -1;
    queue->reset();
    queue->resume_step = -1;
    for (cmd_queue_t** link = &queues_; *link; link = &(*link)->next) {
        if (*link != queue) continue;
        *link = queue->next;
        queue->next = nullptr;
        return;
    }
}

cmd_registry_t& cmd_registry() { return registry; }

cmd_record_t* cmd_get(const string& name) { return registry.find(name.c_str()); }

cmd_record_t* cmd_get_list() { return registry.get_list(); }

cmd_record_t* _cmd_register_command(cmd_record_t* record, int queue)
{
    if (!record || !record->name || !record->handler) {
        error("[cmd] a command needs a name and a handler - '%s' not registered",
              record && record->name ? record->name : "");
        return nullptr;
    }
    cmd_record_t* newest = registry.get_list();
    // The return address has to be taken here, in the exported function itself: in a helper it
    // could point into the host instead of the caller.
    void* module = dll_module_of({record, reinterpret_cast<const void*>(record->handler), __builtin_return_address(0)});
    // add() refuses only a name that is listed already, so the lookup finds a record.
    if (!registry.add(record, queue, module)) return registry.find(record->name);
    return newest;
}

void cmd_unregister_command(cmd_record_t* record)
{
    if (!record || !record->name) return;
    registry.remove(record->name);
}

bool cmd_register_queue(cmd_queue_t* queue, int id)
{
    if (!queue) return false;
    return registry.add_queue(queue, id);
}

void cmd_unregister_queue(cmd_queue_t* queue)
{
    if (!queue) return;
    registry.remove_queue(queue);
}

// The line is split anew at each step, so a resumed command gets its variables expanded with the
// values of that moment.
int cmd_run_line(const string& line, int step)
{
    arg_t args;
    const bool is_split = !line.is_empty() && split_line(&args, line);
    return run_split_line(line, args, is_split, step);
}

bool _cmd_execute(const string& line, int queue)
{
    if (queue == CMD_NO_QUEUE) {
        arg_t args;
        const bool is_split = split_line(&args, line);
        if (args.argc < 1) return true;
        const cmd_record_t* record = registry.find(args.argv[0]);
        if (!record || record->queue == CMD_NO_QUEUE)
            return run_split_line(line, args, is_split, CMD_FIRST_RUN) != CMD_FAILED;
        queue = record->queue;
    }
    cmd_queue_t* q = registry.find_queue(queue);
    if (!q) {
        error("Unknown queue id: %d", queue);
        return false;
    }
    // True here means the queue took the line, not that the command succeeded; the raw text is
    // stored and split when it runs.
    return q->append(line);
}

void cmd_process_queue(int id)
{
    cmd_queue_t* q = registry.find_queue(id);
    if (!q) {
        error("Unknown command queue id: %d", id);
        return;
    }
    while (!q->is_empty()) {
        // The line leaves the queue while it runs, so a handler may add lines, reset or
        // unregister the queue without the wrong line being dropped afterwards.
        string_dyn_t line(q->peek());
        const int step = q->resume_step;
        q->pop();
        q->resume_step = -1;
        const int result = cmd_run_line(line, step);
        // A negative answer finishes the line and the next one follows. Zero or more is a step: on
        // 3, the line returns to the front, resume_step becomes 3, and the next call runs it at
        // step 3.
        if (result < 0) continue;
        // If the handler unregistered the queue, or there is no room in front, the line is
        // dropped.
        if (q->id == id && q->push_front(line)) q->resume_step = result;
        return;
    }
}

void _cmd_execute_block(const char* text, int length)
{
    if (!text) return;
    if (block_depth >= CMD_MAX_BLOCK_DEPTH) {
        error("[cmd] commands nested more than %u deep - block not run", CMD_MAX_BLOCK_DEPTH);
        return;
    }
    ++block_depth;
    const char* end = length < 0 ? text + std::strlen(text) : text + length;
    const char* at = text;
    while (at < end) {
        const char* line_end = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (!line_end) line_end = end;
        // A terminator inside the given length ends the block after the part before it. The loop
        // is left by break so that the depth is counted down again.
        const char* nul = static_cast<const char*>(std::memchr(at, '\0', static_cast<size_t>(line_end - at)));
        run_block_line(at, static_cast<size_t>((nul ? nul : line_end) - at));
        if (nul) break;
        at = line_end + 1;
    }
    --block_depth;
}

}  // namespace zelvo
