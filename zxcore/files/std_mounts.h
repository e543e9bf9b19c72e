// The standard mounts of a process.
//
// `std_mount_t` builds the unified tree of a process of the system from a fixed table of
// mounts: the data archives "base.qar" and "patch.qar", the development directories
// "base", "base_test", "user", "rsrc" and ".dep" with the converting device, the user's
// home tree "/home", the temporary tree "/temp", and module archives. Native roots are
// relative to the working directory, which is the program's own directory.
//
// The tree prefers, from first to last: home (650, "/home" only), "base_test" (451),
// "base" (450), "user" (350), the converting device (200), "rsrc" (150), module archives
// (60 and up), "patch.qar" (60), "base.qar" (50), the temporary tree (1, "/temp" only),
// ".dep" (0). The converting device looks for converted resources between 0 and 199,
// for sources between 401 and 499 and for dependency files between -1 and 1.
//
// The set keeps the devices it mounted in numbered slots and unmounts every one of them
// again, also those that a later mount into the same slot took the place of.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/files/ufs_device.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

// Which rows of the mount table mount_directories mounts.
enum std_mount_mode_t : int32_t {
    STD_MOUNT_BASE_ARCHIVE = 0,    // "base.qar"
    STD_MOUNT_PATCH_ARCHIVE = 1,   // "patch.qar"
    STD_MOUNT_DEVELOPMENT = 4,     // sources for listing and status, "user", converted
                                   // resources and dependency files read-only, "base.qar",
                                   // the converting device
    STD_MOUNT_DEVELOPMENT_2 = 5,   // the same as 4
    STD_MOUNT_CONVERSION = 6,      // sources readable, converted resources and dependency
                                   // files writable (the converter's own set)
};

// One mount request of the table.
struct std_mount_row_t {
    uint32_t slot;            // where the set keeps the device
    bool create_first;        // create the native directory before mounting
    fs_device_type_t type;
    const char* native_root;
    const char* mount_point;  // "" serves every tree path
    bool read_only;
    int32_t priority;
};

inline constexpr unsigned STD_MOUNT_SLOTS = 20;
inline constexpr unsigned STD_MOUNT_SLOT_TEMP = 6;
inline constexpr unsigned STD_MOUNT_SLOT_HOME = 7;
inline constexpr unsigned STD_MOUNT_SLOT_FIRST_MODULE = 9;  // modules take 9 to 19
inline constexpr int32_t STD_MOUNT_MODULE_PRIORITY = 60;    // of the first module

// The mounts of one process. Built by its owner (the game process embeds one), filled by
// the mount functions and emptied by unmount_temp and unmount_directories before it is
// destroyed; its destructor unmounts nothing.
class std_mount_t {
public:
    std_mount_t() = default;
    ~std_mount_t() = default;
    std_mount_t(const std_mount_t&) = delete;
    std_mount_t& operator=(const std_mount_t&) = delete;

    // Mounts the table rows of the mode in their order; failures are silent (a missing
    // archive is mounted empty with its own error). Other modes mount nothing.
    void mount_directories(std_mount_mode_t mode);
    // Mounts the native "base" folder alone, read-only at priority 450 (row 4 of the
    // table, slot 0), so that the files saved into it (the editor's maps) are found above
    // the archives. Failures are silent, as those of mount_directories.
    void mount_native_base();
    // Mounts "<documents folder>/<name>" at "/home" (slot 7, created first, writable,
    // priority 650) and reports "Home directory: '%s'". name is the program's title: its
    // separators, control characters and ".." are dropped so that the folder stays inside
    // the documents folder. Nothing happens with "-homeless" on the command line or
    // without a documents folder; "Home directory mount failed!" when the mount fails
    // or nothing is left of the name.
    void mount_home(const string& name);
    // Mounts the program's temporary folder at "/temp" (slot 6, writable, priority 1) and
    // reports "Temp directory: '%s'" (verbose). Nothing happens without a temporary
    // folder; "Temp directory mount failed!" when the mount fails.
    void mount_temp();
    // Unmounts the temporary tree.
    void unmount_temp();
    // Unmounts every device the set mounted and sets the module count back to 0.
    void unmount_directories();
    // Mounts the ".qar" archives of the native folder (sorted by name without regard to
    // case) in slots 9 to 19 with priorities 60 up; returns how many this call mounted.
    // "Too many modules to mount!" when the slots are full, "Module (%s) mount failed!"
    // for an archive that cannot be mounted.
    unsigned mount_modules(const string& folder);

    // The device mounted last into the slot, or null.
    ufs_device_t* get_slot(unsigned slot) const { return slot < STD_MOUNT_SLOTS ? slots_[slot] : nullptr; }
    // The number of module archives mounted since the set was built or last emptied.
    unsigned get_module_count() const { return module_count_; }

private:
    bool mount_row(const std_mount_row_t& row);
    void unmount_slot(unsigned slot);

    ufs_device_t* slots_[STD_MOUNT_SLOTS] = {};
    // Per slot, the devices that a later mount into it took the place of; still mounted.
    array_dyn_t<ufs_device_t*> replaced_[STD_MOUNT_SLOTS];
    unsigned module_count_ = 0;
};

// The user's documents folder (created when missing), with "/" separators; false when
// the system gives none.
bool usr_get_homedir(mstring_t* out);
// The program's own folder in the system's temporary folder (created when missing), with
// "/" separators; false when there is none.
bool usr_get_tempdir(mstring_t* out);

}  // namespace zelvo
