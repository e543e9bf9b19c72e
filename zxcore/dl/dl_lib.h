// Plug-in library handles.
//
// A dl_lib_t names one plug-in library and drives its entry object (dl_ops_t). A plug-in
// is named by a library name, never a path: its file is "<name>.so" in the folder of the
// host program, and its entry function "<name>_get_dl_ops". The entry is sought first
// among the host program's own exports, so a plug-in may also be linked into the host;
// only when the host lacks it is the file loaded. Registration binds the host API
// (dl_symbols) and registers the plug-in's objects (dl_register); any failure releases
// what was loaded and leaves the handle empty. Unregistering asks the plug-in
// (dl_unregister) and, when it agrees, releases the library; a library found in the host
// program is never unloaded.
#pragma once

#include "zxcore/dl/dl_ops.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

// A loaded library of the platform (platform/os/os_library.h), known here by name only.
typedef struct os_library os_library;

// Called with a library's module handle just before the library is released: after an
// agreed unregistration or a failed registration, while its code and data are still
// there.
typedef void (*dl_release_fn)(void* module);

// The host's handle of one plug-in library: its file name, its module handle (null while
// not loaded) and its entry object. The host's library registry owns these objects.
// Copies share the loaded module; the handle does not release it when destroyed.
class dl_lib_t : public zx_object_t {
public:
    // An empty handle: no file name, nothing loaded.
    dl_lib_t();
    // The handle of the library "<name>.so" (the file name cut to 63 characters).
    // Nothing is loaded yet.
    explicit dl_lib_t(const string& name);
    dl_lib_t(const dl_lib_t& other) = default;
    // Copies the file name, the module handle and the entry object.
    dl_lib_t& operator=(const dl_lib_t& other) = default;
    // Releases the file name only; a loaded library stays loaded.
    ~dl_lib_t() = default;

    // The host program's own module handle (asked of the system once, then remembered).
    static os_library* get_main_handle();

    // Sets the function run before every release of a loaded library (null: none), by
    // which the host withdraws whatever the library left registered. A library found in
    // the host program is never released, so the function never runs for it.
    static void set_release_hook(dl_release_fn hook);

    // The address the loaded module exports under the name, or null (also when nothing
    // is loaded).
    void* lookup_code(const string& name) const;
    void* lookup_data(const string& name) const;

    // Loads the library and runs dl_symbols, then dl_register. False, with everything
    // released and the failure logged, when any step fails.
    bool register_only();
    // register_only, then dl_execute with the mode and argument; a refused dl_execute
    // unregisters the library again and gives false.
    bool register_and_execute(unsigned mode, void* argument);
    // Asks dl_unregister; when it agrees the library is released (true). A refusal is
    // logged and leaves the library loaded and registered (false).
    bool unregister();

    // "<name>.so", or "" for an empty handle.
    const string& get_file_name() const { return file_name_; }
    // The module handle: null while not loaded, the host program's when the entry was
    // found there.
    os_library* get_module() const { return module_; }
    // The entry object, null while not loaded.
    dl_ops_t* get_ops() const { return ops_; }

private:
    bool load();
    void release();

    string_fixed_t<64> file_name_;
    os_library* module_ = nullptr;
    dl_ops_t* ops_ = nullptr;
};

}  // namespace zelvo
