/*
 * Carries out file-system requests through POSIX calls and reduces their outcome to a flag or a
 * null pointer. Most functions refuse null arguments and forward the rest; the two status
 * functions share one conversion of the system's record. os_fs_open_file does more, building its
 * stream from a descriptor it has first examined. A listing runs from os_dir_open through
 * os_dir_next until null, then os_dir_close.
 */
#include "platform/os/os_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

namespace zelvo {

namespace {

// A null out is accepted here, so both callers can serve as plain existence or validity tests.
void fill_status(const struct stat& st, os_fs_status_t* out)
{
    if (!out) return;
    out->time = static_cast<int64_t>(st.st_mtime);
    // st_size is signed; a negative value would turn into a huge unsigned count, so it becomes 0.
    out->size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (S_ISDIR(st.st_mode))
        out->kind = OS_FS_DIRECTORY;
    else if (S_ISREG(st.st_mode))
        out->kind = OS_FS_FILE;
    else
        out->kind = OS_FS_OTHER;
}

}  // namespace

struct os_dir {
    DIR* handle;
};

bool os_fs_status(const char* native_path, os_fs_status_t* out)
{
    if (!native_path) return false;
    struct stat st;
    if (::stat(native_path, &st) != 0) return false;
    fill_status(st, out);
    return true;
}

bool os_fs_stream_status(FILE* stream, os_fs_status_t* out)
{
    if (!stream) return false;
    const int fd = ::fileno(stream);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    fill_status(st, out);
    return true;
}

FILE* os_fs_open_file(const char* native_path, os_fs_open_t how)
{
    if (!native_path) return nullptr;
    int flags = 0;
    const char* mode = nullptr;
    switch (how) {
    case OS_FS_OPEN_READ:
        flags = O_RDONLY;
        mode = "rb";
        break;
    case OS_FS_OPEN_CREATE:
        flags = O_RDWR | O_CREAT | O_TRUNC;
        mode = "wb+";
        break;
    case OS_FS_OPEN_APPEND:
        flags = O_RDWR | O_CREAT | O_APPEND;
        mode = "ab+";
        break;
    default:
        return nullptr;
    }
    // O_NOCTTY keeps a terminal at the path from becoming the controlling one before the kind
    // check refuses it. The umask still narrows mode 0666.
    const int fd = ::open(native_path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    // F_SETFL replaces the whole set of status flags, so the present ones are read first and only
    // O_NONBLOCK is cleared; O_APPEND survives that way.
    const int status = ::fcntl(fd, F_GETFL);
    // Regular files only; once that is known, the stream blocks as streams do.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    // From here a successful stream owns the descriptor and fclose closes it. fdopen does not
    // truncate for "wb+"; O_TRUNC has already emptied the file.
    FILE* stream = ::fdopen(fd, mode);
    if (!stream) ::close(fd);
    return stream;
}

bool os_fs_mkdir(const char* native_path)
{
    return native_path && ::mkdir(native_path, 0777) == 0;
}

bool os_fs_rmdir(const char* native_path)
{
    return native_path && ::rmdir(native_path) == 0;
}

bool os_fs_remove(const char* native_path)
{
    return native_path && ::unlink(native_path) == 0;
}

bool os_fs_truncate(const char* native_path, uint64_t size)
{
    // A size above INT64_MAX would turn negative as off_t, so it is refused beforehand.
    return native_path && size <= uint64_t(INT64_MAX) && ::truncate(native_path, static_cast<off_t>(size)) == 0;
}

bool os_fs_rename(const char* from_path, const char* to_path)
{
    return from_path && to_path && std::rename(from_path, to_path) == 0;
}

os_dir* os_dir_open(const char* native_path)
{
    if (!native_path) return nullptr;
    DIR* handle = ::opendir(native_path);
    if (!handle) return nullptr;
    os_dir* dir = new (std::nothrow) os_dir{handle};
    if (!dir) ::closedir(handle);
    return dir;
}

const char* os_dir_next(os_dir* dir)
{
    if (!dir) return nullptr;
    const struct dirent* entry = ::readdir(dir->handle);
    return entry ? entry->d_name : nullptr;
}

void os_dir_close(os_dir* dir)
{
    if (!dir) return;
    ::closedir(dir->handle);
    delete dir;
}

bool os_fs_match(const char* pattern, const char* name)
{
    if (!pattern || !name) return false;
    // With no flags set, "*" and "?" match a slash too, and a backslash in the pattern quotes the
    // next character.
    return ::fnmatch(pattern, name, 0) == 0;
}

bool os_fs_get_cwd(char* buffer, size_t size)
{
    if (!buffer || size == 0) return false;
    if (::getcwd(buffer, size)) return true;
    // getcwd leaves the buffer's contents undefined on failure.
    buffer[0] = '\0';
    return false;
}

bool os_fs_set_cwd(const char* native_path)
{
    return native_path && ::chdir(native_path) == 0;
}

}  // namespace zelvo
