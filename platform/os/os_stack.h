// The call stack of a fault.
//
// A crash report lists the frames from the faulting instruction outward: each frame's
// program counter and its frame address (the stack address at which the frame's caller
// left off). The frames are found by the unwinder that the C++ runtime uses for
// exceptions, reading the modules' unwind tables, so code without frame pointers is walked
// too. os_stack_prepare runs the unwinder once outside any fault, so that everything it
// needs is loaded and set up before a filter calls os_stack_walk_fault inside a signal
// handler.
#pragma once

#include <cstdint>

#include "platform/os/os_fault.h"

namespace zelvo {

struct os_stack_frame_t {
    uintptr_t pc;     // the faulting instruction in the first frame, return addresses after it
    uintptr_t frame;  // the frame's canonical address (the stack pointer before its call)
};

// Runs the unwinder once, so that a later walk loads and allocates nothing.
void os_stack_prepare();

// Fills at most capacity frames, starting at the fault's instruction, from within the
// filter that was given the fault (the walk passes through the signal frame). When the
// instruction pointer lies in no module (a jump or call to a bad address) that first frame
// has the stack pointer as its frame, and the walk goes on from the return address on top
// of the stack when that one lies in a module. Returns the count.
unsigned os_stack_walk_fault(const os_fault_t* fault, os_stack_frame_t* frames, unsigned capacity);

}  // namespace zelvo
