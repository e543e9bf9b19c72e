// The root of the unified file tree.
//
// Every path of fs_type_t FS_TYPE_TREE goes to the one root. The root has no directories
// of its own: it keeps the mounted devices sorted by priority, highest first (devices of
// equal priority in the order they were mounted), and offers each operation to the devices
// whose priority lies in the range and whose mount point the path lies under, handing them
// the whole path. The first file or true result wins; a device that fails lets the walk go
// on. A path with a ".." component is refused with an error (ufs_path.h).
#pragma once

#include "zxcore/collections/list.h"
#include "zxcore/files/ufs_device.h"

namespace zelvo {

// The tree root; one static object reached through ufs_get_root(). It owns the mount list,
// not the devices (ufs_mount and ufs_unmount create and delete them).
class ufs_root_t : public fs_device_t {
public:
    ufs_root_t();
    // Frees the mount list (the devices still mounted are left alone).
    ~ufs_root_t() override;

    file_t* open(const string& path) override { return open_in_range(path, priority_range_t()); }
    file_t* create(const string& path) override { return create_in_range(path, priority_range_t()); }
    file_t* append(const string& path) override { return append_in_range(path, priority_range_t()); }
    // Closes the file through its own device.
    void close(file_t* file) override;
    bool remove(const string& path) override { return remove_in_range(path, priority_range_t()); }
    bool mkdir(const string& path) override { return mkdir_in_range(path, priority_range_t()); }
    bool rmdir(const string& path) override { return rmdir_in_range(path, priority_range_t()); }
    bool stat(const string& path, fs_stat_t* out) override { return stat_in_range(path, out, priority_range_t()); }
    // The empty string.
    const string& get_name() const override;
    list_t<fs_direntry_t>* read_dir(const string& path, bool full_paths) override
    {
        return read_dir_in_range(path, full_paths, priority_range_t());
    }

    virtual file_t* open_in_range(const string& path, const priority_range_t& range);
    virtual file_t* create_in_range(const string& path, const priority_range_t& range);
    virtual file_t* append_in_range(const string& path, const priority_range_t& range);
    virtual bool remove_in_range(const string& path, const priority_range_t& range);
    virtual bool mkdir_in_range(const string& path, const priority_range_t& range);
    virtual bool rmdir_in_range(const string& path, const priority_range_t& range);
    virtual bool stat_in_range(const string& path, fs_stat_t* out, const priority_range_t& range);
    // The listings of every matching device merged: entries of higher-priority devices
    // come first and hide same-named entries (exact bytes) of lower ones. Never null,
    // unless there is no memory for the list.
    virtual list_t<fs_direntry_t>* read_dir_in_range(const string& path, bool full_paths,
                                                     const priority_range_t& range);
    // The tree has no native path: writes nothing and returns out.
    virtual const string& get_path(mstring_t* out, const string& path);

    // Adds the device in priority order; false when there is no memory for the list.
    bool add_device(ufs_device_t* device);
    // Takes the device out of the list; false when it was not there.
    bool remove_device(ufs_device_t* device);
    // The mounted devices, highest priority first; null before the first mount.
    list_t<ufs_device_t*>* get_devices() { return devices_; }

private:
    template <class Result, class Op>
    Result dispatch(const string& path, const priority_range_t& range, Result none, Op op);

    list_t<ufs_device_t*>* devices_ = nullptr;
};

// The tree root; null only during the library's static destruction.
ufs_root_t* ufs_get_root();

}  // namespace zelvo
