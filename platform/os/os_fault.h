// Faults of the running program, and what a fault filter may do.
//
// The system hands a fault that nothing handles (a bad memory access, a division by zero,
// an illegal instruction, a trap) to a filter of its own before the process ends. Here a
// fault is one of the synchronous signals SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGTRAP, or
// SIGABRT (abort() and a failed assert), which ends the process as surely.
// os_fault_install puts one handler on all six, running on an alternate stack of its own
// so that a stack overflow reaches the filter too, and keeps the actions that were
// installed before. The handler gives the filter a fault record: an exception code in the
// system's numbering, the faulting instruction's address and the registers. When the
// filter returns, the earlier action of that signal is put back and the fault goes on to
// it: the faulting instruction runs again and faults again; a fault that would not come
// back by itself (a trap, a signal sent by a process) is raised again. So a sanitizer, a
// debugger or the default core dump still sees the real fault.
//
// A filter runs inside a signal handler and may only call async-signal-safe functions.
// The other functions of this header are such: reading memory that may be unmapped,
// appending to a file, the local time. os_modules.h and os_stack.h give the modules and
// the call stack in the same way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// Exception codes, in the numbering the system's reports use.
enum : uint32_t {
    OS_FAULT_DATATYPE_MISALIGNMENT = 0x80000002u,  // SIGBUS, misaligned address
    OS_FAULT_BREAKPOINT = 0x80000003u,             // SIGTRAP
    OS_FAULT_ACCESS_VIOLATION = 0xC0000005u,       // SIGSEGV
    OS_FAULT_IN_PAGE_ERROR = 0xC0000006u,          // SIGBUS, a mapped page that cannot be had
    OS_FAULT_ILLEGAL_INSTRUCTION = 0xC000001Du,    // SIGILL
    OS_FAULT_FLT_DIVIDE_BY_ZERO = 0xC000008Eu,     // SIGFPE, FPE_FLTDIV
    OS_FAULT_FLT_INEXACT_RESULT = 0xC000008Fu,     // SIGFPE, FPE_FLTRES
    OS_FAULT_FLT_INVALID_OPERATION = 0xC0000090u,  // SIGFPE, FPE_FLTINV
    OS_FAULT_FLT_OVERFLOW = 0xC0000091u,           // SIGFPE, FPE_FLTOVF
    OS_FAULT_FLT_UNDERFLOW = 0xC0000093u,          // SIGFPE, FPE_FLTUND
    OS_FAULT_INT_DIVIDE_BY_ZERO = 0xC0000094u,     // SIGFPE, FPE_INTDIV
    OS_FAULT_INT_OVERFLOW = 0xC0000095u,           // SIGFPE, FPE_INTOVF
    OS_FAULT_PRIV_INSTRUCTION = 0xC0000096u,       // SIGILL, privileged opcode or register
    OS_FAULT_STACK_OVERFLOW = 0xC00000FDu,         // SIGSEGV in the stack's guard area
    OS_FAULT_SIGNAL_BASE = 0xE0000000u,            // + signal number: a signal none of the above fits
};

// The registers of the faulting thread, as the signal context holds them.
struct os_fault_registers_t {
    uint64_t rax, rbx, rcx, rdx, rsi, rdi;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t rbp, rsp, rip, flags;
    uint16_t cs, ss, fs, gs;  // ss is 0 when the context does not hold it
};

// What the filter is told about a fault.
struct os_fault_t {
    int signal_number;       // SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP or SIGABRT
    int signal_code;         // the signal's si_code
    uint32_t code;           // the exception code (see os_fault_code)
    uintptr_t address;       // the faulting instruction (rip)
    uintptr_t data_address;  // the address the signal names (si_addr)
    os_fault_registers_t registers;
    void* signal_context;  // the interrupted context, for os_stack_walk_fault only
};

// Called on the alternate stack with the fault; async-signal-safe calls only.
typedef void (*os_fault_filter_fn)(const os_fault_t* fault);

// Installs the handler for the six signals on an alternate stack (allocated once),
// keeping each earlier action, records the stack's guard area of the calling (main)
// thread and the local zone offset for os_fault_ctime. A second call only replaces the
// filter. False, with nothing installed, when the stack or an action cannot be set.
bool os_fault_install(os_fault_filter_fn filter);

// The exception code of a signal with its si_code: SIGFPE by code to the INT_ and FLT_
// codes, SIGSEGV to ACCESS_VIOLATION or (is_stack_guard) STACK_OVERFLOW, SIGBUS to
// DATATYPE_MISALIGNMENT or IN_PAGE_ERROR, SIGILL to PRIV_INSTRUCTION or
// ILLEGAL_INSTRUCTION, SIGTRAP to BREAKPOINT; anything else OS_FAULT_SIGNAL_BASE + signal.
uint32_t os_fault_code(int signal_number, int signal_code, bool is_stack_guard);

// The platform's own text for a code of OS_FAULT_SIGNAL_BASE + signal ("erroneous
// arithmetic operation"), copied into out (size characters, terminator included). False,
// with out emptied, for every other code.
bool os_fault_code_text(uint32_t code, char* out, size_t size);

// Copies size bytes from address into out without faulting: readable[i] tells whether
// byte i could be read (false bytes of out are 0). Reads whole pages at a time, so one
// unreadable page does not hide the bytes of the next.
void os_fault_read_memory(uintptr_t address, uint8_t* out, bool* readable, size_t size);

// Opens the native file for appending with synchronised data writes, creating it (mode
// 0644) when missing; the descriptor, or -1.
int os_fault_file_open(const char* native_path);
// One write of size bytes; the count written, or -1.
long os_fault_file_write(int descriptor, const void* data, size_t size);
void os_fault_file_close(int descriptor);

constexpr size_t OS_FAULT_CTIME_SIZE = 26;  // "Thu Jan  1 00:00:00 1970\n" and the terminator

// The current local time in the C library's ctime form, line feed included, from the zone
// offset taken at installation (UTC before it).
void os_fault_ctime(char out[OS_FAULT_CTIME_SIZE]);
// The same form for seconds since 1970 (UTC) shifted by zone_offset seconds.
void os_fault_format_ctime(int64_t seconds, long zone_offset, char out[OS_FAULT_CTIME_SIZE]);

}  // namespace zelvo
