// The open file.
//
// Every data file of the system is read and written through `file_t`, produced by a file
// system device (fs_device.h). A file is created only by its device and deleted by its
// user with delete, which closes it through the device. The base class refuses every
// operation (error FS_ERROR_UNSUPPORTED); a derived file overrides what it supports.
// The position only moves on successful operations.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "zxcore/files/fs_types.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

class fs_device_t;
class file_t;

// A read or write request. The files of this system complete a request before returning
// it, so a request is always done; its owner deletes it.
class file_request_t : public zx_object_t {
public:
    file_request_t(file_t* file, uint32_t start, void* buffer, uint32_t size)
        : file(file), start(start), buffer(buffer), size(size) {}
    virtual uint32_t get_result() const { return result; }
    virtual bool is_done() const { return pending != 1; }
    virtual void wait() {}
    virtual void cancel() {}
    virtual ~file_request_t() = default;

    file_t* file;
    uint32_t start;
    void* buffer;
    uint32_t size;
    uint8_t pending = 1;
    uint32_t result = 0;
};

class file_t : public zx_object_t {
public:
    // Reads n bytes; false (error FS_ERROR_SHORT) when fewer were available.
    virtual bool read(void* buffer, uint32_t n);
    // Writes n bytes; false (error FS_ERROR_SHORT) when fewer were written.
    virtual bool write(const void* buffer, uint32_t n);
    // Hands buffered bytes to the system. Afterwards get_error is the file's write error:
    // FS_ERROR_NONE only while every write and flush so far succeeded.
    virtual void flush();
    virtual file_request_t* read_request(void* buffer, uint32_t n);
    virtual file_request_t* write_request(const void* buffer, uint32_t n);
    // Moves the position; false (error FS_ERROR_SEEK) for an unknown origin or a refused
    // seek.
    virtual bool seek(int32_t offset, fs_seek_t origin);
    // out may be null.
    virtual bool stat(fs_stat_t* out);
    // Closes the file through its device.
    virtual ~file_t();
    // Flushes and closes the file through its device now; deleting it afterwards closes
    // nothing more. True when every write and flush of the file and the close itself
    // succeeded, so that the file holds all that was written to it; false otherwise.
    virtual bool close();

    fs_error_t get_error() const { return error; }
    // The first failure of a write, a flush or the close of this file, kept for the file's
    // life (FS_ERROR_NONE while there was none): a buffered write may fail only later.
    fs_error_t get_write_error() const { return write_error; }
    // Records a failed write, flush or close; the first failure is the one kept.
    void set_write_error(fs_error_t code);
    uint32_t size();
    int32_t time();
    bool eof();
    bool get_location(mstring_t* out) const;
    const string& device_name() const;
    fs_type_t get_fs_type() const;

    // Formats the text and writes its characters; the write's result is dropped.
    void vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    fs_device_t* device = nullptr;
    string_dyn_t path;
    uint32_t position = 0;
    fs_error_t error = FS_ERROR_NONE;
    fs_error_t write_error = FS_ERROR_NONE;

protected:
    file_t(fs_device_t* device, const string& path) : device(device), path(path) {}
    file_t(const file_t&) = delete;
    file_t& operator=(const file_t&) = delete;
};

}  // namespace zelvo
