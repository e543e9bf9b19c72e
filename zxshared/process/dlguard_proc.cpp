/*
 * Ignores each scheduler turn until the process is dead, then hands the module to the host if the
 * callback is set.
 */
#include "zxshared/process/dlguard_proc.h"

#include "zxshared/host_api/host_api.h"

namespace zelvo {

dlguard_proc_t::dlguard_proc_t(void* module) : vprocess_t(GUARD_PRIORITY), module_(module)
{
    set_name("__dl_guard");
}

void dlguard_proc_t::system()
{
    if (life_state != LIFE_DEAD) return;
    if (host_api::dll_ready_to_unload) host_api::dll_ready_to_unload(module_);
}

}  // namespace zelvo
