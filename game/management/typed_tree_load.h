// The typed tree load: the one root unit of a unit file, taken only when it is of the
// class the caller expects.
//
// The police file and the main menu's truck file are read this way: a file whose root is of
// another class (or of a class the program does not know) logs the reader's type message
// and gives nothing, so that the caller never holds a unit of the wrong kind.
#pragma once

#include "zxcore/collections/owner_ptr.h"

namespace zelvo {
class unit_base_t;
class unit_load_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Reads the reader's file whole and hands out its single root, owned by the caller, when
// that root is alive and of the class named expected_class or one derived from it.
// Null for a file without units, with more than one tree or a read error (the reader
// logs why), for a root that is no longer alive, and for a root of another class (the
// reader's type message); the root refused is destroyed. A class that is not registered
// accepts no root.
owner_ptr_t<unit_base_t>::ret_t unit_load_typed_tree(unit_load_t& reader, const char* expected_class);

}  // namespace zelvo

#pragma GCC visibility pop
