// The item and node factories.
//
// The map loader reads each item's u32 type code and asks item_create for a new item of
// the class that the code names; the editor makes its templates, new items, undo and
// export copies the same way, and the game's controllers place quest points at run time.
// Each item class binds its code in the factory's table when it is built; a code whose
// class is not bound yet is refused like one that names no class.
#pragma once

#include <cstdint>

namespace zelvo {
struct unit_descriptor_t;
}

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class node_item_u;

// One row of the factory's table: a type code and the descriptor of its class.
struct item_type_row_t {
    uint32_t code;
    const unit_descriptor_t* descriptor;
};

// A new item (count 0, alive) of the class bound to code, in the default unit system; null
// for any other code (and for a code whose class is not built yet), reported as "Unsupported item type !" through the core's abort
// report. The base class kdop_item_u has no code.
kdop_item_u* item_create(uint32_t code);
// The same over a table of the caller's (the tests' classes).
kdop_item_u* item_create_from(const item_type_row_t* rows, unsigned count, uint32_t code);

// A new node (count 0, alive) in the default unit system; null when there is none.
node_item_u* node_create();

}  // namespace zelvo

#pragma GCC visibility pop
