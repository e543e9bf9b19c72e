// The running program and the system it runs on.
//
// What the host asks of the operating system at start-up: the native path of its own
// executable (to make its folder the current directory, so that it finds its plug-ins and
// data beside itself) and the kind and version of the system, for the log and the system
// description. The current directory itself is os_fs_get_cwd / os_fs_set_cwd (os_fs.h).
#pragma once

#include <cstddef>

namespace zelvo {

// Writes the native path of the running executable (symbolic links resolved) into buffer
// (size characters, terminator included). False when it cannot be asked or does not fit,
// with buffer emptied when size is not 0.
bool os_program_path(char* buffer, size_t size);

// The running system's name, version numbers and release text.
struct os_version_t {
    char system_name[65] = "";   // "Linux" on this platform
    int major = 0;               // first number of the release
    int minor = 0;               // second number of the release
    char release[65] = "";       // the release text as the system gives it ("6.1.0-18-amd64")
};

// Asks the system for its name and release. False, with out cleared, when the system
// gives no answer; a release without numbers leaves major and minor at 0.
bool os_version(os_version_t* out);

}  // namespace zelvo
