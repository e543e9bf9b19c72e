/*
 * Serves tree paths from a native directory by translating each path and passing the operation to
 * the native device. Every path operation goes through native_path first, and those that change
 * the directory test read_only before it. Opened files pass through adopt, which brings their
 * later close back here.
 */
#include "zxcore/files/disk_device.h"

#include "zxcore/collections/list.h"
#include "zxcore/files/fs_direntry.h"
#include "zxcore/files/ufs_path.h"

namespace zelvo {

// With "/data" as mount point, "/data" and "/data/a.txt" pass the boundary test, the next
// character being the end or a slash, while "/database" is refused. Callers give up on false
// without using out.
bool disk_device_t::native_path(string_dyn_t* out, const string& path) const
{
    if (!ufs_path_is_contained(path) || !ufs_path_under(path, mount_point)) return false;
    // The rest must begin a new component under the root: "x" would name "<root>x".
    const char next = path.c_str()[mount_point.length()];
    if (next != '\0' && next != '/') return false;
    return get_path(out, path);
}

file_t* disk_device_t::adopt(file_t* file)
{
    // Replacing the device makes file_t call this object to close or locate the file; null from a
    // failed open passes through.
    if (file) file->device = this;
    return file;
}

file_t* disk_device_t::open(const string& path)
{
    string_dyn_t native_file;
    if (!native_path(&native_file, path)) return nullptr;
    return adopt(native->open(native_file));
}

file_t* disk_device_t::create(const string& path)
{
    string_dyn_t native_file;
    if (read_only || !native_path(&native_file, path)) return nullptr;
    return adopt(native->create(native_file));
}

file_t* disk_device_t::append(const string& path)
{
    string_dyn_t native_file;
    if (read_only || !native_path(&native_file, path)) return nullptr;
    return adopt(native->append(native_file));
}

void disk_device_t::close(file_t* file)
{
    native->close(file);
}

bool disk_device_t::remove(const string& path)
{
    string_dyn_t native_file;
    if (read_only || !native_path(&native_file, path)) return false;
    return native->remove(native_file);
}

bool disk_device_t::mkdir(const string& path)
{
    string_dyn_t native_dir;
    if (read_only || !native_path(&native_dir, path)) return false;
    return native->mkdir(native_dir);
}

bool disk_device_t::rmdir(const string& path)
{
    string_dyn_t native_dir;
    if (read_only || !native_path(&native_dir, path)) return false;
    return native->rmdir(native_dir);
}

bool disk_device_t::stat(const string& path, fs_stat_t* out)
{
    string_dyn_t native_file;
    if (!native_path(&native_file, path)) return false;
    return native->stat(native_file, out);
}

list_t<fs_direntry_t>* disk_device_t::read_dir(const string& path, bool full_paths)
{
    string_dyn_t native_dir;
    if (!native_path(&native_dir, path)) return nullptr;
    // Bare names are requested even for full paths, because the prefix must be the tree path:
    // "/data/sub" and "a.txt" give "/data/sub/a.txt".
    list_t<fs_direntry_t>* list = native->read_dir(native_dir, false);
    if (!list || !full_paths) return list;
    string_dyn_t full;
    for (fs_direntry_t& entry : *list) {
        full.printf("%s/%s", path.c_str(), entry.name.c_str());
        entry.name.assign(full);
    }
    return list;
}

}  // namespace zelvo
