// The converting device.
//
// In the development mount set the tree reads converted resources from "rsrc" while their
// sources lie in "base" and "base_test". The converting device sits between the two in
// the tree's order (mounted with ufs_mount, FS_DEVICE_CONVERTING, at the empty mount
// point, priority 200). It serves no file itself: before a path is looked up in the
// converted resources it checks whether the converted file is missing or older than one
// of its sources (dep_file.h), and if so runs the converter program on the path and waits
// for it. The lookup then goes on to the lower devices, which serve the fresh file.
//
// The converter is CVFS_CONVERTER_PROGRAM, relative to the working directory, started
// with the tree path as its only argument (no shell); it writes the converted file into
// "rsrc" and its dependency file into ".dep". An exit code other than 0 is a failed
// conversion. The conversion runs synchronously inside the tree operation that asked.
#pragma once

#include "zxcore/convert/dep_file.h"
#include "zxcore/files/ufs_device.h"

namespace zelvo {

// The priorities of converted resources and of their sources.
inline constexpr priority_range_t CVFS_RESOURCE_RANGE = {0, 199};
inline constexpr priority_range_t CVFS_SOURCE_RANGE = {401, 499};

// The converter program, a native path relative to the working directory.
inline constexpr const char* CVFS_CONVERTER_PROGRAM = "tools/resconvert.exe";

// Whether the converted resource at the tree path must be made again. When true, reason
// (may be null) receives why: "The resource is not converted.", "Failed to read
// dependency list.", "Dependency '%s' does not exist." or "Dependency '%s' is newer."
// (a source strictly later than the resource). When false, reason is emptied.
bool resource_is_out_of_date(const string& path, mstring_t* reason);

// Told about each conversion. Set with ufs_cvfs_device_t::set_notification; its owner
// keeps it alive while it is set.
class ufs_cvfs_callback_t {
public:
    virtual ~ufs_cvfs_callback_t() = default;
    // Called with starting true just before and false just after a conversion of path.
    virtual void notify(const string& path, bool starting) = 0;
};

// The converting device. Created by ufs_mount (FS_DEVICE_CONVERTING: the library registers
// its maker when it is loaded), deleted by ufs_unmount.
class ufs_cvfs_device_t : public ufs_device_t {
public:
    ufs_cvfs_device_t(fs_type_t kind, const string& native_root, const string& mount_point,
                      bool read_only, int32_t priority)
        : ufs_device_t(kind, native_root, mount_point, read_only, priority) {}

    // Converts the path when it is out of date (a path without its leading "/" never is);
    // always null.
    file_t* open(const string& path) override;
    // Converts the path as open does; always false.
    bool stat(const string& path, fs_stat_t* out) override;
    file_t* create(const string&) override { return nullptr; }
    file_t* append(const string&) override { return nullptr; }
    void close(file_t*) override {}
    bool remove(const string&) override { return false; }
    bool mkdir(const string&) override { return false; }
    bool rmdir(const string&) override { return false; }
    list_t<fs_direntry_t>* read_dir(const string&, bool) override { return nullptr; }

    // Replaces the one callback of all converting devices (null removes it); returns the
    // previous one.
    static ufs_cvfs_callback_t* set_notification(ufs_cvfs_callback_t* callback);

    // Runs the converter on the tree path and waits for it; the callback is told before
    // and after. "Failed to convert the file '%s' (error %d)." with the exit code (-1 when
    // the converter could not be started) and false when it did not succeed.
    static bool convert(const string& path);
};

}  // namespace zelvo
