// Console variables.
//
// Configuration lives in console variables: a name, a default text and a value text, with
// flags that say whether the variable is written to the variable file, whether it can be
// set at all and whether the host created it at run time. The host keeps the registry
// (host/cvar_registry.h); every module defines its variables as static records with the
// name, default, type, change callback, stored and read-only fields filled in and
// everything else zero, and registers them there.
//
// Two variables of the same name are shared through links: a shadow reads and writes its
// master, so the effective variable of a cvar_t is the one at the end of its master chain.
// Reading a variable reads its effective variable: the default text when that one is
// read-only, otherwise its value text.
//
// Every module compiles the read accessors below into itself and reads the fields
// directly, so the order and types of the fields are shared by all modules and must not
// change; a new field goes at the end.
#pragma once

#include <cstdlib>

namespace zelvo {

class file_t;
class cvar_t;

// Called before a variable takes a new text; false refuses it.
typedef bool (*cvar_change_fn)(cvar_t* variable, const char* text);

// One console variable. Static variables belong to the module that defines them; the
// host allocates and deletes the dynamic ones. The registry links them through next and
// previous while they are listed.
class cvar_t {
public:
    enum type_t {
        TYPE_INT = 0,
        TYPE_FLOAT = 1,
        TYPE_STRING = 2,
    };

    static constexpr unsigned NAME_SIZE = 32;  // name characters, terminator included
    static constexpr unsigned TEXT_SIZE = 64;  // default and value characters, terminator included

    // Every field starts zero, so that a module's static record names only the fields in
    // front: {"name", "default", type, callback, stored, read_only}.
    char name[NAME_SIZE] = {};
    char default_text[TEXT_SIZE] = {};
    int type = TYPE_INT;                // a type_t; tells readers what the text holds, never checked
    cvar_change_fn on_change = nullptr; // may refuse a new value; null when none
    bool stored = false;                // written to the variable file
    bool read_only = false;             // cannot be set; reads as its default
    bool flag = false;                  // cleared by reset; read by nothing
    int hash = 0;                       // sum of the name's characters as signed bytes, set at registration
    bool modified = false;              // set by every accepted set
    bool dynamic = false;               // created at run time: never stored, deleted at shutdown
    char value_text[TEXT_SIZE] = {};
    char* value = nullptr;              // the own value text once registered
    char* default_value = nullptr;      // the own default text once registered
    cvar_t* master = nullptr;           // the variable this one reads and writes; null when none
    cvar_t* shadow = nullptr;           // the variable linked to this one as its shadow
    cvar_t* next = nullptr;             // registry links
    cvar_t* previous = nullptr;
    void* module = nullptr;             // the library that registered it (its module handle); null for the host's dynamic ones

    // Empties name, default and value; stored true; every other flag and the hash
    // cleared; callback, links and module null; the text pointers at the own texts. The type is
    // kept.
    void reset();
    // Makes this variable the shadow of master: this one reads and writes master's value.
    // A master has one shadow: a shadow it had before drops its link. A link that would
    // close a loop of masters (master is this variable or reads through it) is refused
    // with an error; false then, nothing changes. Null only drops the master link.
    bool link(cvar_t* master);
    // Drops the master link; the master forgets this variable as its shadow.
    void unlink();
    // The read-only flag of the effective variable.
    bool is_read_only() const;
    // Sets the value: refused with "[cvar] %s is read only" when the effective variable is
    // read-only, or by the change callback; then the master is set (its refusal is this
    // refusal); then the modified flag is set and at most 63 characters of text become
    // the own value text. Null sets the empty text. False when refused, nothing changed.
    bool set(const char* text);
    // set with the default text of the effective variable.
    bool set_default();
    // Logs the name with the read text, and the default unless the variable is read-only.
    void print() const;
    // Writes "uset <name> "<text>"\r\n" to the file: the read text (the own value text when
    // the effective variable is read-only), quoted with arg_t::quote so that running the
    // line sets exactly this text back. False when the write failed.
    bool store(file_t& file) const;

    // The variable at the end of the master chain (itself without a master).
    const cvar_t* get_effective() const
    {
        const cvar_t* v = this;
        for (unsigned depth = 0; v->master && depth < MAX_LINK_DEPTH; ++depth) v = v->master;
        return v;
    }
    // The read text: the effective variable's default when it is read-only, else its value.
    const char* get_string() const
    {
        const cvar_t* v = get_effective();
        return v->read_only ? v->default_text : v->value_text;
    }
    // The read text as an integer: "0x" reads hexadecimal, a leading "0" octal.
    int get_int() const { return static_cast<int>(std::strtol(get_string(), nullptr, 0)); }
    // The read text as a float.
    float get_float() const { return std::strtof(get_string(), nullptr); }

    // Master chains longer than this are not followed further (links never form loops).
    static constexpr unsigned MAX_LINK_DEPTH = 64;
};

// The hash of a variable name: the sum of its characters as signed bytes.
int cvar_name_hash(const char* name);

}  // namespace zelvo
