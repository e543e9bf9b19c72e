/*
 * Asks the system for the executable's path and for its own name and release, handing both back in
 * storage the caller owns.
 */
#include "platform/os/os_system.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zelvo {

bool os_program_path(char* buffer, size_t size)
{
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    const ssize_t length = readlink("/proc/self/exe", buffer, size);
    // readlink cuts silently and adds no terminator, so a length equal to size may be a cut path
    // and leaves no room for the '\0'.
    if (length <= 0 || static_cast<size_t>(length) >= size) {
        buffer[0] = '\0';
        return false;
    }
    buffer[length] = '\0';
    return true;
}

bool os_version(os_version_t* out)
{
    if (!out) return false;
    *out = os_version_t{};
    struct utsname names;
    if (uname(&names) != 0) return false;
    std::snprintf(out->system_name, sizeof out->system_name, "%s", names.sysname);
    std::snprintf(out->release, sizeof out->release, "%s", names.release);
    // "6.1.0-18-amd64": the numbers before the first and second dot.
    char* rest = nullptr;
    out->major = static_cast<int>(std::strtol(names.release, &rest, 10));
    // For "6.1.0-18-amd64" rest stands at ".1.0-18-amd64", giving minor 1.
    if (rest && *rest == '.') out->minor = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
    return true;
}

}  // namespace zelvo
