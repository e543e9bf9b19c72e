/*
 * Queries the operating system in sys_init and keeps kind, version and description in file-level
 * state, which the getters hand out without asking again. The kind is found from the system's name
 * and turned back into a printed name through a table. A failed query changes none of that state.
 */
#include "host/sys_info.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "platform/os/os_system.h"
#include "zxcore/log/message.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

namespace {

int os_kind = SYS_OS_UNKNOWN;
int os_minor = 0;
int os_major = 0;
string_fixed_t<SYS_DESCRIPTION_SIZE> description;
cvar_t sys_info = {"sys_info", "<unknown>", cvar_t::TYPE_STRING, nullptr, false, true};

struct kind_name_t {
    int kind;
    const char* name;
};

const kind_name_t kind_names[] = {
    {SYS_OS_LINUX, "Linux"},     {SYS_OS_WIN95, "Win95"}, {SYS_OS_WIN98, "Win98"},
    {SYS_OS_WINME, "WinMe"},     {SYS_OS_WINNT, "WinNT"}, {SYS_OS_WIN2000, "Win2000"},
    {SYS_OS_WINXP, "WinXP"},     {SYS_OS_MAC, "Mac"},     {SYS_OS_OS2, "OS2"},
};

int kind_of_system(const char* system_name)
{
    return std::strcmp(system_name, "Linux") == 0 ? SYS_OS_LINUX : SYS_OS_UNKNOWN;
}

}  // namespace

const char* sys_os_kind_name(int kind)
{
    // The kinds have gaps (WinXP is 7, Mac is 11), so the table is searched by value and not
    // indexed.
    for (const kind_name_t& entry : kind_names) {
        if (entry.kind == kind) return entry.name;
    }
    return "Unknown";
}

void sys_init()
{
    message("[sys] init ...");
    os_version_t version;
    if (os_version(&version)) {
        os_kind = kind_of_system(version.system_name);
        os_major = version.major;
        os_minor = version.minor;
        // The printed name comes from the kind, not from the system's own answer: a system named
        // "FreeBSD" at 13.2 is described as "Unknown version 13.2" followed by its release.
        description.printf("%s version %d.%d %s", sys_os_kind_name(os_kind), os_major, os_minor,
                           version.release);
        message("[sys] running on x86 system / %s", description.c_str());
        std::snprintf(sys_info.default_text, sizeof sys_info.default_text, "%s", description.c_str());
    } else {
        error("[sys] can't get system version");
    }
    message("[sys] using zlib version %s", zlibVersion());
}

void sys_version(int* kind, int* minor, int* major)
{
    if (kind) *kind = os_kind;
    if (minor) *minor = os_minor;
    if (major) *major = os_major;
}

const char* sys_get_system_string() { return description.c_str(); }

cvar_t& sys_info_variable() { return sys_info; }

}  // namespace zelvo
