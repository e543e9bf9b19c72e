// Binding the host's functions by name.
//
// No library links against the host program. A library reaches the host's exported C
// functions through one pointer per function, filled at run time by looking each name up
// on the host's module handle (platform/os/os_library.h). A family of the host's API is
// bound from one table of entries: each names an export and knows how to store its
// address into the matching pointer. A name the host does not export is logged as an error
// and its pointer goes to a stub of the same type, which logs the call with the name and
// answers the failure value of its result type (host_failure_value), so that no pointer of
// a bound family is ever null.
#pragma once

#include <type_traits>

namespace zelvo {

// Logs a call of a host function that the host does not export.
void host_report_missing_call(const char* name);

// What a stub answers: nothing, null, false, -1 for a signed integer, else zero.
template <class R>
R host_failure_value()
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_integral_v<R> && std::is_signed_v<R> && !std::is_same_v<R, bool>)
        return R(-1);
    else
        return R{};
}

// The stub of a missing host function of type Fn; Name::get() gives its name.
template <class Fn, class Name>
struct host_stub_t;

template <class R, class... Args, class Name>
struct host_stub_t<R (*)(Args...), Name> {
    static R call(Args...)
    {
        host_report_missing_call(Name::get());
        return host_failure_value<R>();
    }
};

// One export to bind: its name and the function that stores its address into the pointer
// of the right type (the stub when the address is null).
struct host_binding_entry_t {
    const char* name;
    void (*store)(void* address);
    bool report_missing = true;  // false for a function the host does not export yet
};

// Looks up every entry of a family on the host module (an os_library handle as void*)
// and stores what it finds. Each missing name is logged as an error naming the family and
// bound to its stub; a null module binds every name to its stub. Missing quiet entries are
// bound to their stubs too and counted in one message for the family. Returns the number
// of names reported missing.
unsigned host_bind_family(void* host_module, const char* family,
                          const host_binding_entry_t* entries, unsigned count);

// Binds a whole list: families[i] names the family of entries[i], and each run of entries
// of one family is bound with host_bind_family. Returns the names reported missing.
unsigned host_bind_families(void* host_module, const host_binding_entry_t* entries,
                            const char* const* families, unsigned count);

}  // namespace zelvo

// An entry for the pointer `pointer` of the enclosing namespace, bound under its own name.
#define ZX_HOST_BINDING(pointer)                                                                 \
    ::zelvo::host_binding_entry_t                                                                \
    {                                                                                            \
        #pointer, [](void* address) {                                                            \
            struct name_t {                                                                      \
                static const char* get() { return #pointer; }                                    \
            };                                                                                   \
            typedef decltype(pointer) function_t;                                                \
            pointer = address ? reinterpret_cast<function_t>(address)                            \
                              : &::zelvo::host_stub_t<function_t, name_t>::call;                 \
        }                                                                                        \
    }

// An entry for a pointer that is not named like the export (a member of a table, say),
// bound under the export name `name`.
#define ZX_HOST_BINDING_AS(name, pointer)                                                        \
    ::zelvo::host_binding_entry_t                                                                \
    {                                                                                            \
        #name, [](void* address) {                                                               \
            struct name_t {                                                                      \
                static const char* get() { return #name; }                                       \
            };                                                                                   \
            typedef decltype(pointer) function_t;                                                \
            pointer = address ? reinterpret_cast<function_t>(address)                            \
                              : &::zelvo::host_stub_t<function_t, name_t>::call;                 \
        }                                                                                        \
    }

// The same for a function the host does not export yet: a missing name is not reported on
// its own.
#define ZX_HOST_BINDING_QUIET(pointer)                                                           \
    ::zelvo::host_binding_entry_t                                                                \
    {                                                                                            \
        ZX_HOST_BINDING(pointer).name, ZX_HOST_BINDING(pointer).store, false                     \
    }
