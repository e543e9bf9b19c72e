/*
 * Changes and searches the bindings, which live in the triggers of the shared input state. The
 * console handlers turn names into trigger and impulse pointers and then use the same bind
 * functions as the C API, so the pointer checks sit in one place. Command texts are heap copies
 * owned by their trigger: set_command replaces them and inp_free_commands releases them at the
 * end.
 */
#include "host/inp_bindings.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "host/cmd_registry.h"
#include "host/inp_frontend.h"
#include "host/inp_state.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// A range test against the trigger array, made before a caller writes through the pointer.
bool is_trigger(const inp_trigger_t* trigger, const char* caller)
{
    const inp_trigger_t* first = inp_state().triggers;
    if (trigger && trigger >= first && trigger < first + INP_TRIGGER_COUNT) return true;
    error("[inp] %s: %p is no trigger", caller, static_cast<const void*>(trigger));
    return false;
}

// Null fails this test too, so _inp_bind_impulse, where null means no impulse, checks for null
// first.
bool is_impulse(const inp_impulse_t* impulse)
{
    const inp_impulse_t* first = inp_state().impulses;
    return impulse >= first && impulse < first + INP_IMPULSE_COUNT;
}

// An empty text is stored as null. When memory runs out the trigger is left with no command, since
// the old one is already freed.
void set_command(inp_trigger_t* trigger, const char* command)
{
    zx_free_vector(const_cast<char*>(trigger->command));
    // Cleared at once, so that neither early return below leaves a pointer to freed text.
    trigger->command = nullptr;
    if (!command || !command[0]) return;
    const size_t size = std::strlen(command) + 1;
    char* copy = static_cast<char*>(zx_alloc_vector(size));
    if (!copy) {
        error("[inp] no memory for the command '%s' of the trigger '%s'", command, trigger->name);
        return;
    }
    std::memcpy(copy, command, size);
    trigger->command = copy;
}

// The trigger after `after` from which a search starts; null past the last.
inp_trigger_t* search_start(inp_trigger_t* after, const char* caller)
{
    if (!after) return inp_state().triggers;
    if (!is_trigger(after, caller)) return nullptr;
    // After the last trigger there is nothing left to search, and the null ends the caller's loop
    // before it begins.
    return after + 1 < inp_state().triggers + INP_TRIGGER_COUNT ? after + 1 : nullptr;
}

inp_trigger_t* trigger_named(const char* command, const char* name)
{
    inp_trigger_t* trigger = _inp_get_trigger_name(name);
    if (!trigger) error("%s: Unknown trigger '%s'", command, name);
    return trigger;
}

// args[0] is the command's own name, so "bind_imp w forward" has a count of 3. Bad input is logged
// and still answers CMD_DONE.
int bind_imp_handler(cmd_call_t* call)
{
    if (call->args.count < 3) {
        error("bind_imp: Bad args. Usage: bind_imp trigger_name impulse_name");
        return CMD_DONE;
    }
    // Both names are resolved before anything is bound, so an unknown one leaves the old binding
    // in place.
    inp_impulse_t* impulse = _inp_get_impulse_name(call->args[2].c_str());
    if (!impulse) {
        error("bind_imp: Unknown impulse '%s'", call->args[2].c_str());
        return CMD_DONE;
    }
    if (inp_trigger_t* trigger = trigger_named("bind_imp", call->args[1].c_str()))
        _inp_bind_impulse(trigger, impulse, 0);
    return CMD_DONE;
}

int unbind_imp_handler(cmd_call_t* call)
{
    if (call->args.count < 2) {
        error("unbind_imp: Bad args. Usage: unbind_imp trigger_name");
        return CMD_DONE;
    }
    if (inp_trigger_t* trigger = trigger_named("unbind_imp", call->args[1].c_str()))
        _inp_bind_impulse(trigger, nullptr, 0);
    return CMD_DONE;
}

int bind_cmd_handler(cmd_call_t* call)
{
    if (call->args.count < 3) {
        error("bind_cmd: Bad args. Usage: bind_cmd trigger_name command [privileged]");
        return CMD_DONE;
    }
    // Read as a number with base 0: "1" and "0x1" set the flag, while "true" reads as 0 and does
    // not.
    const bool is_privileged = call->args.count > 3 && std::strtol(call->args[3].c_str(), nullptr, 0) != 0;
    // Only args[2] becomes the command, so a text with spaces has to arrive as one argument.
    if (inp_trigger_t* trigger = trigger_named("bind_cmd", call->args[1].c_str()))
        _inp_bind_command(trigger, call->args[2].c_str(), is_privileged, 0);
    return CMD_DONE;
}

int unbind_cmd_handler(cmd_call_t* call)
{
    if (call->args.count < 2) {
        error("unbind_cmd: Bad args. Usage: unbind_cmd trigger_name");
        return CMD_DONE;
    }
    if (inp_trigger_t* trigger = trigger_named("unbind_cmd", call->args[1].c_str()))
        _inp_bind_command(trigger, nullptr, false, 0);
    return CMD_DONE;
}

cmd_record_t bind_imp_record = {"bind_imp", bind_imp_handler};
cmd_record_t unbind_imp_record = {"unbind_imp", unbind_imp_handler};
cmd_record_t bind_cmd_record = {"bind_cmd", bind_cmd_handler};
cmd_record_t unbind_cmd_record = {"unbind_cmd", unbind_cmd_handler};

}  // namespace

void inp_register_binding_commands()
{
    for (cmd_record_t* record : {&bind_imp_record, &unbind_imp_record, &bind_cmd_record, &unbind_cmd_record})
        _cmd_register_command(record, CMD_NO_QUEUE);
}

// Releases the texts only; the privileged flags and ids stay as they are.
void inp_free_commands()
{
    for (inp_trigger_t& t : inp_state().triggers) set_command(&t, nullptr);
}

extern "C" {

void _inp_bind_command(inp_trigger_t* trigger, const char* command, bool is_privileged, int id)
{
    if (!is_trigger(trigger, "_inp_bind_command")) return;
    set_command(trigger, command);
    trigger->is_privileged = is_privileged;
    trigger->binding_id = id;
}

void _inp_bind_impulse(inp_trigger_t* trigger, inp_impulse_t* impulse, int id)
{
    if (!is_trigger(trigger, "_inp_bind_impulse")) return;
    // A foreign impulse is refused before any write, so the trigger keeps its present binding and
    // id.
    if (impulse && !is_impulse(impulse)) {
        error("[inp] _inp_bind_impulse: %p is no impulse", static_cast<void*>(impulse));
        return;
    }
    trigger->impulse = impulse;
    trigger->binding_id = id;
}

void _inp_unbind_impulse(int id)
{
    // 0 marks a binding without an id, as the console commands make them; without this test they
    // would all be removed.
    if (id == 0) return;
    for (inp_trigger_t& t : inp_state().triggers) {
        // A matching trigger without an impulse is passed over, so a binding that is only a
        // command keeps its id.
        if (t.binding_id != id || !t.impulse) continue;
        t.impulse = nullptr;
        t.binding_id = 0;
    }
}

void inp_unbind_command(const char* command)
{
    if (!command) return;
    for (inp_trigger_t& t : inp_state().triggers) {
        if (t.command && strcasecmp(t.command, command) == 0) _inp_bind_command(&t, nullptr, false, 0);
    }
}

// To visit all matches, start with null and pass each result back as after until null comes back.
inp_trigger_t* _inp_search_trigger_impulse(inp_impulse_t* impulse, inp_trigger_t* after)
{
    if (!impulse) return nullptr;
    inp_trigger_t* const end = inp_state().triggers + INP_TRIGGER_COUNT;
    for (inp_trigger_t* t = search_start(after, "_inp_search_trigger_impulse"); t && t < end; ++t) {
        if (t->impulse == impulse) return t;
    }
    return nullptr;
}

inp_trigger_t* _inp_search_trigger_command(const char* command, inp_trigger_t* after)
{
    if (!command) return nullptr;
    inp_trigger_t* const end = inp_state().triggers + INP_TRIGGER_COUNT;
    for (inp_trigger_t* t = search_start(after, "_inp_search_trigger_command"); t && t < end; ++t) {
        // The whole text must match: "Pause" finds "pause" but not "pause 1".
        if (t->command && strcasecmp(t->command, command) == 0) return t;
    }
    return nullptr;
}

}  // extern "C"

}  // namespace zelvo
