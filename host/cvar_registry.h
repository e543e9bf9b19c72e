// The variable registry.
//
// Every module registers its console variables here. One variable per name is listed,
// newest first. A second static variable of a listed name is not listed: the listed one
// becomes its shadow and reads and writes it, so two modules share one value. Values
// given before a variable exists ("-env", "-lenv", uset of an unknown name) wait in
// dynamic variables that the host allocates; the static variable takes the value when it
// registers and the dynamic one is deleted. A console line that names a variable prints
// or sets it. Every variable remembers the library that registered it, and what a library
// leaves registered or linked is withdrawn when the library is released.
#pragma once

#include "zxcore/strings/string.h"
#include "zxshared/console/cvar.h"

namespace zelvo {

class arg_t;

// The host's listed variables. One instance, cvar_registry(); the exported cvar_*
// functions check their arguments and hand over to it. Static variables stay their
// modules'; the registry allocates and deletes the dynamic ones.
class cvar_registry_t {
public:
    // Starts with no variable listed; whatever was listed before is forgotten.
    void init();
    // Deletes every listed dynamic variable and unlists the others.
    void shutdown();

    // The listed variable of that name (exact, case-sensitive), or null.
    cvar_t* find(const char* name) const;
    // The newest listed variable, or null; follow next for the others.
    cvar_t* get_list() const { return variables_; }
    // See _cvar_register_variable; module is the library that registers v.
    void add(cvar_t* v, bool dynamic, void* module);
    // See cvar_unregister_variable.
    void remove(cvar_t* v);
    // Takes every variable of the module out of the list and out of every link that
    // passes through a listed variable, each logged as withdrawn; null is ignored.
    // Returns the number withdrawn.
    unsigned remove_by_module(void* module);

    // See cvar_create_dynamic.
    cvar_t* create_dynamic(const char* name, const char* default_text);
    // Deletes every listed dynamic variable.
    void delete_dynamic();

    // See cvar_run_line.
    bool run_line(const arg_t& args);

private:
    bool is_listed(const cvar_t* v) const { return v && (v == variables_ || v->previous); }
    void list_insert(cvar_t* v);
    void list_remove(cvar_t* v);
    void delete_variable(cvar_t* v);
    unsigned withdraw_links(cvar_t* listed, void* module);

    cvar_t* variables_ = nullptr;
};

// The host's variable registry.
cvar_registry_t& cvar_registry();

extern "C" {

// The listed variable of that name (exact, case-sensitive), or null.
cvar_t* cvar_get(const char* name);
// The newest listed variable; follow next for the others.
cvar_t* cvar_get_list();
// Registers v, a module's static variable (dynamic false) or one the host allocated
// (dynamic true): its text pointers are set, its module remembered (the library that
// holds it, else its callback, else the caller; none for a dynamic one) and a writable v
// takes its default as its value. Then by the name's holder:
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

// Answers a split console line whose first word names a variable: with no further word
// the variable is printed, else set to the second word. The words are taken unexpanded: a
// line split with a "$" reference in it is split again with expansion off (line is the
// text that was split). False when no variable has that name.
bool cvar_run_line(const arg_t& args, const string& line);
// The same for a line not split yet.
bool cvar_run_line(const string& line);

// A new dynamic variable of that name (cut to 31 characters) with the default text (cut
// to 63 characters; the value follows it), registered; null, with the error logged, when
// there is no memory or the name is taken.
cvar_t* cvar_create_dynamic(const char* name, const char* default_text);

// Deletes every listed dynamic variable.
void cvar_delete_dynamic();

}  // namespace zelvo
