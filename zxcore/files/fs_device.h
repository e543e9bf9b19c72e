// File system devices.
//
// A device opens files and answers path operations for one kind of storage: native paths,
// a directory mounted into the unified tree, a ZIP archive. Paths are handed to it as the
// caller gave them; a device reports a missing file or directory by null or false and
// logs nothing. A device must outlive the files it opened.
#pragma once

#include "zxcore/files/fs_types.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

class file_t;
struct fs_direntry_t;
template <class T> class list_t;

class fs_device_t : public zx_object_t {
public:
    explicit fs_device_t(fs_type_t kind) : kind(kind) {}

    // A file for reading, or null.
    virtual file_t* open(const string& path) = 0;
    // A file for writing (truncated), or null.
    virtual file_t* create(const string& path) = 0;
    // A file for writing at its end, or null.
    virtual file_t* append(const string& path) = 0;
    // Releases what the device holds for the file; called by the file's destructor, it
    // does not delete the file.
    virtual void close(file_t* file) = 0;
    virtual bool remove(const string& path) = 0;
    virtual bool mkdir(const string& path) = 0;
    virtual bool rmdir(const string& path) = 0;
    // False when the path does not exist; out may be null.
    virtual bool stat(const string& path, fs_stat_t* out) = 0;
    virtual const string& get_name() const = 0;
    // A new listing that the caller deletes, or null.
    virtual list_t<fs_direntry_t>* read_dir(const string& path, bool full_paths) = 0;
    // Creates the directory that will hold the file named by path.
    virtual bool mkfiledir(const string& path);
    virtual ~fs_device_t() = default;

    fs_type_t kind;

protected:
    friend class file_t;
    // The location of an open file as a text; the base copies the file's path.
    virtual bool get_location(mstring_t* out, const file_t* file) const;
};

}  // namespace zelvo
