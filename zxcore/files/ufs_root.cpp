/*
 * Routes each tree operation to the mounted devices and combines their answers. The *_in_range
 * methods for single files and directories hand dispatch a small lambda, and dispatch walks the
 * sorted mount list until one device succeeds. Directory reading has its own loop, because it must
 * visit every matching device instead of stopping at the first. Both rely on add_device keeping
 * the list sorted, since neither compares the priorities of two devices.
 */
#include "zxcore/files/ufs_root.h"

#include <string_view>
#include <unordered_set>

#include "zxcore/files/file.h"
#include "zxcore/files/fs_listing.h"
#include "zxcore/files/ufs_path.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr unsigned MOUNT_LIST_NODES_PER_BLOCK = 1024;

// A plain bool outside the root object, so it can still be read after the static root has been
// destroyed.
bool g_root_alive = false;

bool in_range(const ufs_device_t* device, const priority_range_t& range)
{
    return device->priority >= range.min && device->priority <= range.max;
}

// Refuses tree paths that could leave the mounted devices.
bool check_path(const string& path)
{
    if (ufs_path_is_contained(path)) return true;
    error("[fs] refused the path \"%s\": \"..\" is not allowed in tree paths", path.c_str());
    return false;
}

}  // namespace

ufs_root_t* ufs_get_root()
{
    // The first call constructs the root, and the constructor sets the flag before the next line
    // tests it.
    static ufs_root_t root;
    return g_root_alive ? &root : nullptr;
}

ufs_root_t::ufs_root_t() : fs_device_t(FS_TYPE_TREE)
{
    g_root_alive = true;
}

ufs_root_t::~ufs_root_t()
{
    delete devices_;
    devices_ = nullptr;
    g_root_alive = false;
}

void ufs_root_t::close(file_t* file)
{
    // A file that names the root as its device is skipped, as the call would otherwise come
    // straight back here without end.
    if (file && file->device && file->device != this) file->device->close(file);
}

const string& ufs_root_t::get_name() const
{
    return string::EMPTY;
}

// Op returns a file pointer or a bool, and a null or false result means "try the next device".
// With devices of priority 10 and 0 and the range 0 to 5, only the second is asked.
template <class Result, class Op>
Result ufs_root_t::dispatch(const string& path, const priority_range_t& range, Result none, Op op)
{
    if (!devices_ || !check_path(path)) return none;
    for (ufs_device_t* device : *devices_) {
        if (!in_range(device, range) || !device->serves(path)) continue;
        Result result = op(device);
        if (result) return result;
    }
    return none;
}

file_t* ufs_root_t::open_in_range(const string& path, const priority_range_t& range)
{
    return dispatch<file_t*>(path, range, nullptr, [&](ufs_device_t* d) { return d->open(path); });
}

file_t* ufs_root_t::create_in_range(const string& path, const priority_range_t& range)
{
    return dispatch<file_t*>(path, range, nullptr, [&](ufs_device_t* d) { return d->create(path); });
}

file_t* ufs_root_t::append_in_range(const string& path, const priority_range_t& range)
{
    return dispatch<file_t*>(path, range, nullptr, [&](ufs_device_t* d) { return d->append(path); });
}

bool ufs_root_t::remove_in_range(const string& path, const priority_range_t& range)
{
    return dispatch<bool>(path, range, false, [&](ufs_device_t* d) { return d->remove(path); });
}

bool ufs_root_t::mkdir_in_range(const string& path, const priority_range_t& range)
{
    return dispatch<bool>(path, range, false, [&](ufs_device_t* d) { return d->mkdir(path); });
}

bool ufs_root_t::rmdir_in_range(const string& path, const priority_range_t& range)
{
    return dispatch<bool>(path, range, false, [&](ufs_device_t* d) { return d->rmdir(path); });
}

bool ufs_root_t::stat_in_range(const string& path, fs_stat_t* out, const priority_range_t& range)
{
    return dispatch<bool>(path, range, false, [&](ufs_device_t* d) { return d->stat(path, out); });
}

list_t<fs_direntry_t>* ufs_root_t::read_dir_in_range(const string& path, bool full_paths,
                                                     const priority_range_t& range)
{
    list_t<fs_direntry_t>* result = fs_listing_new();
    // A refused path or a tree without mounts gives an empty list, not null.
    if (!result || !devices_ || !check_path(path)) return result;
    // Names already listed; they point into the result's entries, which stay in place.
    std::unordered_set<std::string_view> seen;
    for (ufs_device_t* device : *devices_) {
        if (!in_range(device, range) || !device->serves(path)) continue;
        list_t<fs_direntry_t>* listing = device->read_dir(path, full_paths);
        if (!listing) continue;
        for (fs_direntry_t& entry : *listing) {
            const std::string_view name(entry.name.c_str(), entry.name.length());
            if (seen.count(name)) continue;
            // A name that could not be added is not marked as seen, so a lower device may still
            // supply it.
            if (!fs_listing_add(result, entry.name, entry.kind)) continue;
            // The view must point into the result, because the device's own listing is deleted
            // after this loop.
            const fs_direntry_t& added = result->back();
            seen.insert(std::string_view(added.name.c_str(), added.name.length()));
        }
        delete listing;
    }
    return result;
}

const string& ufs_root_t::get_path(mstring_t* out, const string&)
{
    return *out;
}

bool ufs_root_t::add_device(ufs_device_t* device)
{
    if (!devices_) {
        devices_ = new list_t<ufs_device_t*>(MOUNT_LIST_NODES_PER_BLOCK);
        if (!devices_) return false;
    }
    // Before the first device of lower priority: equal priorities keep their mount order.
    list_t<ufs_device_t*>::iterator at = devices_->begin();
    while (at != devices_->end() && (*at)->priority >= device->priority) ++at;
    // With priorities 10, 5, 0 in the list, a new 5 goes in before the 0.
    return !devices_->insert(at, device).is_null();
}

bool ufs_root_t::remove_device(ufs_device_t* device)
{
    if (!devices_) return false;
    for (list_t<ufs_device_t*>::iterator at = devices_->begin(); at != devices_->end(); ++at) {
        if (*at != device) continue;
        // The device itself is not deleted, and the walk ends here because the erased node's
        // iterator cannot be advanced.
        devices_->erase(at);
        return true;
    }
    return false;
}

}  // namespace zelvo
