/*
 * Brings up the clocks, then the pause process, which is handed to the clock module for sys_pause
 * to wake and put to sleep; shutdown deletes the clocks.
 */
#include "host/sys_lifecycle.h"

#include "host/cvar_registry.h"
#include "host/init_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "host/sys_info.h"
#include "zxcore/log/message.h"

namespace zelvo {

void sys_startup()
{
    message("[sys] startup ...");
    sys_clocks_create();
    _cvar_register_variable(&sys_info_variable(), false);
    init_proc_t* init = new init_proc_t();
    if (!init) {
        error("[sys] no memory for the init process");
        return;
    }
    process_add(init, nullptr);
    process_sleep(init);
    // Until this call sys_pause has only a null process to act on.
    sys_set_pause_process(init);
}

void sys_shutdown()
{
    message("[sys] purging timers");
    sys_clocks_destroy();
    message("[sys] shutting down");
}

}  // namespace zelvo
