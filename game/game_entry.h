// The game module's entry.
//
// The host finds the module by its name: "game.so" exports one function, game_get_dl_ops,
// which hands out the module's entry object. The host then calls, in this order:
//   dl_symbols    binds the host's API into engine_api_table (engine_api.h);
//   dl_register   registers the game's unit classes (after the shared library's unit
//                 system) and entity classes (game_classes.h), takes a lock on the memory
//                 manager's process, and starts the guard process (game_guard.h) with no
//                 parent;
//   dl_execute    mode 0 creates the game process (game_proc.h), adds it to the scheduler
//                 and runs its start-up; mode 1 loads the "en" language pack (lang_pack.h);
//                 other modes answer false;
//   dl_unregister once the guard has died and reported the module: refuses, so the module
//                 stays loaded until the program ends.
//
// The module's own functions and data are hidden (each of its headers declares them in a
// hidden visibility region), so game_get_dl_ops is the only name of the module that the
// host can look up. What the module instantiates from the templates of the core and the
// shared library stays visible, so that the dynamic linker merges it with the libraries'
// own copies (their inline statics among them).
#pragma once

#include "zxcore/dl/dl_ops.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The module's entry object; one static instance, made on the first call of
// game_get_dl_ops and destroyed when the module is released.
class game_dl_ops_t : public dl_ops_t {
public:
    // Binds engine_api_table from main_module; true.
    bool dl_symbols(void* main_module, void* library_module) override;
    // The module's registrations, then the guard holding library_module; true.
    bool dl_register(void* main_module, void* library_module) override;
    // False, with nothing changed: the module does not support unloading.
    bool dl_unregister(void* main_module, void* library_module) override;
    // Mode 0: creates the game process, adds it with no parent and runs its start-up
    // within this call; true. Mode 1: loads the "en" language pack (the argument is not
    // read) and answers true. Every other mode answers false and changes nothing.
    bool dl_execute(void* main_module, void* library_module, unsigned mode, void* argument) override;
};

}  // namespace zelvo

#pragma GCC visibility pop

// The module's only export: its entry object.
extern "C" __attribute__((visibility("default"))) zelvo::dl_ops_t* game_get_dl_ops();
