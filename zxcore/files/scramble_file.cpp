/*
 * Wraps an open file so that plain reads and writes pass through an exclusive or. Operations go on
 * to the wrapped file, and follow() then copies its position and errors back, so that both objects
 * show the same state. With no wrapped file, calls fall to the base class.
 */
#include "zxcore/files/scramble_file.h"

#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// Works in place and is its own inverse: 0x41 is stored as 0xE4, and 0xE4 combined again gives
// 0x41.
void scramble(unsigned char* bytes, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) bytes[i] ^= CFILE_SCRAMBLE_BYTE;
}

}  // namespace

cfile_t::cfile_t(file_t* inner)
    : file_t(inner ? inner->device : nullptr, inner ? static_cast<const string&>(inner->path) : string::EMPTY),
      inner(inner)
{
    if (inner) follow();
}

cfile_t::~cfile_t()
{
    // The wrapped file closes itself through the device.
    device = nullptr;
    delete inner;
}

void cfile_t::follow()
{
    position = inner->position;
    error = inner->error;
    // Copied only when set, so that an error noted by this wrapper alone, such as a copy it had no
    // memory for, is not wiped by a wrapped file that saw no failure.
    if (inner->write_error != FS_ERROR_NONE) set_write_error(inner->write_error);
}

bool cfile_t::read(void* buffer, uint32_t n)
{
    if (!inner) return file_t::read(buffer, n);
    const bool done = inner->read(buffer, n);
    // After a failed read the buffer keeps whatever the wrapped file left in it, not unscrambled.
    if (done) scramble(static_cast<unsigned char*>(buffer), n);
    follow();
    return done;
}

bool cfile_t::write(const void* buffer, uint32_t n)
{
    if (!inner) return file_t::write(buffer, n);
    if (n == 0) {
        const bool done = inner->write(buffer, 0);
        follow();
        return done;
    }
    unsigned char* copy = static_cast<unsigned char*>(zx_alloc_vector(n));
    // Nothing has reached the wrapped file yet, so the position stays and only the errors change.
    if (!copy) {
        error = FS_ERROR_SHORT;
        set_write_error(FS_ERROR_SHORT);
        return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    for (uint32_t i = 0; i < n; ++i) copy[i] = bytes[i];
    scramble(copy, n);
    const bool done = inner->write(copy, n);
    zx_free_vector(copy);
    follow();
    return done;
}

void cfile_t::flush()
{
    if (!inner) return file_t::flush();
    inner->flush();
    follow();
    // follow() took the wrapped file's error, which does not cover writes lost in this wrapper.
    error = write_error;
}

bool cfile_t::close()
{
    if (!inner) return file_t::close();
    inner->close();
    follow();
    // The wrapped file is closed: nothing of this wrapper is left to close.
    device = nullptr;
    return write_error == FS_ERROR_NONE;
}

file_request_t* cfile_t::read_request(void* buffer, uint32_t n)
{
    if (!inner) return file_t::read_request(buffer, n);
    file_request_t* request = inner->read_request(buffer, n);
    follow();
    return request;
}

file_request_t* cfile_t::write_request(const void* buffer, uint32_t n)
{
    if (!inner) return file_t::write_request(buffer, n);
    file_request_t* request = inner->write_request(buffer, n);
    follow();
    return request;
}

bool cfile_t::seek(int32_t offset, fs_seek_t origin)
{
    if (!inner) return file_t::seek(offset, origin);
    const bool done = inner->seek(offset, origin);
    follow();
    return done;
}

bool cfile_t::stat(fs_stat_t* out)
{
    if (!inner) return file_t::stat(out);
    const bool done = inner->stat(out);
    follow();
    return done;
}

}  // namespace zelvo
