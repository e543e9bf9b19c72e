// System information.
//
// sys_init asks the operating system for its kind and version once at start-up, writes
// the system description ("Linux version 6.1 6.1.0-18-amd64", say) and logs it with the
// version of zlib the host was linked with. The kind is one of the small numbers below;
// the Windows kinds are kept for the values other modules compare against. The console
// variable "sys_info" (read-only, not stored, registered by sys_startup) reads the
// description as its default, "<unknown>" until sys_init has found it.
#pragma once

#include "zxshared/console/cvar.h"

namespace zelvo {

enum sys_os_kind_t {
    SYS_OS_UNKNOWN = 0,
    SYS_OS_LINUX = 1,
    SYS_OS_WIN95 = 2,
    SYS_OS_WIN98 = 3,
    SYS_OS_WINME = 4,
    SYS_OS_WINNT = 5,
    SYS_OS_WIN2000 = 6,
    SYS_OS_WINXP = 7,
    SYS_OS_MAC = 11,
    SYS_OS_OS2 = 12,
};

constexpr unsigned SYS_DESCRIPTION_SIZE = 64;  // description characters, terminator included

extern "C" {

// Logs "[sys] init ...", determines the OS kind and version, writes the system
// description and logs it, then logs the zlib version. Without an answer from the system
// logs "[sys] can't get system version" and leaves kind and version at 0.
void sys_init();
// Stores the OS kind, minor and major version into each pointer that is not null.
void sys_version(int* kind, int* minor, int* major);
// The system description written by sys_init ("" before it).
const char* sys_get_system_string();

}  // extern "C"

// The host's variable "sys_info".
cvar_t& sys_info_variable();

// The name printed for an OS kind: "Linux", "Win95" ... and "Unknown" for any other value.
const char* sys_os_kind_name(int kind);

}  // namespace zelvo
