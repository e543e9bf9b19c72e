/*
 * Slows the frames of a paused system, and clears the pause process pointer before it can dangle.
 */
#include "host/init_proc.h"

#include "host/sys_clock.h"
#include "platform/os/os_time.h"

namespace zelvo {

init_proc_t::init_proc_t() : vprocess_t(0)
{
    set_name("init");
}

init_proc_t::~init_proc_t()
{
    if (sys_get_pause_process() == this) sys_set_pause_process(nullptr);
}

void init_proc_t::handler()
{
    os_sleep_ms(PAUSE_SLEEP_MS);
}

}  // namespace zelvo
