// The input bindings.
//
// Each trigger of the input front end (inp_frontend.h) can be bound to one impulse and to
// one console command, each binding with an id the application gives it (0: none). A held
// trigger feeds its impulse; a press runs its command once. The console commands
// bind_imp, unbind_imp, bind_cmd and unbind_cmd bind by name with the id 0.
//
// All bindings are stored into a definition pool (zxshared/def/def_pool.h) and restored
// from up to three: the application's system layer, the user's layer and a modal one,
// where for each binding the last layer that names it decides. A pool holds the objects
// "commands" and "impulses", with one child per bound trigger named after it:
//
//   def commands { def f10 { command: "screenshot" id: "1" } def pause { command: "pause" privileged: "true" } }
//   def impulses { def w { impulse: "forward" id: "2" } def space { impulse: "handbrake" } }
//
// The exported functions are the host's C API of the bindings. Each ignores a null or
// foreign trigger with an "[inp]" error.
#pragma once

#include "zxshared/host_api/inp_record.h"

namespace zelvo {

class def_pool_t;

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

// Empties the pool and stores every binding of a named trigger, in code order: "privileged"
// only when set, "id" only when not 0. False, with an error and the pool emptied, when
// the pool is null or the objects cannot be made. An impulse without a name cannot be
// stored: it is left out with a warning.
bool inp_store_bindings(def_pool_t* pool);
// Restores the bindings from the layers (each may be null). A binding named by no layer
// is removed; one the deciding layer names exactly as it is bound (commands by their text,
// case counting, and the privileged flag; impulses with their id) is left alone; any
// other takes the deciding layer's, and a trigger held meanwhile stops feeding its impulse
// until it is let go. A pool without the object "commands" or "impulses", or that names
// an unknown trigger or impulse (each with a warning), is malformed: a malformed user or
// modal layer is ignored as a whole; a malformed system layer fails the restore ("[inp]
// Malformed system trigger bindings compiled in the application!") and nothing changes.
// True on success.
bool _inp_restore_bindings(def_pool_t* system, def_pool_t* user, def_pool_t* modal);

}  // extern "C"

// Registers bind_imp, unbind_imp, bind_cmd and unbind_cmd (each running at once).
void inp_register_binding_commands();

}  // namespace zelvo
