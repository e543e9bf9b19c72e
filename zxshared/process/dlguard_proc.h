// The guard process of a loadable library.
//
// Every library creates one guard in its dl_register and adds it to the scheduler without
// a parent. The library's objects that must not outlive its code lock the guard while they
// live, so the guard cannot die before the last of them is gone. When the scheduler has
// asked every process to shut down and the guard has died, the guard reports its library's
// module to the host (dll_ready_to_unload), which unloads the library at the end of that
// frame.
#pragma once

#include "zxshared/process/vprocess.h"

namespace zelvo {

// A library's guard: priority 1000, named "__dl_guard". Created by the library, deleted by
// the scheduler after its death like every process.
class dlguard_proc_t : public vprocess_t {
public:
    static constexpr int GUARD_PRIORITY = 1000;

    // module: the library's module handle (an os_library handle as void*), reported to the
    // host when the guard dies.
    explicit dlguard_proc_t(void* module);

    // In the dead state reports the module with the host's dll_ready_to_unload; nothing in
    // the other states.
    void system() override;

    void* get_module() const { return module_; }

private:
    void* module_;
};

}  // namespace zelvo
