// The entry object of a plug-in library.
//
// A plug-in exports one entry function, "<name>_get_dl_ops", that takes no arguments and
// returns a pointer to a static object of its own class derived from dl_ops_t. The host
// drives the plug-in through that object's operations (see dl_lib_t): it binds the
// host's API, registers the plug-in's objects, starts its work and later asks whether it
// may be unloaded. Module handles are those of platform/os/os_library.h, passed as void*:
// `main_module` is the host program's own handle, `library_module` the plug-in's (the host
// program's as well when the entry was found among the host's exports).
#pragma once

namespace zelvo {

// Base of every plug-in's entry object. The plug-in owns its one static instance; the
// host only calls it. The base operations all answer true.
class dl_ops_t {
public:
    virtual ~dl_ops_t();
    // Binds the host's API by name on main_module; false refuses the plug-in.
    virtual bool dl_symbols(void* main_module, void* library_module);
    // Creates the plug-in's objects and registers them with the host; false refuses it.
    virtual bool dl_register(void* main_module, void* library_module);
    // Withdraws what dl_register registered; false when the plug-in cannot be unloaded.
    virtual bool dl_unregister(void* main_module, void* library_module);
    // Starts the plug-in's work in the mode, with its argument (may be null); false when
    // the mode fails.
    virtual bool dl_execute(void* main_module, void* library_module, unsigned mode, void* argument);
};

// The plug-in's entry function: its static entry object.
typedef dl_ops_t* (*dl_get_ops_fn)();

}  // namespace zelvo
