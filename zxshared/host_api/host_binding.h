// Binding the host's functions by name.
//
// No library links against the host program. A library reaches the host's exported C
// functions through one pointer per function, filled at run time by looking each name up
// on the host's module handle (platform/os/os_library.h). A family of the host's API is
// bound from one table of entries: each names an export and knows how to store its
// address into the matching pointer. A name the host does not export is logged as an error
// and leaves its pointer null; callers test the pointer and never call a missing function.
#pragma once

namespace zelvo {

// One export to bind: its name, the function that stores its address (null when missing)
// into the pointer of the right type, and whether a missing name is reported.
struct host_binding_entry_t {
    const char* name;
    void (*store)(void* address);
    bool report_missing = true;
};

// Looks up every entry of a family on the host module (an os_library handle as void*)
// and stores what it finds. Each missing name is logged as an error naming the family,
// unless its entry is quiet; a null module binds nothing. Returns the number of names
// reported missing.
unsigned host_bind_family(void* host_module, const char* family,
                          const host_binding_entry_t* entries, unsigned count);

}  // namespace zelvo

// An entry for the pointer `pointer` of the enclosing namespace, bound under its own name.
#define ZX_HOST_BINDING(pointer)                                                          \
    ::zelvo::host_binding_entry_t                                                         \
    {                                                                                     \
        #pointer, [](void* address) { pointer = reinterpret_cast<decltype(pointer)>(address); } \
    }

// The same for a function the host does not export yet: a missing name is not reported.
#define ZX_HOST_BINDING_QUIET(pointer)                                                    \
    ::zelvo::host_binding_entry_t                                                         \
    {                                                                                     \
        #pointer, [](void* address) { pointer = reinterpret_cast<decltype(pointer)>(address); }, false \
    }
