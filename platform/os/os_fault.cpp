/*
 * Catches fatal signals, describes each as an os_fault_t for a filter, and then hands the signal
 * on to whatever action was there before. os_fault_install prepares in advance what a signal
 * handler can not do reliably: the time zone offset, the bounds of the stack guard and a separate
 * stack to run on. The remaining functions, which name a code, read doubtful memory, write a file
 * and format the time, do without heap and stdio, so a filter can use them while the process is
 * failing.
 */
#include "platform/os/os_fault.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace zelvo {

namespace {

constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
constexpr unsigned FAULT_SIGNAL_COUNT = sizeof FAULT_SIGNALS / sizeof FAULT_SIGNALS[0];

// Room for the filter, the unwinder it may run and the earlier handler the fault goes on to
// (a sanitizer's report runs on this stack too).
constexpr size_t ALTERNATE_STACK_SIZE = 256 * 1024;

// The span below the main thread's lowest stack address in which the kernel refuses to
// grow the stack: a fault there is the stack running out.
constexpr uintptr_t STACK_GUARD_SPAN = 1024 * 1024;

// Indexed like FAULT_SIGNALS; signal_slot finds the index for a signal.
struct sigaction earlier_actions[FAULT_SIGNAL_COUNT];
os_fault_filter_fn fault_filter = nullptr;
bool is_installed = false;
void* alternate_stack = nullptr;
uintptr_t stack_guard_low = 0;  // the guard area of the main thread's stack, [low, high)
uintptr_t stack_guard_high = 0;
long zone_offset_seconds = 0;
std::atomic<bool> is_filtering{false};  // one report at a time

int signal_slot(int signal_number)
{
    for (unsigned i = 0; i < FAULT_SIGNAL_COUNT; ++i)
        if (FAULT_SIGNALS[i] == signal_number) return static_cast<int>(i);
    return -1;
}

// Reads the bounds of the calling thread, so os_fault_install has to run on the main thread for
// them to be the main stack's. If the query fails both bounds stay 0, the range is empty and no
// fault counts as a stack overflow.
void record_stack_guard()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0 && low) {
        const uintptr_t bottom = reinterpret_cast<uintptr_t>(low);
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        // With the stack's bottom at 0x10000000 and 4096-byte pages the range is 0x0ff00000 up to
        // 0x10001000: the span below the stack plus its lowest page.
        stack_guard_low = bottom > STACK_GUARD_SPAN ? bottom - STACK_GUARD_SPAN : 0;
        stack_guard_high = bottom + page;
    }
    pthread_attr_destroy(&attributes);
}

void record_zone_offset()
{
    // localtime_r may take locks and read files, so it is called here and not in the handler. A
    // change of offset while the process runs is not followed.
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) zone_offset_seconds = local.tm_gmtoff;
}

bool is_in_stack_guard(uintptr_t address)
{
    return address >= stack_guard_low && address < stack_guard_high;
}

// The register indices are those of x86-64 Linux. The initializer is positional, so its order must
// match the fields of os_fault_registers_t; its last four values are placeholders for the segment
// registers.
void read_registers(const ucontext_t* context, os_fault_registers_t* out)
{
    const greg_t* g = context->uc_mcontext.gregs;
    auto r = [g](int index) { return static_cast<uint64_t>(g[index]); };
    *out = os_fault_registers_t{r(REG_RAX), r(REG_RBX), r(REG_RCX), r(REG_RDX), r(REG_RSI), r(REG_RDI),
                                r(REG_R8),  r(REG_R9),  r(REG_R10), r(REG_R11), r(REG_R12), r(REG_R13),
                                r(REG_R14), r(REG_R15), r(REG_RBP), r(REG_RSP), r(REG_RIP), r(REG_EFL),
                                0,          0,          0,          0};
    // cs, gs, fs and (when the kernel says it saved it) ss, 16 bits each from the lowest.
    const uint64_t segments = r(REG_CSGSFS);
    // For example 0x002b000000000033 gives cs 0x33, gs 0, fs 0 and, when the flag is set, ss 0x2b.
    out->cs = static_cast<uint16_t>(segments);
    out->gs = static_cast<uint16_t>(segments >> 16);
    out->fs = static_cast<uint16_t>(segments >> 32);
    constexpr unsigned long CONTEXT_HOLDS_SS = 0x2;
    if (context->uc_flags & CONTEXT_HOLDS_SS) out->ss = static_cast<uint16_t>(segments >> 48);
}

void handle_fault(int signal_number, siginfo_t* info, void* context)
{
    // The interrupted code may be about to read errno, so the calls made here must not leave a
    // trace in it.
    const int saved_errno = errno;
    const int slot = signal_slot(signal_number);
    os_fault_t fault{};
    fault.signal_number = signal_number;
    fault.signal_code = info->si_code;
    // si_addr is an address only for faults the kernel raised. In a signal sent by a process the
    // same storage holds the sender's data.
    fault.data_address = reinterpret_cast<uintptr_t>(info->si_addr);
    read_registers(static_cast<const ucontext_t*>(context), &fault.registers);
    fault.address = fault.registers.rip;
    fault.signal_context = context;
    fault.code =
        os_fault_code(signal_number, info->si_code, signal_number == SIGSEGV && is_in_stack_guard(fault.data_address));

    // A second thread that faults during a report skips the filter and goes straight to the
    // earlier action. Without a filter the flag is not touched.
    if (fault_filter && !is_filtering.exchange(true)) {
        fault_filter(&fault);
        is_filtering = false;
    }

    // Hand the fault on: a faulting instruction runs again when the handler returns; a trap
    // has moved past its instruction and a sent signal (abort's among them) does not come
    // back, so both are raised again (pending until the handler returns).
    if (slot >= 0) sigaction(signal_number, &earlier_actions[slot], nullptr);
    // Codes of 0 and below mark signals sent by a process: abort arrives with SI_TKILL, -6, and is
    // raised again. A bad access has a positive code such as SEGV_MAPERR, 1, and simply repeats.
    if (signal_number == SIGTRAP || info->si_code <= 0) raise(signal_number);
    errno = saved_errno;
}

bool install_alternate_stack()
{
    // The mapping is kept when a later step of the installation fails, so another attempt reuses
    // it.
    if (!alternate_stack) {
        void* block = mmap(nullptr, ALTERNATE_STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return false;
        alternate_stack = block;
    }
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = ALTERNATE_STACK_SIZE;
    // An alternate stack belongs to the calling thread alone.
    return sigaltstack(&stack, nullptr) == 0;
}

bool install_actions()
{
    struct sigaction action {};
    action.sa_sigaction = handle_fault;
    // SA_ONSTACK is what lets a stack overflow be reported: the exhausted stack has no room left
    // for the handler's own frame.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Blocks the whole set while the handler runs, which is what keeps a signal raised there
    // pending until it returns.
    for (int signal_number : FAULT_SIGNALS) sigaddset(&action.sa_mask, signal_number);
    for (unsigned i = 0; i < FAULT_SIGNAL_COUNT; ++i) {
        // On a failure the loop below restores the actions already replaced: if entry 3 fails,
        // entries 2, 1 and 0 are put back, so a failed installation leaves no handler behind.
        if (sigaction(FAULT_SIGNALS[i], &action, &earlier_actions[i]) == 0) continue;
        while (i-- > 0) sigaction(FAULT_SIGNALS[i], &earlier_actions[i], nullptr);
        return false;
    }
    return true;
}

// The bytes of [address, address + size) that lie on one page: readable all or none.
void read_page_piece(uintptr_t address, uint8_t* out, bool* readable, size_t size)
{
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    // The kernel does the copy and reports an unreadable address as an error, where a plain read
    // would raise another fault. Anything short of the full size counts as unreadable.
    const bool is_read = process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
    for (size_t i = 0; i < size; ++i) {
        readable[i] = is_read;
        if (!is_read) out[i] = 0;
    }
}

// Writes value as count decimal digits, zero-padded, at out.
void put_digits(char* out, unsigned count, long value)
{
    // Fills from the right: 7 with count 2 gives "07". Higher digits that do not fit are dropped,
    // no terminator is written, and value must not be negative.
    for (unsigned i = count; i-- > 0; value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

}  // namespace

bool os_fault_install(os_fault_filter_fn filter)
{
    // Set even when the handlers are already in place, so a later call swaps the filter, and set
    // before they go in, so the first fault finds it. Null stops the reports but not the handing
    // on.
    fault_filter = filter;
    if (is_installed) return true;
    record_zone_offset();
    record_stack_guard();
    if (!install_alternate_stack() || !install_actions()) return false;
    is_installed = true;
    return true;
}

uint32_t os_fault_code(int signal_number, int signal_code, bool is_stack_guard)
{
    switch (signal_number) {
    case SIGSEGV:
        return is_stack_guard ? OS_FAULT_STACK_OVERFLOW : OS_FAULT_ACCESS_VIOLATION;
    case SIGBUS:
        return signal_code == BUS_ADRALN ? OS_FAULT_DATATYPE_MISALIGNMENT : OS_FAULT_IN_PAGE_ERROR;
    case SIGILL:
        return signal_code == ILL_PRVOPC || signal_code == ILL_PRVREG ? OS_FAULT_PRIV_INSTRUCTION
                                                                      : OS_FAULT_ILLEGAL_INSTRUCTION;
    case SIGTRAP:
        return OS_FAULT_BREAKPOINT;
    case SIGFPE:
        // A SIGFPE with a code not listed here leaves both switches and gets the generic value, as
        // SIGABRT does: the base plus the signal number.
        switch (signal_code) {
        case FPE_INTDIV:
            return OS_FAULT_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return OS_FAULT_INT_OVERFLOW;
        case FPE_FLTDIV:
            return OS_FAULT_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return OS_FAULT_FLT_OVERFLOW;
        case FPE_FLTUND:
            return OS_FAULT_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return OS_FAULT_FLT_INEXACT_RESULT;
        case FPE_FLTINV:
            return OS_FAULT_FLT_INVALID_OPERATION;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return OS_FAULT_SIGNAL_BASE + static_cast<uint32_t>(signal_number);
}

bool os_fault_code_text(uint32_t code, char* out, size_t size)
{
    struct signal_text_t {
        int signal_number;
        const char* text;
    };
    static const signal_text_t texts[] = {
        {SIGSEGV, "invalid memory reference"}, {SIGBUS, "access to an undefined portion of a memory object"},
        {SIGILL, "illegal instruction"},       {SIGFPE, "erroneous arithmetic operation"},
        {SIGTRAP, "trace or breakpoint trap"},   {SIGABRT, "process abort signal"},
    };
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (code < OS_FAULT_SIGNAL_BASE) return false;
    for (const signal_text_t& entry : texts) {
        if (code != OS_FAULT_SIGNAL_BASE + static_cast<uint32_t>(entry.signal_number)) continue;
        size_t i = 0;
        // Leaves room for the terminator: with size 8, "illegal instruction" becomes "illegal".
        for (; entry.text[i] && i + 1 < size; ++i) out[i] = entry.text[i];
        out[i] = '\0';
        return true;
    }
    return false;
}

void os_fault_read_memory(uintptr_t address, uint8_t* out, bool* readable, size_t size)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    size_t done = 0;
    while (done < size) {
        const uintptr_t at = address + done;  // wraps at the top of the address space
        // Split at page ends so that an unreadable page spoils only its own bytes. With 4096-byte
        // pages, 20 bytes from 4090 are read as 6 and then 14. The mask relies on the page size
        // being a power of two.
        const size_t to_page_end = static_cast<size_t>(page - (at & (page - 1)));
        const size_t piece = size - done < to_page_end ? size - done : to_page_end;
        read_page_piece(at, out + done, readable + done, piece);
        done += piece;
    }
}

int os_fault_file_open(const char* native_path)
{
    if (!native_path || !native_path[0]) return -1;
    // O_DSYNC makes each write wait until its data has reached the storage, since the process may
    // end right after it. O_APPEND keeps the text of earlier runs.
    return open(native_path, O_WRONLY | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC, 0644);
}

long os_fault_file_write(int descriptor, const void* data, size_t size)
{
    // May write less than size, or return -1; the caller has to look at the result.
    return static_cast<long>(write(descriptor, data, size));
}

void os_fault_file_close(int descriptor)
{
    if (descriptor >= 0) close(descriptor);
}

void os_fault_ctime(char out[OS_FAULT_CTIME_SIZE])
{
    os_fault_format_ctime(static_cast<int64_t>(time(nullptr)), zone_offset_seconds, out);
}

// Writes 26 bytes, newline and terminator included. 0 seconds with offset 0 gives "Thu Jan  1
// 00:00:00 1970".
void os_fault_format_ctime(int64_t seconds, long zone_offset, char out[OS_FAULT_CTIME_SIZE])
{
    static const char day_names[] = "SunMonTueWedThuFriSat";
    static const char month_names[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const int64_t local = seconds + zone_offset;
    int64_t days = local / 86400;
    int64_t second_of_day = local % 86400;
    // Division rounds towards zero, so times before 1970 need a step back: -1 becomes day -1,
    // second 86399, which is 23:59:59 on 31 December 1969.
    if (second_of_day < 0) {
        second_of_day += 86400;
        --days;
    }
    // The remainder is at least -6, so adding 11 keeps the index positive: day 0 gives 4, "Thu",
    // and day -1 gives 3, "Wed".
    const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // Civil date from the day count (days since 1970-01-01), in 400-year eras from 0000-03-01.
    const int64_t shifted = days + 719468;
    // Subtracting 146096 first makes the division round down for negative values, so day_of_era
    // stays within 0 to 146096.
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int64_t day_of_era = shifted - era * 146097;
    // Day 0 traced: shifted is 719468, era 4 and day_of_era 135080, so year_of_era is 369 and
    // day_of_year 306. That gives month_index 10, day 1, month 0 and the year 369 + 1600 + 1 =
    // 1970.
    const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_index = (5 * day_of_year + 2) / 153;  // 0 = March
    const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    const int month = static_cast<int>(month_index < 10 ? month_index + 2 : month_index - 10);  // 0 = January
    // Years are counted from March here, so January and February belong to the next calendar year.
    int64_t year = year_of_era + era * 400 + (month < 2 ? 1 : 0);
    if (year < 0) year = 0;
    if (year > 9999) year = 9999;  // the form holds four digits

    char* p = out;
    for (int i = 0; i < 3; ++i) *p++ = day_names[weekday * 3 + i];
    *p++ = ' ';
    for (int i = 0; i < 3; ++i) *p++ = month_names[month * 3 + i];
    *p++ = ' ';
    *p++ = day < 10 ? ' ' : static_cast<char>('0' + day / 10);
    *p++ = static_cast<char>('0' + day % 10);
    *p++ = ' ';
    put_digits(p, 2, second_of_day / 3600);
    p[2] = ':';
    put_digits(p + 3, 2, second_of_day / 60 % 60);
    p[5] = ':';
    put_digits(p + 6, 2, second_of_day % 60);
    p += 8;
    *p++ = ' ';
    put_digits(p, 4, static_cast<long>(year));
    p += 4;
    *p++ = '\n';
    *p = '\0';
}

}  // namespace zelvo
