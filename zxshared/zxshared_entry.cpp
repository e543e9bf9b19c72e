#include "zxshared/zxshared_entry.h"

#include "zxcore/log/message.h"
#include "zxshared/console/cvar.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/process/dlguard_proc.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {

namespace {

// The library's guard. It has no library handle: the library is linked by the host and
// by every plug-in and is never unloaded on its own.
class system_proc_t : public dlguard_proc_t {
public:
    system_proc_t();
    ~system_proc_t() override;
};

system_proc_t* system_process = nullptr;

cvar_t profile_handlers = {"p_profile_handlers", "0", cvar_t::TYPE_INT, nullptr, false, false};

system_proc_t::system_proc_t() : dlguard_proc_t(nullptr)
{
    system_process = this;
}

system_proc_t::~system_proc_t()
{
    if (system_process == this) system_process = nullptr;
}

}  // namespace

void zxshared_init(os_library* host_module)
{
    host_api_bind(host_module);
    gfx_clear_stack();
    gfx_view_reset();
    gfx_camera_reset();
}

void zxshared_startup()
{
    entity_reg_init();
    if (!system_process && host_api::process_add) {
        system_proc_t* process = new system_proc_t();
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
}

void zxshared_dl_lock()
{
    if (system_process) system_process->lock();
}

void zxshared_dl_unlock()
{
    if (system_process) system_process->unlock();
}

cvar_t& zxshared_profile_handlers_variable()
{
    return profile_handlers;
}

vprocess_t* zxshared_system_process()
{
    return system_process;
}

}  // namespace zelvo
