// Splitting a command line into arguments.
//
// A console line is split at a separator (the blank, which also takes the tab) into at
// most 128 arguments that share one 2048-byte buffer. Double or single quotes group text
// that holds separators, a backslash takes the next character literally (outside single
// quotes), and "$name" or "${name}" is replaced by the read text of the console variable
// of that name (outside single quotes). arg_t::quote is the inverse for one argument: it
// writes a text so that splitting the quoted form with escapes and expansion on gives the
// text back.
#pragma once

#include "zxcore/strings/mstring.h"

namespace zelvo {

class cvar_t;

// Finds the variable that "$name" reads; null when there is none.
typedef cvar_t* (*arg_lookup_fn)(const char* name);

// The arguments of one line. Filled by separate; the argument pointers point into the
// buffer and are valid until the next separate. Owned by its user, usually on the stack.
class arg_t {
public:
    static constexpr unsigned BUFFER_SIZE = 2048;  // bytes of all arguments with terminators
    static constexpr unsigned MAX_ARGS = 128;
    static constexpr unsigned NAME_LIMIT = 31;     // characters of an expanded name

    // Splits length characters of text (-1: up to the terminator) at separator; with
    // escapes a backslash takes the next character literally, with expand "$name" and
    // "${name}" become the read text of the variable that lookup finds (null: the host's
    // cvar_get through the binding; an unknown or empty name gives nothing). True with
    // every argument split; false when a 129th argument would start or the arguments need
    // more than BUFFER_SIZE - 1 bytes, the arguments split so far kept. A length below 1
    // gives no arguments and true.
    bool separate(const char* text, char separator, int length, bool escapes, bool expand,
                  arg_lookup_fn lookup = nullptr);

    // Writes text for use between double quotes: '"', '\' and '$' get a backslash before
    // them. A line end or another control character cannot be part of a line and becomes
    // a blank; the tab stays. out needs twice the length of text plus 1.
    static bool quote(mstring_t* out, const char* text);

    char buffer[BUFFER_SIZE];
    char* argv[MAX_ARGS];
    int argc = 0;
    // Whether the last separate met a "$" reference (expand on, outside single quotes):
    // without one, splitting the same text with expand off gives the same arguments.
    bool has_reference = false;
};

}  // namespace zelvo
