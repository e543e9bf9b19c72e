// The input bindings.
//
// Each trigger of the input front end (inp_frontend.h) can be bound to one impulse and to
// one console command, each binding with an id the application gives it (0: none). A held
// trigger feeds its impulse; a press runs its command once. The console commands
// bind_imp, unbind_imp, bind_cmd and unbind_cmd bind by name with the id 0.
//
// The exported functions are the host's C API of the bindings. Each ignores a null or
// foreign trigger with an "[inp]" error.
#pragma once

#include "zxshared/host_api/inp_record.h"

namespace zelvo {

extern "C" {

// Replaces the trigger's command with a copy of command (null or "": none), and sets the
// privileged flag and the id.
void _inp_bind_command(inp_trigger_t* trigger, const char* command, bool is_privileged, int id);
// Binds the impulse (null: none) with the id.
void _inp_bind_impulse(inp_trigger_t* trigger, inp_impulse_t* impulse, int id);
// Removes every impulse binding with the id, and the id with it; 0 does nothing.
void _inp_unbind_impulse(int id);
// Removes every command binding whose text equals command, case ignored, with its
// privileged flag and id.
void inp_unbind_command(const char* command);
// The next trigger after `after` (from the first when null) bound to the impulse, or to
// the command (case ignored); null when there is none, and for a null impulse or command.
inp_trigger_t* _inp_search_trigger_impulse(inp_impulse_t* impulse, inp_trigger_t* after);
inp_trigger_t* _inp_search_trigger_command(const char* command, inp_trigger_t* after);

}  // extern "C"

// Registers bind_imp, unbind_imp, bind_cmd and unbind_cmd (each running at once).
void inp_register_binding_commands();

}  // namespace zelvo
