// The loaded modules, as a fault filter sees them.
//
// A crash report names the module that holds a code address, the address's place in it and
// the nearest exported symbol. Asking the dynamic loader inside a signal handler is not
// safe, so the program keeps a table of its modules (the program, the libraries it was
// started with and those it loaded since): each module's path, load base, loadable segments
// and dynamic symbol table. os_modules_refresh rebuilds it outside any fault (at the crash
// filter's installation; os_library.h calls it again after each library load or release
// once the table exists) and publishes the new table at once, so a fault in the middle of
// a refresh still reads a whole table. The lookups only read the table and memory of
// loaded modules and are async-signal-safe.
#pragma once

#include <cstdint>

namespace zelvo {

// Where an address lies among the modules.
struct os_module_place_t {
    const char* path;  // the module's file; "" when no module holds the address
    uintptr_t base;    // the module's load base (0 when none)
    unsigned segment;  // number, from 1, of its loadable segment that holds the address; 0 when none
    uintptr_t offset;  // the address's offset within that segment (0 when none)
};

// Rebuilds the module table from the dynamic loader's list and starts tracking library
// loads. The program's own path is read once (/proc/self/exe). Not for a fault filter.
void os_modules_refresh();

// Refreshes the table when os_modules_refresh has run before (a no-op until then); called
// after each library load and release.
void os_modules_changed();

// The module, segment and offset of address; all zero and path "" when no module of the
// table holds it. False in that case.
bool os_modules_place(uintptr_t address, os_module_place_t* out);

// The function or object of a module's dynamic symbol table that holds address (or, for a
// symbol without size, the nearest one at or below it within the same segment): its name
// and address's displacement from it. False, with name "" and displacement 0, when there
// is none.
bool os_modules_symbol(uintptr_t address, const char** name, uintptr_t* displacement);

}  // namespace zelvo
