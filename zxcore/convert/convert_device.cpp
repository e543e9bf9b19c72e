#include "zxcore/convert/convert_device.h"

#include "platform/os/os_process.h"
#include "zxcore/files/ufs.h"
#include "zxcore/files/ufs_root.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

ufs_cvfs_callback_t* g_callback = nullptr;

ufs_device_t* make_converting(const string& native_root, const string& mount_point, bool read_only,
                              int32_t priority)
{
    return new ufs_cvfs_device_t(FS_TYPE_TREE, native_root, mount_point, read_only, priority);
}

void set_reason(mstring_t* reason, const char* format, const char* path)
{
    if (!reason) return;
    if (path)
        reason->printf(format, path);
    else
        reason->assign(format);
}

void convert_if_out_of_date(const string& path)
{
    // Only tree paths are converted: the directories that would serve the result refuse
    // any other path, and the converter must never take a path from data for an option.
    if (path.c_str()[0] != '/') return;
    if (resource_is_out_of_date(path, nullptr)) ufs_cvfs_device_t::convert(path);
}

// The tree mounts converting devices by their kind from the moment the library is loaded:
// files/ knows the kind, this area the device.
const bool g_maker_registered = (ufs_register_device_maker(FS_DEVICE_CONVERTING, make_converting), true);

}  // namespace

bool resource_is_out_of_date(const string& path, mstring_t* reason)
{
    ufs_root_t* root = ufs_get_root();
    fs_stat_t resource;
    if (!root || !root->stat_in_range(path, &resource, CVFS_RESOURCE_RANGE)) {
        set_reason(reason, "The resource is not converted.", nullptr);
        return true;
    }
    res_deps_t deps;
    if (!deps.read(path)) {
        set_reason(reason, "Failed to read dependency list.", nullptr);
        return true;
    }
    for (const string_dyn_t& source : deps) {
        fs_stat_t st;
        if (!root->stat_in_range(source, &st, CVFS_SOURCE_RANGE)) {
            set_reason(reason, "Dependency '%s' does not exist.", source.c_str());
            return true;
        }
        if (st.time > resource.time) {
            set_reason(reason, "Dependency '%s' is newer.", source.c_str());
            return true;
        }
    }
    if (reason) reason->assign(string::EMPTY);
    return false;
}

file_t* ufs_cvfs_device_t::open(const string& path)
{
    convert_if_out_of_date(path);
    return nullptr;
}

bool ufs_cvfs_device_t::stat(const string& path, fs_stat_t*)
{
    convert_if_out_of_date(path);
    return false;
}

ufs_cvfs_callback_t* ufs_cvfs_device_t::set_notification(ufs_cvfs_callback_t* callback)
{
    ufs_cvfs_callback_t* previous = g_callback;
    g_callback = callback;
    return previous;
}

bool ufs_cvfs_device_t::convert(const string& path)
{
    if (g_callback) g_callback->notify(path, true);
    // The path is handed over as one argument, whatever characters it holds.
    const char* argv[] = {CVFS_CONVERTER_PROGRAM, path.c_str(), nullptr};
    int32_t result = -1;
    if (os_process_t* child = os_process_start(CVFS_CONVERTER_PROGRAM, argv, false, nullptr, nullptr)) {
        if (!os_process_wait(child, &result)) result = -1;
        os_process_close(child);
    }
    if (result != 0) error("Failed to convert the file '%s' (error %d).", path.c_str(), result);
    if (g_callback) g_callback->notify(path, false);
    return result == 0;
}

}  // namespace zelvo
