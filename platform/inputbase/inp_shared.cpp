/*
 * Forwards input events, device changes, process adds and variable lookups to the host through a
 * table of function pointers. The pointers start out as stubs that do nothing, so the inp_host_
 * functions can be called even before inp_shared_init. That call binds the table to the host
 * module and then puts stubs back into the null entries, so the forwarding functions need no null
 * checks.
 */
#include "platform/inputbase/inp_shared.h"

#include <iterator>

#include "zxshared/host_api/host_binding.h"

namespace zelvo {

namespace {

void stub_event(const void*)
{}
int stub_device_insert(hw_device_t*)
{
    return 0;
}
int stub_device_remove(hw_device_t*)
{
    return 0;
}
vprocess_t* stub_process_add(vprocess_t*, vprocess_t*)
{
    return nullptr;
}
// Null is the stub's answer here and in stub_process_add, so callers of the forwarding functions
// must be ready for it.
cvar_t* stub_cvar_get(const char*)
{
    return nullptr;
}

// The bound functions, named as the host exports them.
namespace bound {

void (*inp_event)(const void* event) = stub_event;
int (*hw_device_insert)(hw_device_t* device) = stub_device_insert;
int (*hw_device_remove)(hw_device_t* device) = stub_device_remove;
vprocess_t* (*process_add)(vprocess_t* process, vprocess_t* parent) = stub_process_add;
cvar_t* (*cvar_get)(const char* name) = stub_cvar_get;

const host_binding_entry_t family[] = {
    ZX_HOST_BINDING(inp_event),   ZX_HOST_BINDING(hw_device_insert), ZX_HOST_BINDING(hw_device_remove),
    ZX_HOST_BINDING(process_add), ZX_HOST_BINDING(cvar_get),
};

}  // namespace bound

// Puts the stubs in place of what the binding did not find.
void stub_missing()
{
    if (!bound::inp_event) bound::inp_event = stub_event;
    if (!bound::hw_device_insert) bound::hw_device_insert = stub_device_insert;
    if (!bound::hw_device_remove) bound::hw_device_remove = stub_device_remove;
    if (!bound::process_add) bound::process_add = stub_process_add;
    if (!bound::cvar_get) bound::cvar_get = stub_cvar_get;
}

}  // namespace

unsigned inp_shared_init(os_library* host_module)
{
    // The count is taken before the stubs fill the gaps, so the caller still learns that functions
    // are missing although every pointer is callable afterwards.
    const unsigned missing =
        host_bind_family(host_module, "input base", bound::family, static_cast<unsigned>(std::size(bound::family)));
    stub_missing();
    return missing;
}

void inp_host_event(const inp_event_t& event)
{
    bound::inp_event(&event);
}

int inp_host_device_insert(hw_device_t* device)
{
    return bound::hw_device_insert(device);
}

int inp_host_device_remove(hw_device_t* device)
{
    return bound::hw_device_remove(device);
}

vprocess_t* inp_host_process_add(vprocess_t* process, vprocess_t* parent)
{
    return bound::process_add(process, parent);
}

cvar_t* inp_host_cvar_get(const char* name)
{
    return bound::cvar_get(name);
}

}  // namespace zelvo
