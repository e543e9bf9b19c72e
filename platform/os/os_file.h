// Native files.
//
// The thinnest layer over the platform's files: open by native path, read, write, seek,
// flush and close. Paths are passed as they are; no function here interprets them. Every
// function reports failure by its result and leaves errno set by the platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// An open native file. Created by os_file_open, destroyed by os_file_close.
typedef struct os_file os_file;

enum os_file_mode_t {
    OS_FILE_READ = 0,    // existing file, read only
    OS_FILE_CREATE = 1,  // new or truncated file, read and write
    OS_FILE_UPDATE = 2,  // existing file, read and write
    OS_FILE_APPEND = 3,  // new or existing file, writes go to its end
};

enum os_seek_t {
    OS_SEEK_SET = 0,  // from the start
    OS_SEEK_CUR = 1,  // from the current position
    OS_SEEK_END = 2,  // from the end
};

// Opens the file at a native path; null on failure.
os_file* os_file_open(const char* native_path, os_file_mode_t mode);

// Closes the file and frees the handle; null is ignored. False when buffered data could
// not be written.
bool os_file_close(os_file* file);

// Reads up to size bytes; returns the count read (0 at the end or on failure).
size_t os_file_read(os_file* file, void* buffer, size_t size);

// Writes size bytes; returns the count written (less than size on failure).
size_t os_file_write(os_file* file, const void* buffer, size_t size);

// Moves the position; false on failure.
bool os_file_seek(os_file* file, int64_t offset, os_seek_t origin);

// The current position, or -1 on failure.
int64_t os_file_tell(os_file* file);

// Hands buffered data to the operating system; false on failure.
bool os_file_flush(os_file* file);

}  // namespace zelvo
