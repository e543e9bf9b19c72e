// The crash report.
//
// When a fault escapes everything (os_fault.h), the host appends a plain-text report to
// its report file: the exception code and name, the faulting address with its module and
// place in it, the registers, the 128 code bytes around the faulting instruction and the
// call stack, symbolised from the modules' dynamic symbols. The fault then goes on to the
// action installed before ours, so the process still ends by the real signal (or a
// sanitizer reports it as well).
//
// The filter is installed during the program's static construction (host/main.cpp), so it
// covers the whole run; test programs that link the host's code install nothing. It first
// names the report after the program itself (crash_report_name_for); host_main then names
// it "zelvox.crash", a name relative to the current directory at the time of a fault.
// The report is only ever appended to, so earlier reports stay. It is written with
// async-signal-safe calls only, a piece at a time from a 1024-byte buffer; a piece that
// cannot be written is skipped and the report goes on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/os_fault.h"

namespace zelvo {

constexpr size_t CRASH_REPORT_PIECE_SIZE = 1024;  // bytes of one formatted piece of the report

// Installs the filter and names the report after the program (crash_report_name_for of
// its path). False when the platform refuses the handler; the program runs on unguarded.
bool crash_report_install();

// Sets the report's file name (cut to the name buffer).
void crash_report_set_name(const char* name);
// The current report file name.
const char* crash_report_name();

// The report name for a program path: the extension (the text after the file name's last
// point) replaced by "RPT" when it is longer than two characters, otherwise ".RPT" added,
// so the name is never the program's own. False, with out emptied, when it does not fit
// size characters (terminator included) or the path is empty.
bool crash_report_name_for(const char* program_path, char* out, size_t size);

// The name of an exception code of the report's table ("INT_DIVIDE_BY_ZERO"), or null.
const char* crash_exception_name(uint32_t code);

// Writes the whole report of the fault to the open descriptor, a piece at a time. Called
// by the filter inside the signal handler; async-signal-safe.
void crash_report_write(int descriptor, const os_fault_t* fault);

}  // namespace zelvo
