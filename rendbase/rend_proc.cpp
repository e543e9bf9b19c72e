/*
 * Runs the renderer process and keeps the library's pointer to it. rend_proc_init() locks "mm" and
 * registers the loader, and the destructor undoes both in reverse order.
 */
#include "rendbase/rend_proc.h"

#include "rendbase/r_state_unit.h"
#include "rendbase/rend_host_api.h"

namespace zelvo {

namespace {

rend_proc_t* rend_process = nullptr;

}  // namespace

rend_proc_t::rend_proc_t() : vprocess_t(0) { set_name("__rend_proc"); }

rend_proc_t::~rend_proc_t()
{
    rend_host::mm_unregister_loader(&r_state_loader());
    rend_host::process_mm_unlock();
    // Compares first, so that a newer process stored by rend_proc_init() is not forgotten when an
    // older one is deleted.
    if (rend_process == this) rend_process = nullptr;
}

void rend_proc_t::system()
{
    if (life_state == LIFE_WAITING_LOCKS) {
        rend_host::_mm_hw_free_unreferenced(-1, &r_state_u::unit_descriptor);
        rend_host::_mm_mem_free_unreferenced(-1, &r_state_u::unit_descriptor);
        rend_host::_mm_remove_unreferenced(-1, &r_state_u::unit_descriptor);
    } else if (life_state == LIFE_DEAD && rend_process == this) {
        // From here on rend_proc_get() answers null, so no render state bound later can lock a
        // dead process.
        rend_process = nullptr;
    }
    vprocess_t::system();
}

void rend_proc_init()
{
    rend_proc_t* process = new rend_proc_t;
    if (!process) return;
    rend_host::process_mm_lock();
    rend_host::mm_register_loader(&r_state_loader());
    rend_process = process;
    rend_host::process_add(process, nullptr);
}

rend_proc_t* rend_proc_get() { return rend_process; }

}  // namespace zelvo
