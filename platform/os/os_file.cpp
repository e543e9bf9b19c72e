/*
 * Wraps C stdio streams in a heap-allocated handle: os_file_open makes it, the calls in between
 * forward to stdio on its stream, and os_file_close ends both.
 */
#include "platform/os/os_file.h"

#include <cstdio>
#include <new>

namespace zelvo {

struct os_file {
    FILE* stream;
};

os_file* os_file_open(const char* native_path, os_file_mode_t mode)
{
    if (!native_path) return nullptr;
    // Indexed by os_file_mode_t, so the order must follow the enum: OS_FILE_UPDATE (2) picks
    // "r+b", which fails on a missing file instead of creating it.
    static const char* const modes[] = {"rb", "w+b", "r+b", "ab"};
    if (mode < OS_FILE_READ || mode > OS_FILE_APPEND) return nullptr;
    FILE* stream = std::fopen(native_path, modes[mode]);
    if (!stream) return nullptr;
    os_file* file = new (std::nothrow) os_file{stream};
    if (!file) std::fclose(stream);
    return file;
}

bool os_file_close(os_file* file)
{
    if (!file) return true;
    // fclose writes out what is still buffered, so a full disk may show only here. The handle is
    // freed even then and must not be used again.
    const bool closed = std::fclose(file->stream) == 0;
    delete file;
    return closed;
}

size_t os_file_read(os_file* file, void* buffer, size_t size)
{
    if (!file || !buffer) return 0;
    return std::fread(buffer, 1, size, file->stream);
}

size_t os_file_write(os_file* file, const void* buffer, size_t size)
{
    if (!file || !buffer) return 0;
    return std::fwrite(buffer, 1, size, file->stream);
}

bool os_file_seek(os_file* file, int64_t offset, os_seek_t origin)
{
    if (!file) return false;
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < OS_SEEK_SET || origin > OS_SEEK_END) return false;
    return fseeko(file->stream, static_cast<off_t>(offset), whence[origin]) == 0;
}

int64_t os_file_tell(os_file* file)
{
    if (!file) return -1;
    return static_cast<int64_t>(ftello(file->stream));
}

bool os_file_flush(os_file* file)
{
    return file && std::fflush(file->stream) == 0;
}

}  // namespace zelvo
