#include "host/cvar_store.h"

#include <cstring>

#include "host/cvar_registry.h"
#include "platform/os/os_fs.h"
#include "zxcore/collections/list.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/files/ufs_root.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

const char HEADER[] = "# zelvox variable config data\r\n\r\n";
const char TEMPORARY_SUFFIX[] = ".tmp";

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
bool replace_file(const string& temporary_path, const string& native_temporary,
                  const string& native_target, const string& path)
{
    if (!native_target.is_empty()) return os_fs_rename(native_temporary, native_target);
    const bool is_copied = ufs_copy(path, temporary_path);
    fs_remove(temporary_path, FS_TYPE_TREE);
    return is_copied;
}

}  // namespace

bool cvar_write_stored(file_t& file)
{
    if (!file.write(HEADER, sizeof HEADER - 1)) return false;
    for (const cvar_t* v = cvar_get_list(); v; v = v->next) {
        if (!v->stored || v->dynamic) continue;
        if (!v->store(file)) return false;
    }
    return true;
}

void process_store_cfg(const string& path)
{
    string_dyn_t temporary_path(path);
    temporary_path.append(TEMPORARY_SUFFIX);
    file_t* created = fs_create(temporary_path, FS_TYPE_TREE);
    if (!created) return;
    delete created;

    file_t* file = fs_append(temporary_path, FS_TYPE_TREE);
    if (!file) {
        error("unable to open cvar file for append");
        fs_remove(temporary_path, FS_TYPE_TREE);
        return;
    }
    verbose("storing cvars");
    bool is_written = cvar_write_stored(*file);
    string_dyn_t native_temporary;
    string_dyn_t native_target;
    if (!native_paths(file, path, &native_temporary, &native_target)) native_target.assign(string::EMPTY);
    // A buffered write may fail only when the file is closed: the close tells.
    is_written = file->close() && is_written;
    delete file;

    if (is_written) is_written = replace_file(temporary_path, native_temporary, native_target, path);
    if (!is_written) {
        error("[cvar] writing the variable file '%s' failed", path.c_str());
        fs_remove(temporary_path, FS_TYPE_TREE);
    }
}

}  // namespace zelvo
