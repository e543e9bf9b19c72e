#include "zxcore/files/v_stdio.h"

#include "platform/os/os_fs.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

constexpr size_t COPY_BLOCK = 4096;

// Copies the rest of the source; false when a read or a write failed.
bool copy_stream(FILE* destination, FILE* source)
{
    char block[COPY_BLOCK];
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof(block), source);
        if (n == 0) return !std::ferror(source);
        if (std::fwrite(block, 1, n, destination) != n) return false;
    }
}

// Whether a regular file stands at the path: only such a destination is cut back or
// removed after a failed copy (never a device such as "/dev/full").
bool is_regular_file(const char* path)
{
    os_fs_status_t st;
    return os_fs_status(path, &st) && st.kind == OS_FS_FILE;
}

// Copies the source file into the destination opened with mode ("wb" or "ab"). Every
// write and the closing of the destination are checked; after a failure the destination
// is as before for an append (cut back to its old length) and removed for a copy.
bool copy_file(const char* destination_path, const char* source_path, const char* mode)
{
    FILE* source = v_fopen(source_path, "rb");
    if (!source) return false;
    FILE* destination = v_fopen(destination_path, mode);
    if (!destination) {
        std::fclose(source);
        return false;
    }
    const bool appending = mode[0] == 'a';
    const long old_length = appending ? v_filesize(destination) : 0;
    bool copied = old_length >= 0 && copy_stream(destination, source);
    std::fclose(source);
    copied = std::fflush(destination) == 0 && copied;
    copied = std::fclose(destination) == 0 && copied;
    if (!copied && is_regular_file(destination_path)) {
        if (appending)
            os_fs_truncate(destination_path, static_cast<uint64_t>(old_length < 0 ? 0 : old_length));
        else
            os_fs_remove(destination_path);
    }
    return copied;
}

}  // namespace

FILE* v_fopen(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    return std::fopen(path, mode);
}

int v_fclose(FILE* stream)
{
    return stream ? std::fclose(stream) : EOF;
}

size_t v_fread(void* buffer, size_t item_size, size_t count, FILE* stream)
{
    if (!stream || !buffer) return 0;
    return std::fread(buffer, item_size, count, stream);
}

size_t v_fwrite(const void* buffer, size_t item_size, size_t count, FILE* stream)
{
    if (!stream || !buffer) return 0;
    return std::fwrite(buffer, item_size, count, stream);
}

int v_fputs(const char* text, FILE* stream)
{
    if (!stream || !text) return EOF;
    return std::fputs(text, stream);
}

long v_filesize(FILE* stream)
{
    if (!stream) return -1;
    std::fflush(stream);
    os_fs_status_t st;
    if (!os_fs_stream_status(stream, &st)) return -1;
    return static_cast<long>(st.size);
}

bool v_file_copy(FILE* destination, FILE* source)
{
    if (!destination || !source) return false;
    return copy_stream(destination, source);
}

bool v_file_copy(const char* destination_path, const char* source_path)
{
    return copy_file(destination_path, source_path, "wb");
}

bool v_file_append(const char* destination_path, const char* source_path)
{
    return copy_file(destination_path, source_path, "ab");
}

bool v_remove(const char* path)
{
    return os_fs_remove(path);
}

bool v_mkdir(const char* path)
{
    os_fs_mkdir(path);
    return true;
}

bool v_rmdir(const char* path)
{
    return os_fs_rmdir(path);
}

bool v_filedir(const char* path)
{
    if (!path) return true;
    string_dyn_t prefix;
    for (size_t i = 0; path[i]; ++i) {
        if (path[i] != '/' || i == 0) continue;
        if (!prefix.copy(string(path), 0, 0, i)) return true;  // no memory: nothing more to do
        os_fs_mkdir(prefix.c_str());
    }
    return true;
}

bool v_removedir(const char* path)
{
    if (!path) return true;
    os_fs_remove(path);
    string_dyn_t prefix;
    for (size_t i = string(path).length(); i-- > 0;) {
        if (path[i] != '/' || i == 0) continue;
        if (!prefix.copy(string(path), 0, 0, i)) return true;
        os_fs_rmdir(prefix.c_str());
    }
    return true;
}

void* v_readfile(const char* path, unsigned* size)
{
    FILE* stream = v_fopen(path, "rb");
    if (!stream) return nullptr;
    const long length = v_filesize(stream);
    if (length < 0 || static_cast<unsigned long>(length) > 0xFFFFFFFFul) {
        std::fclose(stream);
        return nullptr;
    }
    const size_t n = static_cast<size_t>(length);
    // One byte at least, so that an empty file still gives a buffer.
    void* buffer = zx_alloc_vector(n ? n : 1);
    if (!buffer) {
        std::fclose(stream);
        return nullptr;
    }
    // A file that shrank since its length was asked reports only what was read.
    const size_t got = std::fread(buffer, 1, n, stream);
    std::fclose(stream);
    if (size) *size = static_cast<unsigned>(got);
    return buffer;
}

void v_freefile(void* buffer)
{
    zx_free_vector(buffer);
}

const char* v_get_token(const char* text, char* output, char delimiter)
{
    return v_get_token(text, output, ~size_t(0), delimiter);
}

const char* v_get_token(const char* text, char* output, size_t size, char delimiter)
{
    if (!text || !*text) return nullptr;
    const char* p = text;
    size_t stored = 0;
    while (*p && *p != delimiter) {
        if (output && stored + 1 < size) output[stored++] = *p;
        ++p;
    }
    if (output && size > 0) output[stored] = '\0';
    if (*p == ' ' || *p == '\t') ++p;
    return p;
}

}  // namespace zelvo
