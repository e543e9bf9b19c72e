// The variable registry.
//
// Every module registers its console variables here. One variable per name is listed,
// newest first. A second static variable of a listed name is not listed: the listed one
// becomes its shadow and reads and writes it, so two modules share one value. Values
// given before a variable exists ("-env", "-lenv", uset of an unknown name) wait in
// dynamic variables that the host allocates; the static variable takes the value when it
// registers and the dynamic one is deleted. A console line that names a variable prints
// or sets it.
#pragma once

#include "zxcore/strings/string.h"
#include "zxshared/console/cvar.h"

namespace zelvo {

extern "C" {

// The listed variable of that name (exact, case-sensitive), or null.
cvar_t* cvar_get(const char* name);
// The newest listed variable; follow next for the others.
cvar_t* cvar_get_list();
// Registers v, a module's static variable (dynamic false) or one the host allocated
// (dynamic true): its text pointers are set and a writable v takes its default as its
// value. Then by the name's holder:
//   none               v is listed;
//   v itself           nothing happens;
//   a static variable  the listed one becomes v's shadow; v is not listed;
//   a dynamic variable a read-only v stays unlisted and the dynamic one listed; a
//                      writable v is set to the dynamic one's text (its callback may
//                      refuse), the dynamic one is deleted and v listed.
// A dynamic v under a taken name is refused with "[cvar] error registering shadow variable
// '%s'"; the caller keeps it.
void _cvar_register_variable(cvar_t* v, bool dynamic);
// Takes v out of the list (when listed) and out of its links: its shadow reads its own
// value again, and v drops its master. Null is ignored.
void cvar_unregister_variable(cvar_t* v);
// Makes shadow read and write master (cvar_t::link) in place of its former master; a null
// master only drops the link, a null shadow is ignored, a link that would make a loop is
// refused and changes nothing.
void cvar_link(cvar_t* shadow, cvar_t* master);

}  // extern "C"

// Answers a console line whose first word names a variable: with no further word the
// variable is printed, else set to the second word. False when no variable has that name.
bool cvar_run_line(const string& line);

// A new dynamic variable of that name (cut to 31 characters) with the default text (cut
// to 63 characters; the value follows it), registered; null, with the error logged, when
// there is no memory or the name is taken.
cvar_t* cvar_create_dynamic(const char* name, const char* default_text);

// Deletes every listed dynamic variable.
void cvar_delete_dynamic();

}  // namespace zelvo
