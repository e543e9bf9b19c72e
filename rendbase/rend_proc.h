// The renderer process "__rend_proc".
//
// The driver base keeps one process while graphics devices run: the host's
// gfx_init_devices starts it (rend_proc_init) before it initialises the drivers. While it
// lives the ".rs" loader is registered and the memory manager's process "mm" is locked;
// every bound render state locks it in turn (r_state_unit.h). When it is told to shut
// down, it frees the render states nobody references in each frame of its wait for its
// locks, so it dies once the last render state is unbound, and takes the loader and its
// lock on "mm" with it.
#pragma once

#include "zxshared/process/vprocess.h"

namespace zelvo {

// Priority 0, named "__rend_proc". Owned by the scheduler, which deletes it once it died.
class rend_proc_t : public vprocess_t {
public:
    rend_proc_t();
    // Unregisters the ".rs" loader and unlocks "mm".
    ~rend_proc_t() override;
    // While it waits for its locks (life state 2), frees the unreferenced render states:
    // their hardware copies, their memory, then their items. Dead (state 3), it is no
    // longer the library's process.
    void system() override;
};

extern "C" {

// Creates the renderer process, locks "mm", registers the ".rs" loader, makes it the
// library's process and adds it to the scheduler without a parent. Nothing is created
// when there is no memory for it.
void rend_proc_init();

}  // extern "C"

// The library's renderer process, or null when none exists.
rend_proc_t* rend_proc_get();

}  // namespace zelvo
