// Native file-system operations.
//
// The status of a native path or an open stream, directory creation and removal, file
// removal and renaming, directory listing and the current directory. This is the only
// place where the system reaches the platform's file-system calls; the core library's
// native device and stdio helpers sit on top of it. Paths are passed as they are; no
// function here interprets or checks them. Failures are reported by the result only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zelvo {

// The kind of a native path.
enum os_fs_kind_t : int32_t {
    OS_FS_FILE = 0,       // a regular file
    OS_FS_DIRECTORY = 1,  // a directory
    OS_FS_OTHER = 2,      // anything else (device, socket, pipe...)
};

// The status of a native path or open stream.
struct os_fs_status_t {
    int64_t time = 0;   // last modification, seconds since 1970-01-01 UTC
    uint64_t size = 0;  // bytes
    os_fs_kind_t kind = OS_FS_FILE;
};

// The status of the path (symbolic links followed); false when it does not exist or
// cannot be asked. out may be null.
bool os_fs_status(const char* native_path, os_fs_status_t* out);

// The status of the file under an open C stream; false on failure. Data buffered in the
// stream is not counted: flush first. out may be null.
bool os_fs_stream_status(FILE* stream, os_fs_status_t* out);

// How os_fs_open_file opens a regular file.
enum os_fs_open_t : int32_t {
    OS_FS_OPEN_READ = 0,    // reading only; the file must exist
    OS_FS_OPEN_CREATE = 1,  // reading and writing, created or emptied
    OS_FS_OPEN_APPEND = 2,  // reading, and writing at the end; created when missing
};

// Opens a regular file as a binary C stream that is closed on exec. The path is opened
// without blocking and its kind checked on the open descriptor before it becomes a
// stream, so a directory, device or named pipe at the path is refused at once, without
// waiting for a writer (and a file swapped in after a check cannot slip through). Null
// when the path is missing, not a regular file or refused by the system.
FILE* os_fs_open_file(const char* native_path, os_fs_open_t how);

// Creates one directory (mode 0777 before the umask); true when it was created.
bool os_fs_mkdir(const char* native_path);

// Removes one empty directory; true when it was removed.
bool os_fs_rmdir(const char* native_path);

// Deletes one file (not a directory); true when it was deleted.
bool os_fs_remove(const char* native_path);

// Cuts a file to its first size bytes; true on success.
bool os_fs_truncate(const char* native_path, uint64_t size);

// Renames or moves a file or directory, replacing a file at the target; true on success.
bool os_fs_rename(const char* from_path, const char* to_path);

// An open directory listing. Created by os_dir_open, destroyed by os_dir_close.
typedef struct os_dir os_dir;

// Opens the directory for listing; null when it cannot be listed.
os_dir* os_dir_open(const char* native_path);

// The name of the next entry in the order the system gives ("." and ".." included), or
// null after the last one. The text lives until the next call or os_dir_close.
const char* os_dir_next(os_dir* dir);

// Closes the listing; null is ignored.
void os_dir_close(os_dir* dir);

// Whether name matches a shell wildcard pattern ("*", "?", "[...]"), case-sensitive; a
// "*" also matches names beginning with a dot.
bool os_fs_match(const char* pattern, const char* name);

// Writes the current directory into buffer (size characters, terminator included); false
// when it does not fit or cannot be asked, with buffer emptied when size is not 0.
bool os_fs_get_cwd(char* buffer, size_t size);

// Changes the current directory; true on success.
bool os_fs_set_cwd(const char* native_path);

}  // namespace zelvo
