#include "inputbase/inp_shared.h"

#include <iterator>

#include "zxcore/log/message.h"
#include "zxshared/host_api/host_binding.h"

namespace zelvo {

namespace {

// The bound functions, named as the host exports them; null until inp_shared_init.
namespace bound {

void (*inp_event)(const void* event) = nullptr;
int (*hw_device_insert)(hw_device_t* device) = nullptr;
int (*hw_device_remove)(hw_device_t* device) = nullptr;
vprocess_t* (*process_add)(vprocess_t* process, vprocess_t* parent) = nullptr;
cvar_t* (*cvar_get)(const char* name) = nullptr;

const host_binding_entry_t family[] = {
    ZX_HOST_BINDING(inp_event),   ZX_HOST_BINDING(hw_device_insert), ZX_HOST_BINDING(hw_device_remove),
    ZX_HOST_BINDING(process_add), ZX_HOST_BINDING(cvar_get),
};

}  // namespace bound

// Calls the bound function; before the binding, logs the call and answers the failure
// value of a missing host function.
template <class R, class... Parameters, class... Arguments>
R call(R (*function)(Parameters...), const char* name, Arguments... arguments)
{
    if (function) return function(arguments...);
    error("[inp] host function '%s' called before inp_shared_init", name);
    return host_failure_value<R>();
}

}  // namespace

unsigned inp_shared_init(os_library* host_module)
{
    return host_bind_family(host_module, "input base", bound::family, static_cast<unsigned>(std::size(bound::family)));
}

void inp_host_event(const inp_event_t& event)
{
    call(bound::inp_event, "inp_event", static_cast<const void*>(&event));
}

int inp_host_device_insert(hw_device_t* device)
{
    return call(bound::hw_device_insert, "hw_device_insert", device);
}

int inp_host_device_remove(hw_device_t* device)
{
    return call(bound::hw_device_remove, "hw_device_remove", device);
}

vprocess_t* inp_host_process_add(vprocess_t* process, vprocess_t* parent)
{
    return call(bound::process_add, "process_add", process, parent);
}

cvar_t* inp_host_cvar_get(const char* name)
{
    return call(bound::cvar_get, "cvar_get", name);
}

}  // namespace zelvo
