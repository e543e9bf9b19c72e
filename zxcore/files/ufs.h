// Mounting devices into the unified tree, and the tree's copy and existence helpers.
//
// ufs_mount creates a device of the asked kind over a native directory or archive and
// adds it to the tree; ufs_unmount takes it out and deletes it. The converting device is
// made by its own area (convert/), which registers its maker with
// ufs_register_device_maker when the library is loaded.
#pragma once

#include "zxcore/files/file.h"
#include "zxcore/files/ufs_device.h"

namespace zelvo {

// Makes a device of one kind for ufs_mount (the kind of path is FS_TYPE_TREE); null when it
// cannot be made.
typedef ufs_device_t* (*ufs_device_maker_fn)(const string& native_root, const string& mount_point,
                                             bool read_only, int32_t priority);

// Registers the maker of a kind of device, replacing the previous one (null removes it);
// returns the previous maker. Directories, listing directories and archives have theirs
// from the start.
ufs_device_maker_fn ufs_register_device_maker(fs_device_type_t type, ufs_device_maker_fn maker);

// Creates the device and mounts it in priority order; null for an unknown kind, a kind
// without a maker, or no memory. An archive that is missing or broken is still mounted
// (empty or with what could be read). The tree owns the device until ufs_unmount.
ufs_device_t* ufs_mount(fs_device_type_t type, const string& native_root, const string& mount_point,
                        bool read_only, int32_t priority);

// Takes the device out of the tree when it is mounted and deletes it in any case; null is
// ignored. Files the device opened must be deleted before.
void ufs_unmount(ufs_device_t* device);

// Whether the tree path names a file (a directory gives false).
bool ufs_file_exists(const string& path);

// Copies the source from its position to its end into the destination in pieces of 64 KiB.
// "[ufs_copy] error reading source file %s" or "[ufs_copy] error writing dest file %s" and
// false on a failed transfer.
bool ufs_copy(file_t* destination, file_t* source);
// Copies the tree file source to the tree file destination (created or truncated).
// "Cannot open %s." and "Cannot create copy of %s." (with the source) when a file cannot
// be had; a destination that does not take every byte (a full disk, found also when it
// is closed) is "[ufs_copy] error writing dest file %s" and false.
bool ufs_copy(const string& destination, const string& source);

}  // namespace zelvo
