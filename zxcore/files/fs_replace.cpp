#include "zxcore/files/fs_replace.h"

#include "platform/os/os_fs.h"
#include "zxcore/collections/list.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/files/ufs_root.h"

namespace zelvo {

namespace {

const char REPLACEMENT_SUFFIX[] = ".tmp";

// The mounted device that opened the file, or null when it is none of the tree's.
ufs_device_t* mounted_device_of(const file_t* file)
{
    ufs_root_t* root = ufs_get_root();
    list_t<ufs_device_t*>* devices = root ? root->get_devices() : nullptr;
    if (!devices || !file->device) return nullptr;
    for (ufs_device_t* device : *devices) {
        if (device == file->device) return device;
    }
    return nullptr;
}

// The native paths of the open temporary file and of the file it is to replace, when
// both lie in a native directory of the tree.
bool native_paths(const file_t* temporary, const string& path, string_dyn_t* native_temporary,
                  string_dyn_t* native_target)
{
    ufs_device_t* device = mounted_device_of(temporary);
    if (!device) return false;
    const string& root = device->get_native_root();
    if (root.is_empty() || temporary->path.compare(root, root.length()) != 0) return false;
    native_temporary->assign(temporary->path);
    return device->get_path(native_target, path) && !native_target->is_empty();
}

// Puts the complete temporary file in the place of the old one: a rename inside a native
// directory, else a copy through the tree.
bool put_in_place(const string& temporary_path, const string& native_temporary, const string& native_target,
                  const string& path)
{
    if (!native_target.is_empty()) return os_fs_rename(native_temporary, native_target);
    return ufs_copy(path, temporary_path);
}

}  // namespace

bool fs_replacement_path(const string& path, mstring_t* out)
{
    return out->assign(path) && out->append(REPLACEMENT_SUFFIX);
}

file_t* fs_create_replacement(const string& path)
{
    string_dyn_t temporary_path;
    if (!fs_replacement_path(path, &temporary_path)) return nullptr;
    return fs_create(temporary_path, FS_TYPE_TREE);
}

bool fs_replace_file(file_t* temporary, const string& path)
{
    if (!temporary) return false;
    string_dyn_t temporary_path;
    fs_replacement_path(path, &temporary_path);
    string_dyn_t native_temporary;
    string_dyn_t native_target;
    if (!native_paths(temporary, path, &native_temporary, &native_target)) native_target.assign(string::EMPTY);
    // A buffered write may fail only when the file is closed: the close tells.
    const bool is_complete = temporary->close();
    delete temporary;

    const bool is_replaced = is_complete && put_in_place(temporary_path, native_temporary, native_target, path);
    if (!is_replaced || native_target.is_empty()) fs_remove(temporary_path, FS_TYPE_TREE);
    return is_replaced;
}

void fs_discard_replacement(file_t* temporary, const string& path)
{
    if (!temporary) return;
    delete temporary;
    string_dyn_t temporary_path;
    fs_replacement_path(path, &temporary_path);
    fs_remove(temporary_path, FS_TYPE_TREE);
}

}  // namespace zelvo
