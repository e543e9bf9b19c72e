// The reader of definition text (".def").
//
// The grammar, over the tokens of def_scanner.h:
//
//   file      = [ content ]
//   content   = extdefs { extdefs } { object } | object { object }
//   extdefs   = "extdefs" string
//   object    = header "{" [ body ] "}"
//   header    = "def" name [ ":" ( name | root name ) ]
//   body      = pair { pair } [ content ] | content
//   pair      = name ":" ( string | name )
//
// so in every body the pairs come first, then the external references, then the nested
// objects. What each construct does to the pool:
//   - def N: the object N of the current pool (found without external definitions, else
//     made and added) becomes the current object, its children the current pool; at most
//     DEF_READ_DEPTH objects are open at once ("dpair stack overflow").
//   - def N : B: as above, N inheriting from B first (def_obj_t::inherit_from), B looked
//     up with external definitions and, for a root name, from the root pool ("[def
//     parse] %s:%d inheritance from non-existing object '%s'" when missing). A B that
//     holds N, one still open around N among them, is refused ("[def parse] %s:%d object
//     '%s' cannot inherit from '%s', which holds it"): copying it would copy N's earlier
//     siblings, and their copies, again.
//   - one read creates at most DEF_READ_BASE_ITEMS objects and values and one more for
//     every two bytes of its text, the copies made by inheriting included ("[def parse]
//     %s:%d more than %zu objects and values in one read"), so that no file makes a tree
//     that outgrows the memory and the time by inheriting copies of copies.
//   - K : V sets the value V under the key K of the current object.
//   - extdefs S adds the ".def" file S (relative to the read's directory) to the current
//     pool's external definitions ("[def parse] %s:%d error loading external definitions
//     from '%s'" when it cannot be loaded).
// A syntax error is reported as "[def parse] %s:%d syntax error [ token '%s' ]\n" with
// the current token's text. Every message is an error and every one of them fails the
// read; the pool keeps what was built up to that point.
#pragma once

#include <cstddef>

#include "zxcore/strings/string.h"

namespace zelvo {

class def_pool_t;

// The most objects open at once: the headers nested in each other.
inline constexpr unsigned DEF_READ_DEPTH = 32;
// The objects and values that one read may create whatever its length, inherited copies
// included; a file of world definitions makes one for every 25 bytes or so.
inline constexpr size_t DEF_READ_BASE_ITEMS = 1u << 18;

// Clears the pool and reads the text into it. directory resolves relative include and
// external-definition names ("/" is put between them); file_name names the text in
// messages. Reads may nest (an external definition read while another file is read).
// True when the text parsed.
bool def_read_text(def_pool_t& pool, const char* text, size_t length, const string& directory, const string& file_name);

}  // namespace zelvo
