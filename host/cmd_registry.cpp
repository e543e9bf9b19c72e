#include "host/cmd_registry.h"

#include <cstring>

#include "host/cvar_registry.h"
#include "zxcore/log/message.h"
#include "zxshared/console/arg.h"

namespace zelvo {

namespace {

cmd_record_t* command_head = nullptr;
cmd_queue_t* queue_head = nullptr;
unsigned block_depth = 0;

cmd_queue_t* find_queue(int id)
{
    for (cmd_queue_t* q = queue_head; q; q = q->next) {
        if (q->id == id) return q;
    }
    return nullptr;
}

bool split_line(arg_t* args, const string& line)
{
    return args->separate(line.c_str(), ' ', -1, true, true);
}

// Runs one line of a block: the blanks around it and its comment dropped. Quotes and
// backslashes are followed so that a "#" inside a quoted value stays part of it.
void run_block_line(const char* line, size_t length)
{
    while (length > 0 && (*line == ' ' || *line == '\t')) {
        ++line;
        --length;
    }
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
    _cmd_execute(buffer, -1);
}

}  // namespace

cmd_record_t* cmd_get(const string& name)
{
    const int hash = cmd_name_hash(name.c_str());
    for (cmd_record_t* r = command_head; r; r = r->next) {
        if (r->hash == hash && std::strcmp(r->name, name.c_str()) == 0) return r;
    }
    return nullptr;
}

cmd_record_t* cmd_get_list() { return command_head; }

cmd_record_t* _cmd_register_command(cmd_record_t* record, int queue)
{
    if (!record || !record->name || !record->handler) {
        error("[cmd] a command needs a name and a handler - '%s' not registered",
              record && record->name ? record->name : "");
        return nullptr;
    }
    if (cmd_record_t* registered = cmd_get(record->name)) return registered;
    cmd_record_t* newest = command_head;
    record->hash = cmd_name_hash(record->name);
    record->queue = queue;
    record->next = command_head;
    command_head = record;
    return newest;
}

void cmd_unregister_command(cmd_record_t* record)
{
    if (!record || !record->name) return;
    for (cmd_record_t** link = &command_head; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->name, record->name) != 0) continue;
        cmd_record_t* found = *link;
        *link = found->next;
        found->next = nullptr;
        return;
    }
}

bool cmd_register_queue(cmd_queue_t* queue, int id)
{
    if (!queue) return false;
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
    queue->next = queue_head;
    queue_head = queue;
    return true;
}

void cmd_unregister_queue(cmd_queue_t* queue)
{
    if (!queue || !queue_head) return;
    queue->id = -1;
    queue->reset();
    queue->resume_step = -1;
    for (cmd_queue_t** link = &queue_head; *link; link = &(*link)->next) {
        if (*link != queue) continue;
        *link = queue->next;
        queue->next = nullptr;
        return;
    }
}

int cmd_run_line(const string& line, int step)
{
    if (line.is_empty()) return CMD_FAILED;
    if (step == CMD_FIRST_RUN) message("%s", line.c_str());
    arg_t args;
    if (!split_line(&args, line)) {
        error("[cmd] '%s' - too long a line or too many arguments", line.c_str());
        return CMD_FAILED;
    }
    if (args.argc < 1) return CMD_FAILED;
    cmd_call_t call;
    call.record = cmd_get(args.argv[0]);
    call.step = step;
    call.args.reserve(static_cast<unsigned>(args.argc));
    for (int i = 0; i < args.argc; ++i) call.args.append(string_dyn_t(args.argv[i]));
    if (call.record) return call.record->handler(&call);
    if (cvar_run_line(line)) return CMD_DONE;
    error("[cmd] '%s' - unknown command", line.c_str());
    return CMD_FAILED;
}

bool _cmd_execute(const string& line, int queue)
{
    if (queue == CMD_NO_QUEUE) {
        arg_t args;
        split_line(&args, line);
        if (args.argc < 1) return true;
        const cmd_record_t* record = cmd_get(args.argv[0]);
        if (!record || record->queue == CMD_NO_QUEUE) return cmd_run_line(line, CMD_FIRST_RUN) != CMD_FAILED;
        queue = record->queue;
    }
    cmd_queue_t* q = find_queue(queue);
    if (!q) {
        error("Unknown queue id: %d", queue);
        return false;
    }
    return q->append(line);
}

void cmd_process_queue(int id)
{
    cmd_queue_t* q = find_queue(id);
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
        if (result < 0) continue;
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
        const char* nul = static_cast<const char*>(std::memchr(at, '\0', static_cast<size_t>(line_end - at)));
        run_block_line(at, static_cast<size_t>((nul ? nul : line_end) - at));
        if (nul) break;
        at = line_end + 1;
    }
    --block_depth;
}

void cmd_registry_clear()
{
    command_head = nullptr;
    while (queue_head) {
        cmd_queue_t* q = queue_head;
        queue_head = q->next;
        q->next = nullptr;
        q->id = -1;
    }
}

}  // namespace zelvo
