// Faults reach the filter with their code and go on to the action installed before; the
// filter's helpers read memory that may be unmapped and write the time without the C
// library. Faults are made in forked children, which report through a pipe.
#include "platform/os/os_fault.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/os/os_modules.h"
#include "platform/os/os_stack.h"

namespace zelvo {
namespace {

// The flag alone tells the two SEGV_MAPERR rows with different codes apart: an access violation
// becomes a stack overflow when the address hit the stack's guard. A SIGFPE whose code names none
// of the listed causes, such as FPE_FLTSUB or the SI_USER of a kill, falls back to
// OS_FAULT_SIGNAL_BASE plus the signal number.
TEST(os_fault, signals_map_to_the_exception_codes)
{
    struct code_case_t {
        int signal_number;
        int signal_code;
        bool is_stack_guard;
        uint32_t code;
    };
    const code_case_t cases[] = {
        {SIGFPE, FPE_INTDIV, false, OS_FAULT_INT_DIVIDE_BY_ZERO},
        {SIGFPE, FPE_INTOVF, false, OS_FAULT_INT_OVERFLOW},
        {SIGFPE, FPE_FLTDIV, false, OS_FAULT_FLT_DIVIDE_BY_ZERO},
        {SIGFPE, FPE_FLTOVF, false, OS_FAULT_FLT_OVERFLOW},
        {SIGFPE, FPE_FLTUND, false, OS_FAULT_FLT_UNDERFLOW},
        {SIGFPE, FPE_FLTRES, false, OS_FAULT_FLT_INEXACT_RESULT},
        {SIGFPE, FPE_FLTINV, false, OS_FAULT_FLT_INVALID_OPERATION},
        {SIGFPE, FPE_FLTSUB, false, OS_FAULT_SIGNAL_BASE + SIGFPE},
        {SIGFPE, SI_USER, false, OS_FAULT_SIGNAL_BASE + SIGFPE},
        {SIGSEGV, SEGV_MAPERR, false, OS_FAULT_ACCESS_VIOLATION},
        {SIGSEGV, SEGV_ACCERR, false, OS_FAULT_ACCESS_VIOLATION},
        {SIGSEGV, SEGV_MAPERR, true, OS_FAULT_STACK_OVERFLOW},
        {SIGBUS, BUS_ADRALN, false, OS_FAULT_DATATYPE_MISALIGNMENT},
        {SIGBUS, BUS_ADRERR, false, OS_FAULT_IN_PAGE_ERROR},
        {SIGBUS, BUS_OBJERR, false, OS_FAULT_IN_PAGE_ERROR},
        {SIGILL, ILL_PRVOPC, false, OS_FAULT_PRIV_INSTRUCTION},
        {SIGILL, ILL_PRVREG, false, OS_FAULT_PRIV_INSTRUCTION},
        {SIGILL, ILL_ILLOPC, false, OS_FAULT_ILLEGAL_INSTRUCTION},
        {SIGTRAP, TRAP_BRKPT, false, OS_FAULT_BREAKPOINT},
        {SIGTRAP, SI_KERNEL, false, OS_FAULT_BREAKPOINT},
    };
    for (const code_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signal_number << "/" << c.signal_code);
        EXPECT_EQ(os_fault_code(c.signal_number, c.signal_code, c.is_stack_guard), c.code);
    }
}

TEST(os_fault, own_codes_have_texts_and_the_system_codes_none)
{
    char text[64];
    EXPECT_TRUE(os_fault_code_text(OS_FAULT_SIGNAL_BASE + SIGFPE, text, sizeof text));
    EXPECT_STREQ(text, "erroneous arithmetic operation");
    // Six bytes hold five characters and the terminator, so the text is cut to "trace" and still
    // ends inside the buffer.
    EXPECT_TRUE(os_fault_code_text(OS_FAULT_SIGNAL_BASE + SIGTRAP, text, 6));
    EXPECT_STREQ(text, "trace");
    // A failed lookup must empty the buffer; otherwise the "trace" of the call before would still
    // stand there.
    EXPECT_FALSE(os_fault_code_text(OS_FAULT_INT_DIVIDE_BY_ZERO, text, sizeof text));
    EXPECT_STREQ(text, "");
    // Lying above OS_FAULT_SIGNAL_BASE is not enough for a text: SIGINT gets none.
    EXPECT_FALSE(os_fault_code_text(OS_FAULT_SIGNAL_BASE + SIGINT, text, sizeof text));
}

TEST(os_fault, memory_reads_mark_unreadable_pages_and_go_on_past_them)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The three pages are mapped as one block so that unmapping the middle one leaves a hole with
    // a readable page directly on each side.
    char* block =
        static_cast<char*>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    std::memset(block, 0x11, page);
    std::memset(block + 2 * page, 0x33, page);
    ASSERT_EQ(munmap(block + page, page), 0);

    // 16 bytes before the hole, the hole, 16 bytes after it.
    const size_t size = page + 32;
    // The fill 0xEE occurs nowhere in the expected result, so a byte the reader failed to write
    // shows up. The hole must come back as zeros, not as untouched bytes.
    std::vector<uint8_t> bytes(size, 0xEE);
    std::unique_ptr<bool[]> readable(new bool[size]);
    // With pages of 4096 bytes, indices 0 to 15 hold 0x11, 16 to 4111 are the hole, and 4112 to
    // 4127 hold 0x33.
    os_fault_read_memory(reinterpret_cast<uintptr_t>(block + page - 16), bytes.data(), readable.get(), size);
    for (size_t i = 0; i < size; ++i) {
        SCOPED_TRACE(i);
        const bool is_hole = i >= 16 && i < 16 + page;
        ASSERT_EQ(readable[i], !is_hole);
        ASSERT_EQ(bytes[i], is_hole ? 0x00 : i < 16 ? 0x11 : 0x33);
    }
    // The outer pages go one by one, since something else may have been mapped into the hole by
    // now and one call over all three would take it away.
    munmap(block, page);
    munmap(block + 2 * page, page);

    // Around address 0 the range wraps from the top of the address space; nothing is read.
    uint8_t low[32];
    bool low_readable[32];
    // The unsigned subtraction gives the last 16 bytes of the address space, so the other 16 of
    // the 32 fall on addresses 0 to 15.
    os_fault_read_memory(0 - uintptr_t(16), low, low_readable, sizeof low);
    for (bool r : low_readable) EXPECT_FALSE(r);
}

TEST(os_fault, ctime_form_matches_the_c_library)
{
    // The times cover the epoch, the last second of a day, a leap day, a year's end and a day
    // before the epoch; the offsets include a negative one and one with a half hour. Time 0 with
    // -5 hours must give 19:00 on 31 December 1969.
    const int64_t times[] = {0, 86399, 951782400 /* 2000-02-29 */, 1700000000, 4102444799 /* 2099-12-31 */, -86400};
    const long offsets[] = {0, 3600, -5 * 3600, 5 * 3600 + 1800};
    for (int64_t t : times) {
        for (long offset : offsets) {
            SCOPED_TRACE(testing::Message() << t << " " << offset);
            // Adding the offset and breaking the sum down as UTC gives the local time without
            // touching the process's own time zone.
            const time_t shifted = static_cast<time_t>(t + offset);
            struct tm broken;
            ASSERT_TRUE(gmtime_r(&shifted, &broken));
            char expected[64];
            ASSERT_TRUE(asctime_r(&broken, expected));
            char text[OS_FAULT_CTIME_SIZE];
            os_fault_format_ctime(t, offset, text);
            EXPECT_STREQ(text, expected);
        }
    }
}

// The fault a child's filter saw, written to the pipe.
struct seen_t {
    // Plain data, because its bytes go through the pipe as they are; parent and child are the same
    // program and agree on the layout.
    uint32_t code;
    uintptr_t address;
    int signal_number;
    unsigned frames;
    // 0 when the walk found no frame.
    uintptr_t first_frame_pc;
};

// The filter receives nothing but the fault, so the write end reaches it through this global,
// which is set in the child only.
int report_pipe = -1;

void report_filter(const os_fault_t* fault)
{
    // The report is built on the stack and sent with write, which may be called while a signal is
    // handled; stdio or the heap could be locked by the very code that faulted.
    os_stack_frame_t frames[8];
    seen_t seen{fault->code, fault->address, fault->signal_number, 0, 0};
    seen.frames = os_stack_walk_fault(fault, frames, 8);
    seen.first_frame_pc = seen.frames ? frames[0].pc : 0;
    // The record is far smaller than the pipe's buffer, so it goes out whole and the write doesn't
    // wait for the parent.
    const ssize_t written = write(report_pipe, &seen, sizeof seen);
    (void)written;
}

// The earlier action of the children: it ends the child with 40 + the signal number.
void earlier_handler(int signal_number)
{
    // _exit skips the exit handlers and the stdio buffers the child inherited from the test
    // program. SIGFPE, number 8, gives 48.
    _exit(40 + signal_number);
}

// Read at run time, so the compiler can't work out the division or the recursion below in advance.
volatile int divisor_zero = 0;
volatile int keep_recursing = 1;

// Kept out of line so that the fault lies within this function's own address range, which the
// division test compares.
__attribute__((noinline)) int divide(int dividend, int divisor)
{
    int quotient;
    // Division by zero is undefined in C++ and could be dropped or changed by the compiler; the
    // idivl written here is executed for certain and raises SIGFPE on x86.
    asm volatile("cltd\n\tidivl %2" : "=a"(quotient) : "0"(dividend), "r"(divisor) : "rdx", "cc");
    return quotient;
}

__attribute__((noinline)) int recurse(int depth)
{
    // Each level takes at least 256 bytes, so a stack of 8 MiB ends after at most 32768 levels.
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    // The addition after the call keeps it from being a tail call, which could become a loop that
    // never fills the stack.
    return keep_recursing ? recurse(depth + 1) + frame[0] : frame[0];
}

// Runs fault in a child that installed earlier_handler and then the filter; gives what the
// filter saw and the child's wait status.
bool run_fault_child(void (*fault)(), bool has_earlier_handler, seen_t* seen, int* status)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        report_pipe = pipe_ends[1];
        if (has_earlier_handler) {
            // The earlier actions are set before os_fault_install, because the filter passes the
            // fault on to what was installed ahead of it; set later, they would replace the
            // filter.
            for (int s : {SIGFPE, SIGTRAP}) signal(s, earlier_handler);
        } else {
            for (int s : {SIGSEGV, SIGFPE}) signal(s, SIG_DFL);
        }
        os_modules_refresh();
        os_stack_prepare();
        // An exit here writes no report, so the parent's read comes up short and run_fault_child
        // returns false.
        if (!os_fault_install(report_filter)) _exit(2);
        fault();
        // Reached only when the fault let the child go on; 3 differs from each 40 + signal number
        // the tests expect.
        _exit(3);
    }
    // The parent gives up its own write end first, or its read would wait forever for a child that
    // died without a report: the end of file comes only when the last write end is closed.
    close(pipe_ends[1]);
    const bool is_read = read(pipe_ends[0], seen, sizeof *seen) == static_cast<ssize_t>(sizeof *seen);
    close(pipe_ends[0]);
    // waitpid stands first in the condition so that the child is collected even when the read
    // failed.
    return waitpid(child, status, 0) == child && is_read;
}

TEST(os_fault, a_division_reaches_the_filter_then_the_earlier_action)
{
    seen_t seen{};
    int status = 0;
    ASSERT_TRUE(run_fault_child([] { divide(1, divisor_zero); }, true, &seen, &status));
    EXPECT_EQ(seen.code, OS_FAULT_INT_DIVIDE_BY_ZERO);
    EXPECT_EQ(seen.signal_number, SIGFPE);
    // The walk starts at the faulting instruction, inside divide.
    EXPECT_GE(seen.frames, 3u);
    EXPECT_EQ(seen.first_frame_pc, seen.address);
    EXPECT_GE(seen.address, reinterpret_cast<uintptr_t>(&divide));
    // divide is a handful of instructions, so 64 bytes from its start are ample room.
    EXPECT_LT(seen.address, reinterpret_cast<uintptr_t>(&divide) + 64);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 40 + SIGFPE);
}

// After int3 the program counter already stands behind the instruction, so a plain return would
// not repeat the trap as it repeats a failing division. The child ends with 40 + 5 = 45 only if
// the signal comes a second time, to earlier_handler.
TEST(os_fault, a_trap_is_raised_again_for_the_earlier_action)
{
    seen_t seen{};
    int status = 0;
    ASSERT_TRUE(run_fault_child([] { asm volatile("int3"); }, true, &seen, &status));
    EXPECT_EQ(seen.code, OS_FAULT_BREAKPOINT);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 40 + SIGTRAP);
}

TEST(os_fault, an_abort_reaches_the_filter_and_still_ends_the_child_by_its_signal)
{
    seen_t seen{};
    int status = 0;
    ASSERT_TRUE(run_fault_child([] { std::abort(); }, false, &seen, &status));
    EXPECT_EQ(seen.signal_number, SIGABRT);
    EXPECT_EQ(seen.code, OS_FAULT_SIGNAL_BASE + SIGABRT);
    EXPECT_GE(seen.frames, 3u);
    // The child must die by the signal itself, not through an exit code, so that whoever waits for
    // it still sees an abort.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    char text[64];
    EXPECT_TRUE(os_fault_code_text(OS_FAULT_SIGNAL_BASE + SIGABRT, text, sizeof text));
    EXPECT_STREQ(text, "process abort signal");
}

TEST(os_fault, a_stack_overflow_is_reported_on_the_alternate_stack)
{
    seen_t seen{};
    int status = 0;
    // With the stack used up, a handler can run only on a stack of its own. The filter's array has
    // 8 frames, so the count of 8 below means that the walk filled it.
    ASSERT_TRUE(run_fault_child([] { recurse(0); }, false, &seen, &status));
    EXPECT_EQ(seen.code, OS_FAULT_STACK_OVERFLOW);
    EXPECT_GE(seen.frames, 8u);
    EXPECT_EQ(seen.first_frame_pc, seen.address);
    // With the default action back the fault ends the child (a sanitizer ends it itself).
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 3)) << status;
}

TEST(os_modules, addresses_are_placed_in_their_module_and_segment)
{
    os_modules_refresh();
    char program[PATH_MAX];
    // readlink doesn't terminate the string, so one byte is kept back for the terminator set
    // below.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    ASSERT_GT(length, 0);
    program[length] = '\0';

    os_module_place_t place;
    ASSERT_TRUE(os_modules_place(reinterpret_cast<uintptr_t>(&divide), &place));
    EXPECT_STREQ(place.path, program);
    // Segments count from 1; 0 stands for no place found, as the end of this test shows.
    EXPECT_GE(place.segment, 1u);
    EXPECT_LT(place.offset, reinterpret_cast<uintptr_t>(&divide));

    // A function of the platform library, found by its dynamic symbol.
    const uintptr_t inside = reinterpret_cast<uintptr_t>(&os_fault_install) + 5;
    ASSERT_TRUE(os_modules_place(inside, &place));
    EXPECT_NE(std::strstr(place.path, "libplat_os.so"), nullptr) << place.path;
    const char* name = nullptr;
    uintptr_t displacement = 0;
    ASSERT_TRUE(os_modules_symbol(inside, &name, &displacement));
    // The dynamic symbol table holds mangled names, so a change to the function's parameters or
    // namespace has to be carried into this string.
    EXPECT_STREQ(name, "_ZN5zelvo16os_fault_installEPFvPKNS_10os_fault_tEE");
    EXPECT_EQ(displacement, 5u);

    // Address 16 belongs to no module. The outputs must be emptied too, as they still hold the
    // results of the calls above.
    EXPECT_FALSE(os_modules_place(16, &place));
    EXPECT_STREQ(place.path, "");
    EXPECT_EQ(place.segment, 0u);
    EXPECT_FALSE(os_modules_symbol(16, &name, &displacement));
    EXPECT_STREQ(name, "");
}

}  // namespace
}  // namespace zelvo
