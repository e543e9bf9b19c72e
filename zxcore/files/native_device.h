// The device of native operating-system paths.
//
// `native_device_t` serves every path of fs_type_t FS_TYPE_NATIVE and is the storage under
// the directory devices of the unified tree. Its files are C runtime streams. Paths go to
// the platform unchanged. Missing files and directories give null or false; nothing is
// logged.
#pragma once

#include <cstdio>

#include "zxcore/files/file.h"
#include "zxcore/files/fs_device.h"

namespace zelvo {

// The device of native paths; one object (native_device()) for the whole run.
class native_device_t : public fs_device_t {
public:
    native_device_t() : fs_device_t(FS_TYPE_NATIVE) {}

    // Opens an existing regular file for reading ("rb"); a directory or another kind of
    // file (a named pipe, a device) gives null. Files of this device are not inherited by
    // child processes.
    file_t* open(const string& path) override;
    // Creates the file's directories, then opens it truncated for reading and writing;
    // null when something other than a regular file stands at the path.
    file_t* create(const string& path) override;
    // Creates the file's directories, then opens it for writing at its end; the position
    // starts at the file's current size, and after every write it is the new end (a seek
    // moves where reads start, writes still go to the end).
    file_t* append(const string& path) override;
    // Closes the file's stream.
    void close(file_t* file) override;
    bool remove(const string& path) override;
    // Creates the directory and every missing parent; true when the directory exists
    // afterwards. The empty path is true at once.
    bool mkdir(const string& path) override;
    bool rmdir(const string& path) override;
    // Regular files kind 0, directories kind 1; other kinds and missing paths false.
    bool stat(const string& path, fs_stat_t* out) override;
    // The empty string.
    const string& get_name() const override;
    // The entries of the directory in the system's order, without ".", ".." and ".svn";
    // with full_paths each name is "%s/%s" of path and the name (the bare name for the
    // empty path). A directory that cannot be listed gives an empty list; null only when
    // there is no memory for the list.
    list_t<fs_direntry_t>* read_dir(const string& path, bool full_paths) override;
};

// The one native device; made at its first use and never destroyed.
native_device_t& native_device();

// A native file over a C runtime stream, created by native_device_t.
class native_file_t : public file_t {
public:
    native_file_t(fs_device_t* device, const string& path, FILE* stream)
        : file_t(device, path), stream(stream) {}
    ~native_file_t() override;

    bool read(void* buffer, uint32_t n) override;
    bool write(const void* buffer, uint32_t n) override;
    // Flushes the stream; a refused flush becomes the file's write error, as does a failed
    // write or a refused close (the device's close).
    void flush() override;
    // The request's result is n when the transfer succeeded, else 0.
    file_request_t* read_request(void* buffer, uint32_t n) override;
    file_request_t* write_request(const void* buffer, uint32_t n) override;
    bool seek(int32_t offset, fs_seek_t origin) override;
    // Writes still buffered are flushed first, so the size counts them.
    bool stat(fs_stat_t* out) override;

    FILE* stream;
    bool written = false;    // bytes were written since the last flush or seek
    bool reading = false;    // the last transfer was a read
    bool appending = false;  // opened by append: every write goes to the end

private:
    void restore_stream();
};

}  // namespace zelvo
