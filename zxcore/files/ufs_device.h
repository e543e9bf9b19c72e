// Devices mounted into the unified tree.
//
// A mounted device serves the tree paths that begin with its mount point from its native
// root (a directory or an archive file). The tree offers every operation to the matching
// devices from the highest priority down (ufs_root.h). A read-only device refuses create,
// append, remove, mkdir and rmdir.
#pragma once

#include <cstdint>

#include "zxcore/files/fs_device.h"

namespace zelvo {

// The kind of device that ufs_mount creates.
enum fs_device_type_t : int32_t {
    FS_DEVICE_DIRECTORY = 0,   // a native directory (disk_device_t)
    FS_DEVICE_LISTING = 1,     // a native directory for status and listing only
    FS_DEVICE_CONVERTING = 2,  // the converting device (registered by its own area)
    FS_DEVICE_ZIP = 3,         // a ZIP archive (zipfs_device_t)
};

// A range of priorities, both ends included.
struct priority_range_t {
    int32_t min = -10000;
    int32_t max = 100000;
};

// The common base of mounted devices. Created by ufs_mount, owned by the tree until
// ufs_unmount deletes it.
class ufs_device_t : public fs_device_t {
public:
    ufs_device_t(fs_type_t kind, const string& native_root, const string& mount_point,
                 bool read_only, int32_t priority)
        : fs_device_t(kind), native_root(native_root), mount_point(mount_point),
          read_only(read_only), priority(priority) {}

    // The native directory under which the device's files lie (empty for archives).
    virtual const string& get_native_root() const { return native_root; }
    // out = the native root followed by path without its first mount-point-length
    // characters; false when the result did not fit or path is shorter than the mount
    // point.
    virtual bool get_path(mstring_t* out, const string& path) const;
    // The native root.
    const string& get_name() const override { return native_root; }

    // Whether the tree path lies under the mount point: it begins with the mount point,
    // followed by the end of the path or a "/" (the empty mount point serves every path).
    bool serves(const string& path) const;

    string_dyn_t native_root;
    string_dyn_t mount_point;  // "" serves every path
    bool read_only;
    int32_t priority;

protected:
    // The tree path of a file that the device opened: the mount point followed by the
    // file's path without its first native-root-length characters.
    bool get_location(mstring_t* out, const file_t* file) const override;
};

}  // namespace zelvo
