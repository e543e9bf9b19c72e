// Directory devices of the unified tree.
//
// `disk_device_t` serves tree paths from a native directory: the native path of a tree
// path is the native root followed by the path without the mount point. Its files are
// native files whose device is the directory device, so that their location reads back as
// a tree path. `disk_listing_device_t` serves the same directory for status and listing
// only: it opens nothing and changes nothing.
#pragma once

#include "zxcore/files/native_device.h"
#include "zxcore/files/ufs_device.h"

namespace zelvo {

// A native directory mounted into the tree. Created by ufs_mount, deleted by ufs_unmount.
class disk_device_t : public ufs_device_t {
public:
    disk_device_t(fs_type_t kind, const string& native_root, const string& mount_point,
                  bool read_only, int32_t priority)
        : ufs_device_t(kind, native_root, mount_point, read_only, priority) {}

    file_t* open(const string& path) override;
    // Null when read-only.
    file_t* create(const string& path) override;
    file_t* append(const string& path) override;
    void close(file_t* file) override;
    // False when read-only.
    bool remove(const string& path) override;
    bool mkdir(const string& path) override;
    bool rmdir(const string& path) override;
    bool stat(const string& path, fs_stat_t* out) override;
    // The native listing with bare names; with full_paths each name becomes "%s/%s" of the
    // tree path and the bare name.
    list_t<fs_direntry_t>* read_dir(const string& path, bool full_paths) override;

protected:
    // The native path of a tree path; false (nothing to do) when it does not fit or the
    // path could leave the native root.
    bool native_path(string_dyn_t* out, const string& path) const;
    // Makes a native file ours so that closing and locating come here.
    file_t* adopt(file_t* file);

    native_device_t* native = &native_device();
};

// A native directory mounted for status and listing only. Created by ufs_mount, deleted
// by ufs_unmount.
class disk_listing_device_t : public disk_device_t {
public:
    using disk_device_t::disk_device_t;

    file_t* open(const string&) override { return nullptr; }
    file_t* create(const string&) override { return nullptr; }
    file_t* append(const string&) override { return nullptr; }
    void close(file_t*) override {}
    bool remove(const string&) override { return false; }
    bool mkdir(const string&) override { return false; }
    bool rmdir(const string&) override { return false; }
};

}  // namespace zelvo
