#include "zxshared/zxshared_entry.h"

#include "zxcore/cpu/cpu_ident.h"
#include "zxcore/log/message.h"
#include "zxcore/runtime/command_line.h"
#include "zxcore/system/dispatch.h"
#include "zxshared/console/cvar.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/resource/resource_tie_handler.h"
#include "zxshared/zxshared_proc.h"

namespace zelvo {

namespace {

cvar_t profile_handlers = {"p_profile_handlers", "0", cvar_t::TYPE_INT, nullptr, false, false};

// Installs the library's tie handler for its lifetime and puts a base handler back at its
// end (also when the library is unloaded with the holder still there). The base handler is
// the core library's default, which the core deletes at its shutdown.
class tie_holder_t {
public:
    tie_holder_t()
    {
        unit_resource_tie_t::destroy_instance();
        new resource_tie_handler_t();
    }
    ~tie_holder_t()
    {
        unit_resource_tie_t::destroy_instance();
        unit_resource_tie_startup();
    }
};

tie_holder_t* tie_holder = nullptr;

struct tie_holder_guard_t {
    ~tie_holder_guard_t()
    {
        delete tie_holder;
        tie_holder = nullptr;
    }
} tie_holder_guard;

// Reports the processor ("-nocpu" keeps the detection quiet) and sets the code up for it.
void report_processor()
{
    const bool is_forced = cdl_param("-nocpu", 1) != CDL_NOT_FOUND;
    if (is_forced) {
        identify_cpu();
        zxshared_init_cpu_trampoline(2, false, true);
        return;
    }
    message("[cpu] detecting cpu...");
    const uint32_t features = identify_cpu();
    message("[cpu] %s [%s] at ~%uMHz.", get_cpu_vendor(), get_cpu_name(), get_cpu_speed());
    zxshared_init_cpu_trampoline(features, false, false);
}

}  // namespace

void zxshared_init(os_library* host_module)
{
    host_api_bind(host_module);
    delete tie_holder;
    tie_holder = new tie_holder_t();
    report_processor();
    gfx_clear_stack();
    gfx_view_reset();
    gfx_camera_reset();
}

void zxshared_startup()
{
    entity_reg_init();
    if (!zxshared_get_proc() && host_api::process_add) {
        zxshared_proc_t* process = new zxshared_proc_t();
        if (process)
            host_api::process_add(process, nullptr);
        else
            error("[zxshared] no memory for the system process");
    }
    if (host_api::_cvar_register_variable) host_api::_cvar_register_variable(&profile_handlers, false);
}

void zxshared_shutdown()
{
    entity_reg_shutdown();
    if (host_api::cvar_unregister_variable) host_api::cvar_unregister_variable(&profile_handlers);
    delete tie_holder;
    tie_holder = nullptr;
}

void zxshared_dl_lock()
{
    if (zxshared_proc_t* process = zxshared_get_proc()) process->lock();
}

void zxshared_dl_unlock()
{
    if (zxshared_proc_t* process = zxshared_get_proc()) process->unlock();
}

cvar_t& zxshared_profile_handlers_variable()
{
    return profile_handlers;
}

vprocess_t* zxshared_system_process()
{
    return zxshared_get_proc();
}

void zxshared_init_cpu_trampoline(uint32_t features, bool, bool forced)
{
    message("[cpu] setting the code base up with the default routines");
    if (forced)
        message("[cpu] the code base is forced to its default routines");
    else
        message("[cpu] cpu features utilized: %s", get_cpuflag_caps(features));
}

}  // namespace zelvo
