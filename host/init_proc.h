// The "init" process.
//
// Created asleep by sys_startup. While the system is paused (sys_pause) it is awake, and
// its handler sleeps 100 ms, so every frame lasts at least that long.
#pragma once

#include "zxshared/process/vprocess.h"

namespace zelvo {

// Priority 0, named "init". Owned by the scheduler; on destruction it stops being the
// process that sys_pause wakes.
class init_proc_t : public vprocess_t {
public:
    static constexpr unsigned PAUSE_SLEEP_MS = 100;

    init_proc_t();
    ~init_proc_t() override;
    void handler() override;
};

}  // namespace zelvo
