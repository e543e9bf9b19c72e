/*
 * Decides from the text alone whether a path holds ".." and whether a mount point covers it.
 */
#include "zxcore/files/ufs_path.h"

namespace zelvo {

bool ufs_path_is_contained(const string& path)
{
    const char* p = path.c_str();
    while (*p) {
        while (*p == '/') ++p;
        const char* start = p;
        while (*p && *p != '/') ++p;
        // The length test lets names such as "..a" and "..." pass.
        if (p - start == 2 && start[0] == '.' && start[1] == '.') return false;
    }
    return true;
}

bool ufs_path_under(const string& path, const string& mount_point)
{
    const size_t n = mount_point.length();
    if (n == 0) return true;
    if (path.compare(mount_point, n) != 0) return false;
    const char next = path.c_str()[n];
    return next == '\0' || next == '/';
}

}  // namespace zelvo
