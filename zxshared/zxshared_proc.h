// The shared library's system process.
//
// The library's guard: created by zxshared_startup and added to the scheduler without a
// parent, it keeps the memory manager's process locked and the library's resource loaders
// registered while it lives. Objects of the library that must not outlive it (its resource
// units while bound, its entities) lock it through zxshared_dl_lock. When the scheduler shuts
// everything down it frees, every frame while it waits for those locks, what nobody
// references of the library's resource classes; once it has died it unregisters the
// loaders and unlocks the memory manager's process.
#pragma once

#include "zxshared/process/dlguard_proc.h"

namespace zelvo {

// Priority 1000, named "__dl_guard", without a library handle. Owned by the scheduler,
// which deletes it after its death.
class zxshared_proc_t : public dlguard_proc_t {
public:
    // Records itself as the library's guard, locks the "mm" process and registers the
    // library's loaders.
    zxshared_proc_t();
    // Forgets itself as the library's guard.
    ~zxshared_proc_t() override;

    // Nothing of its own.
    void handler() override;
    // Dead: unlocks the "mm" process; then the guard's own system operation.
    void system() override;
};

// The running system process, or null.
zxshared_proc_t* zxshared_get_proc();

}  // namespace zelvo
