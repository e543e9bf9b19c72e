/*
 * Writes a text report when the process faults. crash_report_install prepares the report's name
 * and the lookups, then installs crash_filter, which opens the file, has crash_report_write fill
 * it and closes it. The parts are formatted into static buffers and written piece by piece, so
 * what has gone out does not depend on later parts finishing. The buffers are shared, so two
 * reports must not be written at once.
 */
#include "host/crash_report.h"

#include <climits>
#include <cstdarg>
#include <cstring>

#include "host/crash_format.h"
#include "platform/os/os_modules.h"
#include "platform/os/os_stack.h"
#include "platform/os/os_system.h"

namespace zelvo {

namespace {

constexpr unsigned CODE_BYTES_BEFORE = 64;  // bytes shown before the faulting instruction
constexpr unsigned CODE_BYTES = 128;
constexpr unsigned CODE_BYTES_PER_LINE = 16;
constexpr unsigned MAX_FRAMES = 64;
constexpr size_t EXCEPTION_TEXT_SIZE = 512;

// Process-wide, as the filter may not allocate: one report is written at a time.
char report_name[PATH_MAX];
// put and write_code_bytes both build their text here, so an argument of put must not point into
// it.
char piece[CRASH_REPORT_PIECE_SIZE];
char exception_text[EXCEPTION_TEXT_SIZE];
os_stack_frame_t frames[MAX_FRAMES];

struct exception_name_t {
    uint32_t code;
    const char* name;
};

const exception_name_t exception_names[] = {
    {0x80000001u, "GUARD_PAGE"},
    {0x80000002u, "DATATYPE_MISALIGNMENT"},
    {0x80000003u, "BREAKPOINT"},
    {0x80000004u, "SINGLE_STEP"},
    {0xC0000005u, "ACCESS_VIOLATION"},
    {0xC0000006u, "IN_PAGE_ERROR"},
    {0xC0000008u, "INVALID_HANDLE"},
    {0xC000001Du, "ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, "INVALID_DISPOSITION"},
    {0xC000008Cu, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "FLT_INEXACT_RESULT"},
    {0xC0000090u, "FLT_INVALID_OPERATION"},
    {0xC0000091u, "FLT_OVERFLOW"},
    {0xC0000092u, "FLT_STACK_CHECK"},
    {0xC0000093u, "FLT_UNDERFLOW"},
    {0xC0000094u, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "INT_OVERFLOW"},
    {0xC0000096u, "PRIV_INSTRUCTION"},
    {0xC00000FDu, "STACK_OVERFLOW"},
};

// Formats one piece into the piece buffer and writes it at once; a failed write is
// skipped.
void put(int descriptor, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put(int descriptor, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Text longer than the piece is cut, its closing newline included, so long output is split
    // over several calls.
    const size_t length = crash_vformat(piece, sizeof piece, format, args);
    va_end(args);
    os_fault_file_write(descriptor, piece, length);
}

// The name of the table, else the platform's own text for the code.
const char* exception_text_of(uint32_t code)
{
    if (const char* name = crash_exception_name(code)) return name;
    // The text lies in a shared buffer and holds until the next code that is not in the table.
    os_fault_code_text(code, exception_text, sizeof exception_text);
    return exception_text;
}

void write_heading(int descriptor, const os_fault_t* fault)
{
    char time_text[OS_FAULT_CTIME_SIZE];
    os_fault_ctime(time_text);
    put(descriptor, "//=====================================================\n");
    // The format has no newline of its own; the line ends with whatever the time text ends with.
    put(descriptor, "Crash log created on : %s", time_text);
    put(descriptor, "Exception code: %08X %s\n", fault->code, exception_text_of(fault->code));
    os_module_place_t place;
    os_modules_place(fault->address, &place);
    put(descriptor, "Fault address:  %016lX %02X:%08lX %s\n", static_cast<unsigned long>(fault->address), place.segment,
        static_cast<unsigned long>(place.offset), place.path);
}

void write_registers(int descriptor, const os_fault_registers_t& r)
{
    put(descriptor, "\nRegisters:\n");
    // Six lines of 21 characters, 126 in all, go out as one piece.
    put(descriptor, "RAX:%016lX\nRBX:%016lX\nRCX:%016lX\nRDX:%016lX\nRSI:%016lX\nRDI:%016lX\n", r.rax, r.rbx, r.rcx,
        r.rdx, r.rsi, r.rdi);
    put(descriptor, "R8:%016lX\nR9:%016lX\nR10:%016lX\nR11:%016lX\nR12:%016lX\nR13:%016lX\nR14:%016lX\nR15:%016lX\n",
        r.r8, r.r9, r.r10, r.r11, r.r12, r.r13, r.r14, r.r15);
    put(descriptor, "CS:RIP: %04X:%016lX\n", r.cs, r.rip);
    put(descriptor, "SS:RSP: %04X:%016lX RBP:%016lX\n", r.ss, r.rsp, r.rbp);
    put(descriptor, "FS:%04X  GS:%04X\n", r.fs, r.gs);
    put(descriptor, "Flags: %016lX\n", r.flags);
}

// Eight lines of 16 bytes from 64 before the instruction; a byte that cannot be read
// shows as "??".
void write_code_bytes(int descriptor, uintptr_t instruction)
{
    uint8_t bytes[CODE_BYTES];
    bool readable[CODE_BYTES];
    os_fault_read_memory(instruction - CODE_BYTES_BEFORE, bytes, readable, CODE_BYTES);
    for (unsigned line = 0; line < CODE_BYTES / CODE_BYTES_PER_LINE; ++line) {
        char* p = piece;
        const char* label = line == 0 ? "EIP preamble:" : line == 4 ? "EIP bytecode:" : "             ";
        // p moves on by the length written, without the terminator, so each byte overwrites the
        // last terminator. A byte needs 4 characters of room: a blank, two digits and the
        // terminator. The newline takes the place of the final one, as the write goes by length.
        p += crash_format(p, sizeof piece, "%s", label);
        for (unsigned i = line * CODE_BYTES_PER_LINE; i < (line + 1) * CODE_BYTES_PER_LINE; ++i)
            p += readable[i] ? crash_format(p, 4, " %02X", bytes[i]) : crash_format(p, 4, " ??");
        *p++ = '\n';
        os_fault_file_write(descriptor, piece, static_cast<size_t>(p - piece));
    }
}

void write_call_stack(int descriptor, const os_fault_t* fault)
{
    put(descriptor, "\nCall stack:\n");
    put(descriptor, "Address   Frame\n");
    // At most MAX_FRAMES frames are kept; a deeper stack is shown only in part.
    const unsigned count = os_stack_walk_fault(fault, frames, MAX_FRAMES);
    for (unsigned i = 0; i < count; ++i) {
        const os_stack_frame_t& frame = frames[i];
        const char* name = nullptr;
        uintptr_t displacement = 0;
        // A known symbol prints as name and hexadecimal distance, for example "run+1A". Otherwise
        // the frame is given by module, segment and offset, as in the heading.
        if (os_modules_symbol(frame.pc, &name, &displacement)) {
            put(descriptor, "%016lX  %016lX  %s+%lX\n", static_cast<unsigned long>(frame.pc),
                static_cast<unsigned long>(frame.frame), name, static_cast<unsigned long>(displacement));
            continue;
        }
        os_module_place_t place;
        os_modules_place(frame.pc, &place);
        put(descriptor, "%016lX  %016lX  %04X:%08lX %s\n", static_cast<unsigned long>(frame.pc),
            static_cast<unsigned long>(frame.frame), place.segment, static_cast<unsigned long>(place.offset),
            place.path);
    }
    put(descriptor, "\n");
}

void crash_filter(const os_fault_t* fault)
{
    const int descriptor = os_fault_file_open(report_name);
    // With no file to write to, the fault goes unreported.
    if (descriptor < 0) return;
    crash_report_write(descriptor, fault);
    os_fault_file_close(descriptor);
}

}  // namespace

// Everything the filter relies on is prepared before it is installed, as a fault may come right
// after. The name worked out here replaces one set earlier, so crash_report_set_name belongs after
// this call. When the program's path is not available, the earlier name stays.
bool crash_report_install()
{
    char program[PATH_MAX];
    if (os_program_path(program, sizeof program)) crash_report_name_for(program, report_name, sizeof report_name);
    os_modules_refresh();
    os_stack_prepare();
    return os_fault_install(crash_filter);
}

void crash_report_set_name(const char* name)
{
    size_t i = 0;
    // A longer name is cut to leave room for the terminator, and null gives an empty name.
    for (; name && name[i] && i + 1 < sizeof report_name; ++i) report_name[i] = name[i];
    report_name[i] = '\0';
}

const char* crash_report_name()
{
    return report_name;
}

bool crash_report_name_for(const char* program_path, char* out, size_t size)
{
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (!program_path || !program_path[0]) return false;
    const size_t length = std::strlen(program_path);
    // The point is looked for in the file name alone, so one in a folder's name is not taken for
    // an extension.
    const char* file_name = std::strrchr(program_path, '/');
    file_name = file_name ? file_name + 1 : program_path;
    const char* point = std::strrchr(file_name, '.');
    // An extension of three or more characters is replaced, a shorter one kept: "game.exe" gives
    // "game.RPT", "run.sh" gives "run.sh.RPT" and "game" gives "game.RPT".
    const bool is_replaced = point && std::strlen(point + 1) > 2;
    // When replacing, the point itself is kept, which is why "RPT" is added without one.
    const size_t kept = is_replaced ? static_cast<size_t>(point + 1 - program_path) : length;
    const char* added = is_replaced ? "RPT" : ".RPT";
    // Checked before anything is copied, so a name that does not fit leaves out empty rather than
    // cut.
    if (kept + std::strlen(added) + 1 > size) return false;
    std::memcpy(out, program_path, kept);
    std::strcpy(out + kept, added);
    return true;
}

const char* crash_exception_name(uint32_t code)
{
    for (const exception_name_t& entry : exception_names)
        if (entry.code == code) return entry.name;
    return nullptr;
}

void crash_report_write(int descriptor, const os_fault_t* fault)
{
    write_heading(descriptor, fault);
    write_registers(descriptor, fault->registers);
    write_code_bytes(descriptor, fault->address);
    write_call_stack(descriptor, fault);
}

}  // namespace zelvo
