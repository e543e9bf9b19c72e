// Rules for tree paths.
//
// Tree paths come from data files and from users. A tree path must stay inside the
// mounted devices: a ".." component could walk a directory device out of its native
// root, so the tree refuses every path that holds one, and a directory device serves only
// paths that go on with "/" after its mount point (so "x" never becomes "<root>x"). Mount points match whole
// components only, so that the device mounted at "/home" never serves "/homework".
#pragma once

#include "zxcore/strings/string.h"

namespace zelvo {

// False when a "/"-separated component of path is "..".
bool ufs_path_is_contained(const string& path);

// Whether path lies under the mount point: the empty mount point serves every path;
// otherwise path begins with it and goes on with "/" or ends there.
bool ufs_path_under(const string& path, const string& mount_point);

}  // namespace zelvo
