/*
 * Maps paths between the tree and a device's native root by exchanging one leading prefix for the
 * other.
 */
#include "zxcore/files/ufs_device.h"

#include "zxcore/files/file.h"
#include "zxcore/files/ufs_path.h"

namespace zelvo {

bool ufs_device_t::get_path(mstring_t* out, const string& path) const
{
    const size_t cut = mount_point.length();
    if (path.length() < cut) {
        out->assign(native_root);
        return false;
    }
    if (!out->assign(native_root)) return false;
    // With mount point "/home" and root "/srv", "/home/a" becomes "/srv/a".
    return out->append(path, cut);
}

bool ufs_device_t::serves(const string& path) const
{
    return ufs_path_under(path, mount_point);
}

bool ufs_device_t::get_location(mstring_t* out, const file_t* file) const
{
    const string& root = get_native_root();
    const size_t cut = root.length();
    if (!out->assign(mount_point)) return false;
    // A shorter path has no tail to append.
    if (file->path.length() < cut) return false;
    return out->append(file->path, cut);
}

}  // namespace zelvo
