// The host's command-line options.
//
// Read from the core's command-line store (zxcore/runtime/command_line.h) after the host
// has handed it the command line:
//   "-log" [file]       the log file, "zelvox.log" when no name follows; no file without it
//   "-nocpu"            start the core library without processor-specific code
//   "-env" name=value…  variables applied early; every occurrence counts
//   "-lenv" name=value… the same, applied after the built-in commands exist
//   "-load" name…       plug-in libraries to register
//   "-exec" name        the one plug-in library to register and execute (mode 0)
#pragma once

#include <cstdint>

#include "zxcore/strings/mstring.h"

namespace zelvo {

constexpr unsigned ENV_NAME_LIMIT = 64;    // a name this long or longer is refused
constexpr unsigned ENV_VALUE_SIZE = 64;    // value characters kept, terminator included

// The log file chosen by "-log": its value, "zelvox.log" without one, "" without the option.
void host_log_file_name(mstring_t* out);

// The processor mode for zxcore_init: CPU_MODE_DEFAULT with "-nocpu", else CPU_MODE_DETECT.
uint32_t host_cpu_mode();

// Splits a name=value word at its first "=": name the characters before it, value at most
// ENV_VALUE_SIZE - 1 characters after it (empty when the word ends with "="). False for a
// word without "=" or with a name of ENV_NAME_LIMIT characters or more.
bool host_split_env_word(const char* word, mstring_t* name, mstring_t* value);

// Takes every value word of every occurrence of option ("-env" or "-lenv"), in
// command-line order; a malformed word is reported as "invalid env: %s" and skipped. The
// variable of the name (cut to 31 characters) is created as a dynamic variable when none
// is listed; the value is copied into its own value text directly, without its callback,
// read-only flag or links.
void sys_apply_env(const char* option);

// Registers every library named after the first "-load", then registers and executes the
// one named after the first "-exec" ("can exec only one DLL!" for none or several).
// Whether a library was executed.
bool sys_load_libraries();

}  // namespace zelvo
