/*
 * Routes each path operation to the tree root or the native device, as the caller's kind of path
 * says. Without a device for that kind, the operation returns null or false and calls nothing. The
 * file search is built on the same listing call, collecting matches from nested directories into
 * one list.
 */
#include "zxcore/files/fs.h"

#include "zxcore/files/fs_listing.h"
#include "zxcore/files/native_device.h"
#include "zxcore/files/ufs_root.h"
#include "zxcore/log/message.h"
#include "zxcore/text/path.h"

namespace zelvo {

namespace {

// The device of the kind of path; null (reported) for an unknown kind or a tree that is
// gone.
fs_device_t* device_for(fs_type_t type)
{
    if (type == FS_TYPE_NATIVE) return &native_device();
    if (type == FS_TYPE_TREE) return ufs_get_root();
    error("[fs] invalid kind of path %d", static_cast<int>(type));
    return nullptr;
}

void match_into(list_t<fs_direntry_t>* result, const string& path, fs_type_t type,
                const string& extension, bool recursive, unsigned depth)
{
    // Full paths are needed here because a directory's entry name becomes the path of the next
    // search, and a file's name goes into the result as it is.
    list_t<fs_direntry_t>* listing = fs_read_dir(path, true, type);
    // A directory that cannot be listed adds nothing and does not stop the search, so a missing
    // starting path gives an empty result rather than null.
    if (!listing) return;
    for (fs_direntry_t& entry : *listing) {
        if (entry.kind == FS_KIND_DIRECTORY) {
            if (!recursive) continue;
            // The starting path has depth 0. With the limit at 32, a directory found at depth 31
            // is still searched at depth 32, but directories found there are skipped with a
            // warning.
            if (depth >= FS_MATCH_MAX_DEPTH) {
                warning("[fs] fs_match_files: \"%s\" lies too deep and is not searched",
                        entry.name.c_str());
                continue;
            }
            match_into(result, entry.name, type, extension, recursive, depth + 1);
            continue;
        }
        if (extension.is_empty() || v_check_extension(entry.name, extension))
            fs_listing_add(result, entry.name, entry.kind);
    }
    // The listing can go only after the loop, since the nested searches take their path by
    // reference from its entries. Listings of all levels on the current branch are therefore alive
    // together.
    delete listing;
}

}  // namespace

file_t* fs_open(const string& path, fs_type_t type)
{
    // The test runs before the device lookup and also refuses an empty tree path, whose first
    // character is the terminator. Native paths are not tested.
    if (type == FS_TYPE_TREE && path.c_str()[0] != '/') {
        error("[fs] fs_open called with invalid path \"%s\"", path.c_str());
        return nullptr;
    }
    fs_device_t* device = device_for(type);
    return device ? device->open(path) : nullptr;
}

file_t* fs_create(const string& path, fs_type_t type)
{
    fs_device_t* device = device_for(type);
    return device ? device->create(path) : nullptr;
}

file_t* fs_append(const string& path, fs_type_t type)
{
    fs_device_t* device = device_for(type);
    return device ? device->append(path) : nullptr;
}

bool fs_remove(const string& path, fs_type_t type)
{
    fs_device_t* device = device_for(type);
    return device && device->remove(path);
}

bool fs_mkdir(const string& path, fs_type_t type)
{
    fs_device_t* device = device_for(type);
    return device && device->mkdir(path);
}

bool fs_rmdir(const string& path, fs_type_t type)
{
    fs_device_t* device = device_for(type);
    return device && device->rmdir(path);
}

bool fs_stat(const string& path, fs_stat_t* out, fs_type_t type)
{
    fs_device_t* device = device_for(type);
    return device && device->stat(path, out);
}

list_t<fs_direntry_t>* fs_read_dir(const string& path, bool full_paths, fs_type_t type)
{
    fs_device_t* device = device_for(type);
    return device ? device->read_dir(path, full_paths) : nullptr;
}

list_t<fs_direntry_t>* fs_match_files(const string& path, fs_type_t type, const string& extension,
                                      bool recursive)
{
    list_t<fs_direntry_t>* result = fs_listing_new();
    if (!result) return nullptr;
    match_into(result, path, type, extension, recursive, 0);
    return result;
}

}  // namespace zelvo
