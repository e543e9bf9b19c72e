#include "platform/os/os_stack.h"

#include <ucontext.h>
#include <unwind.h>

#include "platform/os/os_modules.h"

namespace zelvo {

namespace {

struct walk_t {
    uintptr_t start_pc;  // frames before the one resumed at this instruction are skipped
    bool is_started;
    os_stack_frame_t* frames;
    unsigned capacity;
    unsigned count;
};

_Unwind_Reason_Code take_frame(_Unwind_Context* context, void* data)
{
    walk_t* walk = static_cast<walk_t*>(data);
    int is_signal_frame = 0;
    const uintptr_t pc = _Unwind_GetIPInfo(context, &is_signal_frame);
    if (!walk->is_started) {
        // The interrupted frame is the one the signal frame resumes at its own instruction.
        if (pc != walk->start_pc || !is_signal_frame) return _URC_NO_REASON;
        walk->is_started = true;
    }
    // The outermost frame's return address is 0: nothing called it.
    if (pc == 0 || walk->count >= walk->capacity) return _URC_NORMAL_STOP;
    walk->frames[walk->count++] = {pc, static_cast<uintptr_t>(_Unwind_GetCFA(context))};
    return _URC_NO_REASON;
}

_Unwind_Reason_Code count_frame(_Unwind_Context*, void* data)
{
    ++*static_cast<unsigned*>(data);
    return _URC_NO_REASON;
}

bool is_in_module(uintptr_t address)
{
    os_module_place_t place;
    return os_modules_place(address, &place);
}

// The return address on top of the stack when it lies in a module, else 0.
uintptr_t return_address_on_stack(uintptr_t stack_pointer)
{
    uint8_t bytes[sizeof(uintptr_t)];
    bool readable[sizeof(uintptr_t)];
    os_fault_read_memory(stack_pointer, bytes, readable, sizeof bytes);
    uintptr_t address = 0;
    for (unsigned i = 0; i < sizeof bytes; ++i) {
        if (!readable[i]) return 0;
        address |= static_cast<uintptr_t>(bytes[i]) << (8 * i);
    }
    return is_in_module(address) ? address : 0;
}

void walk_from(uintptr_t pc, walk_t* walk)
{
    walk->start_pc = pc;
    walk->is_started = false;
    _Unwind_Backtrace(take_frame, walk);
}

}  // namespace

void os_stack_prepare()
{
    unsigned frames = 0;
    _Unwind_Backtrace(count_frame, &frames);
}

unsigned os_stack_walk_fault(const os_fault_t* fault, os_stack_frame_t* frames, unsigned capacity)
{
    if (!fault || !frames || capacity == 0) return 0;
    walk_t walk{fault->address, false, frames, capacity, 0};
    const bool is_pc_in_module = is_in_module(fault->address);
    if (is_pc_in_module) walk_from(fault->address, &walk);
    if (walk.count > 0) return walk.count;
    const uintptr_t stack_pointer = fault->registers.rsp;
    frames[0] = {fault->address, stack_pointer};
    walk.count = 1;
    if (is_pc_in_module) return walk.count;
    // The unwinder reads the code at each frame's address, so it must not start at a bad
    // one. The interrupted context is made to look as if the bad call had returned, the
    // walk goes on from the caller, and the context is put back for the fault to recur.
    const uintptr_t caller = return_address_on_stack(stack_pointer);
    ucontext_t* context = static_cast<ucontext_t*>(fault->signal_context);
    if (!caller || !context || capacity < 2) return walk.count;
    greg_t* registers = context->uc_mcontext.gregs;
    const greg_t saved_rip = registers[REG_RIP];
    const greg_t saved_rsp = registers[REG_RSP];
    registers[REG_RIP] = static_cast<greg_t>(caller);
    registers[REG_RSP] = static_cast<greg_t>(stack_pointer + sizeof(uintptr_t));
    walk_from(caller, &walk);
    registers[REG_RIP] = saved_rip;
    registers[REG_RSP] = saved_rsp;
    return walk.count;
}

}  // namespace zelvo
