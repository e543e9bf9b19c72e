// The ZIP archive device.
//
// The game's data ships in ZIP archives (".qar") whose entries are stored without
// compression. Mounted with ufs_mount (FS_DEVICE_ZIP), an archive becomes a read-only
// device of the unified tree: at mount the central directory is read into a tree of
// entries, and files read their bytes from the one archive file that the device keeps
// open. Only the subset the system writes is read: the end record at exactly 22 bytes
// before the end (no archive comment), central directory records, local headers, method 0.
// Every offset and size is checked against the archive's size before use; a damaged or
// missing archive is reported and mounted with the entries read until then. Records the
// device cannot serve are reported and left out: other methods, data outside the archive,
// and names that begin with "/" or hold a "." or ".." component.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/vptrhash.h"
#include "zxcore/files/file.h"
#include "zxcore/files/ufs_device.h"

namespace zelvo {

struct zipfs_entry_t;

// The entries of one directory of an archive, in the order they were entered, with a
// lookup by exact name. Owns its entries.
class zipfs_dir_t : public zx_object_t {
public:
    zipfs_dir_t() = default;
    ~zipfs_dir_t();

    // The entry of the name, or null.
    zipfs_entry_t* find(const string& name) const;
    // Takes the entry over and makes it findable by its name; false (entry not taken) when
    // there is no memory.
    bool add(zipfs_entry_t* entry);

    array_dyn_t<zipfs_entry_t*> entries;
    vptrhash_t lookup;

    zipfs_dir_t(const zipfs_dir_t&) = delete;
    zipfs_dir_t& operator=(const zipfs_dir_t&) = delete;
};

// One file or directory of an archive. Owned by its directory.
struct zipfs_entry_t : public zx_object_t {
    ~zipfs_entry_t() { delete child; }

    uint32_t offset = 0;   // of the local header, from the start of the archive
    uint32_t size = 0;     // bytes of data
    fs_kind_t kind = FS_KIND_FILE;
    string_dyn_t name;     // one path component
    zipfs_dir_t* child = nullptr;  // the entries of a directory; null for files
};

// A mounted archive. Created by ufs_mount, deleted by ufs_unmount; keeps the archive file
// open for its whole life.
class zipfs_device_t : public ufs_device_t {
public:
    // Mounts the archive at the native path native_root; failures are reported and leave
    // the device with the entries read until then.
    zipfs_device_t(fs_type_t kind, const string& native_root, const string& mount_point,
                   bool read_only, int32_t priority);
    ~zipfs_device_t() override;

    // The stored entry of the tree path (the whole path is looked up in the archive); null
    // for a missing path, a directory or a damaged local header.
    file_t* open(const string& path) override;
    file_t* create(const string&) override { return nullptr; }
    file_t* append(const string&) override { return nullptr; }
    void close(file_t*) override {}
    bool remove(const string&) override { return false; }
    bool mkdir(const string&) override { return false; }
    bool rmdir(const string&) override { return false; }
    // The entry's size and kind with the archive's time.
    bool stat(const string& path, fs_stat_t* out) override;
    // The entries of a directory in archive order; null for a missing path, and with
    // "[zipfs] error reading a non-directory entry (%s)" for a file.
    list_t<fs_direntry_t>* read_dir(const string& path, bool full_paths) override;
    // The empty string: a located file reads as the mount point and its tree path.
    const string& get_native_root() const override { return string::EMPTY; }

    // The entry of a tree path, or null. A path without components is the root.
    zipfs_entry_t* resolve(const string& path) const;
    // The checksum of the mount message: the exclusive-or of the entered records' CRC-32s.
    uint32_t get_checksum() const { return checksum_; }
    // Whether the native file is a ZIP archive: it opened and ends with the end record of
    // the central directory (its records may still have been refused one by one).
    bool is_archive() const { return is_archive_; }
    file_t* get_archive() const { return archive_; }

private:
    void read_central_directory();
    // Enters a record's name; false when the name cannot be entered.
    bool enter(const char* name, uint32_t offset, uint32_t size, fs_kind_t kind);

    file_t* archive_ = nullptr;
    zipfs_entry_t root_;
    uint32_t archive_size_ = 0;
    uint32_t checksum_ = 0;
    bool is_archive_ = false;
};

// A stored entry of an archive, read through the archive device's shared file.
class zipfs_file_t : public file_t {
public:
    zipfs_file_t(zipfs_device_t* device, const string& path, const zipfs_entry_t* entry,
                 uint32_t data_offset)
        : file_t(device, path), entry(entry), data_offset(data_offset) {}
    ~zipfs_file_t() override;

    // False (error FS_ERROR_SHORT) and nothing read when fewer than n bytes are left.
    bool read(void* buffer, uint32_t n) override;
    void flush() override {}
    // Moves within the entry (origins relative to its start, the position and its size);
    // a target outside 0..size is error FS_ERROR_SEEK.
    bool seek(int32_t offset, fs_seek_t origin) override;
    // Always true: the entry's size and kind with the archive's time.
    bool stat(fs_stat_t* out) override;

    const zipfs_entry_t* entry;
    uint32_t data_offset;  // of the entry's first byte, from the start of the archive
};

}  // namespace zelvo
