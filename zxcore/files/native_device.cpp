#include "zxcore/files/native_device.h"

#include <new>

#include "platform/os/os_fs.h"
#include "zxcore/files/fs_listing.h"
#include "zxcore/files/v_stdio.h"

namespace zelvo {

namespace {

void to_fs_stat(const os_fs_status_t& st, fs_stat_t* out)
{
    if (!out) return;
    // 32-bit fields: times and sizes beyond their range are held at the limit.
    if (st.time > INT32_MAX)
        out->time = INT32_MAX;
    else if (st.time < INT32_MIN)
        out->time = INT32_MIN;
    else
        out->time = static_cast<int32_t>(st.time);
    out->size = st.size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.size);
    out->kind = st.kind == OS_FS_DIRECTORY ? FS_KIND_DIRECTORY : FS_KIND_FILE;
}

// A stream offset as a position field, held at the limit of its 32 bits.
uint32_t to_position(long at)
{
    return at > long(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(at);
}

// The system opens regular files only, as streams closed on exec, so that child processes
// (the converter) do not inherit the open files of the system.
native_file_t* open_stream(native_device_t* device, const string& path, os_fs_open_t how)
{
    FILE* stream = os_fs_open_file(path.c_str(), how);
    if (!stream) return nullptr;
    native_file_t* file = new native_file_t(device, path, stream);
    if (!file) {
        std::fclose(stream);
        return nullptr;
    }
    return file;
}

}  // namespace

native_device_t& native_device()
{
    // Never destroyed: files that outlive the library's static objects (a log file closed
    // last) still close through it.
    alignas(native_device_t) static unsigned char storage[sizeof(native_device_t)];
    static native_device_t* device = ::new (static_cast<void*>(storage)) native_device_t;
    return *device;
}

file_t* native_device_t::open(const string& path)
{
    return open_stream(this, path, OS_FS_OPEN_READ);
}

file_t* native_device_t::create(const string& path)
{
    if (!mkfiledir(path)) return nullptr;
    return open_stream(this, path, OS_FS_OPEN_CREATE);
}

file_t* native_device_t::append(const string& path)
{
    if (!mkfiledir(path)) return nullptr;
    native_file_t* file = open_stream(this, path, OS_FS_OPEN_APPEND);
    if (!file) return nullptr;
    // Writes go to the end; the position field follows them from there.
    file->appending = true;
    if (std::fseek(file->stream, 0, SEEK_END) == 0) {
        const long at = std::ftell(file->stream);
        if (at > 0) file->position = to_position(at);
    }
    return file;
}

void native_device_t::close(file_t* file)
{
    native_file_t* native = static_cast<native_file_t*>(file);
    if (native && native->stream) {
        // Closing writes what is still buffered: its failure is the file's too.
        if (std::fclose(native->stream) != 0) native->set_write_error(FS_ERROR_SHORT);
        native->stream = nullptr;
    }
}

bool native_device_t::remove(const string& path)
{
    return v_remove(path.c_str());
}

bool native_device_t::mkdir(const string& path)
{
    if (path.is_empty()) return true;
    const char* text = path.c_str();
    string_dyn_t prefix;
    for (size_t i = 1; text[i]; ++i) {
        if (text[i] != '/') continue;
        if (!prefix.copy(path, 0, 0, i)) return false;
        v_mkdir(prefix.c_str());
    }
    v_mkdir(text);
    // Success is the directory being there, whether made now or before.
    os_fs_status_t st;
    return os_fs_status(text, &st) && st.kind == OS_FS_DIRECTORY;
}

bool native_device_t::rmdir(const string& path)
{
    return v_rmdir(path.c_str());
}

bool native_device_t::stat(const string& path, fs_stat_t* out)
{
    os_fs_status_t st;
    if (!os_fs_status(path.c_str(), &st)) return false;
    if (st.kind == OS_FS_OTHER) return false;
    to_fs_stat(st, out);
    return true;
}

const string& native_device_t::get_name() const
{
    return string::EMPTY;
}

list_t<fs_direntry_t>* native_device_t::read_dir(const string& path, bool full_paths)
{
    list_t<fs_direntry_t>* list = fs_listing_new();
    if (!list) return nullptr;
    os_dir* dir = os_dir_open(path.is_empty() ? "." : path.c_str());
    if (!dir) return list;
    string_dyn_t full;
    while (const char* name = os_dir_next(dir)) {
        const string entry(name);
        if (entry == "." || entry == ".." || entry == ".svn") continue;
        if (path.is_empty())
            full.assign(entry);
        else
            full.printf("%s/%s", path.c_str(), name);
        fs_stat_t st;
        stat(full, &st);
        fs_listing_add(list, full_paths ? string(full) : entry, st.kind);
    }
    os_dir_close(dir);
    return list;
}

// --- native_file_t ---------------------------------------------------------------------

native_file_t::~native_file_t()
{
    // Closed here, while the object is still a native file, rather than from the base.
    if (device) device->close(this);
    device = nullptr;
}

void native_file_t::restore_stream()
{
    // A short transfer moved the stream but not the position field: bring it back so that
    // both agree again.
    std::clearerr(stream);
    std::fseek(stream, static_cast<long>(position), SEEK_SET);
}

bool native_file_t::read(void* buffer, uint32_t n)
{
    if (n == 0) {
        error = FS_ERROR_NONE;
        return true;
    }
    // The stream needs a flush or a seek between a write and a read.
    if (written) flush();
    reading = true;
    if (v_fread(buffer, 1, n, stream) != n) {
        restore_stream();
        error = FS_ERROR_SHORT;
        return false;
    }
    position += n;
    error = FS_ERROR_NONE;
    return true;
}

bool native_file_t::write(const void* buffer, uint32_t n)
{
    if (n == 0) {
        error = FS_ERROR_NONE;
        return true;
    }
    // The stream needs a seek between a read and a write.
    if (reading) std::fseek(stream, 0, SEEK_CUR);
    reading = false;
    written = true;
    if (v_fwrite(buffer, 1, n, stream) != n) {
        restore_stream();
        error = FS_ERROR_SHORT;
        set_write_error(FS_ERROR_SHORT);
        return false;
    }
    position += n;
    if (appending) {
        // The write landed at the end, wherever the position had been moved to.
        const long at = std::ftell(stream);
        if (at >= 0) position = to_position(at);
    }
    error = FS_ERROR_NONE;
    return true;
}

void native_file_t::flush()
{
    if (stream && std::fflush(stream) != 0) set_write_error(FS_ERROR_SHORT);
    written = false;
    error = write_error;
}

file_request_t* native_file_t::read_request(void* buffer, uint32_t n)
{
    file_request_t* request = new file_request_t(this, position, buffer, n);
    if (!request) return nullptr;
    request->result = read(buffer, n) ? n : 0;
    request->pending = 0;
    return request;
}

file_request_t* native_file_t::write_request(const void* buffer, uint32_t n)
{
    file_request_t* request = new file_request_t(this, position, const_cast<void*>(buffer), n);
    if (!request) return nullptr;
    request->result = write(buffer, n) ? n : 0;
    request->pending = 0;
    return request;
}

bool native_file_t::seek(int32_t offset, fs_seek_t origin)
{
    if (origin == FS_SEEK_SET && offset >= 0 && static_cast<uint32_t>(offset) == position) {
        error = FS_ERROR_NONE;
        return true;
    }
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin > FS_SEEK_END || !stream) {
        error = FS_ERROR_SEEK;
        return false;
    }
    // Relative seeks are made absolute from the position field, so stream and field agree.
    long target = 0;
    int mode = whence[origin];
    if (origin == FS_SEEK_CUR) {
        target = static_cast<long>(position) + offset;
        mode = SEEK_SET;
    } else {
        target = offset;
    }
    if (target < 0 && mode == SEEK_SET) {
        error = FS_ERROR_SEEK;
        return false;
    }
    // A seek writes what is buffered; a failure there belongs to the writes.
    if (written) flush();
    if (std::fseek(stream, target, mode) != 0) {
        restore_stream();
        error = FS_ERROR_SEEK;
        return false;
    }
    reading = false;
    written = false;
    const long at = std::ftell(stream);
    if (at < 0 || at > long(UINT32_MAX)) {
        error = FS_ERROR_SEEK;
        return false;
    }
    position = static_cast<uint32_t>(at);
    error = FS_ERROR_NONE;
    return true;
}

bool native_file_t::stat(fs_stat_t* out)
{
    if (written) flush();
    os_fs_status_t st;
    if (!stream || !os_fs_stream_status(stream, &st)) {
        error = FS_ERROR_STAT;
        return false;
    }
    error = FS_ERROR_NONE;
    to_fs_stat(st, out);
    if (out) out->kind = FS_KIND_FILE;
    return true;
}

}  // namespace zelvo
