// Loading every unit of a directory.
//
// The game keeps sets of units that come from whole directories of unit files (the
// hookup units, the vehicle parts and drivers, the world's static data). A directory's
// ".kvi" files are read in the listing's order into the default unit system, and the
// units of the asked class are kept, in file order, in an array that owns them.
#pragma once

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/string.h"

namespace zelvo {
class unit_base_t;
struct unit_descriptor_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// An array of owned units: each element carries the owned flag and one reference.
typedef array_dyn_t<unit_base_t*> owned_units_t;

// Reads each file of the tree directory whose name ends with ".kvi" (exactly, letter
// case included; directories skipped) and appends the root units whose class is
// descriptor or derives from it to units; other roots are destroyed. A file whose units
// do not load logs "Unable to load unit defined in %s" with its path. A directory that
// cannot be listed logs "can't init unit directory (%s)" and answers false; so does an
// array that cannot grow ("can't add more units to array! (directory : %s)"), after the
// load in hand is abandoned. Units appended before a failure stay in the array.
bool load_unit_directory(owned_units_t* units, const unit_descriptor_t& descriptor, const string& directory);

// Destroys the units of the array, the last first, dropping their references; the array
// ends empty.
void release_owned_units(owned_units_t* units);

}  // namespace zelvo

#pragma GCC visibility pop
