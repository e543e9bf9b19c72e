/*
 * Gives open files their default behaviour: unsupported operations that fail with an error code,
 * and helpers built on the virtual calls. Closing, location and kind are answered through the
 * device pointer, which is null once the file is closed. Two error fields work together: error
 * describes the last operation, while write_error keeps the first write failure.
 */
#include "zxcore/files/file.h"

#include "zxcore/files/fs_device.h"

namespace zelvo {

bool file_t::read(void*, uint32_t)
{
    error = FS_ERROR_UNSUPPORTED;
    return false;
}

bool file_t::write(const void*, uint32_t)
{
    error = FS_ERROR_UNSUPPORTED;
    set_write_error(FS_ERROR_UNSUPPORTED);
    return false;
}

void file_t::flush()
{
    error = write_error;
}

file_request_t* file_t::read_request(void*, uint32_t)
{
    error = FS_ERROR_UNSUPPORTED;
    return nullptr;
}

file_request_t* file_t::write_request(const void*, uint32_t)
{
    error = FS_ERROR_UNSUPPORTED;
    return nullptr;
}

bool file_t::seek(int32_t, fs_seek_t)
{
    error = FS_ERROR_UNSUPPORTED;
    return false;
}

bool file_t::stat(fs_stat_t*)
{
    error = FS_ERROR_UNSUPPORTED;
    return false;
}

file_t::~file_t()
{
    if (device) device->close(this);
}

bool file_t::close()
{
    // Flushing comes first, while the device still holds the file. The pointer is then cleared so
    // the destructor does not close again, and write_error is read last so that a failure recorded
    // during the close counts.
    flush();
    if (device) device->close(this);
    device = nullptr;
    return write_error == FS_ERROR_NONE;
}

void file_t::set_write_error(fs_error_t code)
{
    if (write_error == FS_ERROR_NONE) write_error = code;
}

uint32_t file_t::size()
{
    fs_stat_t st;
    // The result is not checked: st starts zeroed, so a stat that fails without filling it gives
    // size 0.
    stat(&st);
    return st.size;
}

int32_t file_t::time()
{
    fs_stat_t st;
    stat(&st);
    return st.time;
}

bool file_t::eof()
{
    fs_stat_t st;
    stat(&st);
    return position == st.size;
}

bool file_t::get_location(mstring_t* out) const
{
    if (!device) return out->assign(path);
    return device->get_location(out, this);
}

const string& file_t::device_name() const
{
    return device ? device->get_name() : string::EMPTY;
}

fs_type_t file_t::get_fs_type() const
{
    return device ? device->kind : FS_TYPE_NATIVE;
}

void file_t::vprintf(const char* format, va_list args)
{
    string_dyn_t text;
    text.vprintf(format, args);
    write(text.c_str(), static_cast<uint32_t>(text.length()));
}

void file_t::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

bool fs_device_t::mkfiledir(const string& path)
{
    const char* text = path.c_str();
    const char* slash = nullptr;
    for (const char* p = text; *p; ++p)
        if (*p == '/') slash = p;
    // No slash, or only a leading one, leaves no directory to create. For "/data/a/b.txt" the last
    // slash is at index 7, so mkdir gets the first 7 characters, "/data/a".
    if (!slash || slash == text) return true;
    string_dyn_t dir;
    dir.copy(path, 0, 0, static_cast<size_t>(slash - text));
    return mkdir(dir);
}

bool fs_device_t::get_location(mstring_t* out, const file_t* file) const
{
    return out->assign(file->path);
}

}  // namespace zelvo
