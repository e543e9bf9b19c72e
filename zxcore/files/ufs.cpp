/*
 * Creates devices through a table of makers indexed by device type, and moves them into and out of
 * the unified tree. ufs_mount picks the maker, builds the device and hands it to the tree root;
 * ufs_unmount reverses this. The copy and existence helpers work on tree paths through the general
 * fs_ calls, so they do not depend on which device serves a file.
 */
#include "zxcore/files/ufs.h"

#include "zxcore/files/disk_device.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs_root.h"
#include "zxcore/files/zipfs_device.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Also the size of a buffer on the stack in ufs_copy, so raising it raises the stack each copy
// needs.
constexpr uint32_t COPY_PIECE = 65536;
// Bounds every index into g_makers; a new device type needs this raised and a slot added.
constexpr int DEVICE_TYPES = 4;

// A directory device over the empty native root would hand tree paths ("/etc/...") to
// the system as absolute native paths.
bool check_directory_root(const string& native_root)
{
    if (!native_root.is_empty()) return true;
    error("[fs] a directory cannot be mounted without a native root");
    return false;
}

ufs_device_t* make_directory(const string& native_root, const string& mount_point, bool read_only,
                             int32_t priority)
{
    if (!check_directory_root(native_root)) return nullptr;
    return new disk_device_t(FS_TYPE_TREE, native_root, mount_point, read_only, priority);
}

ufs_device_t* make_listing(const string& native_root, const string& mount_point, bool read_only,
                           int32_t priority)
{
    if (!check_directory_root(native_root)) return nullptr;
    return new disk_listing_device_t(FS_TYPE_TREE, native_root, mount_point, read_only, priority);
}

// Has no root check, unlike the directory makers: an archive that cannot be found still gives a
// device, only an empty one.
ufs_device_t* make_archive(const string& native_root, const string& mount_point, bool read_only,
                           int32_t priority)
{
    return new zipfs_device_t(FS_TYPE_TREE, native_root, mount_point, read_only, priority);
}

// The position is the fs_device_type_t value, so the order matters. The null slot belongs to the
// converting device; mounting that type gives null until its maker is registered.
ufs_device_maker_fn g_makers[DEVICE_TYPES] = {make_directory, make_listing, nullptr, make_archive};

}  // namespace

ufs_device_maker_fn ufs_register_device_maker(fs_device_type_t type, ufs_device_maker_fn maker)
{
    // Null is also the answer when the slot was empty, so it does not by itself mean that the type
    // was refused.
    if (type < 0 || type >= DEVICE_TYPES) return nullptr;
    ufs_device_maker_fn previous = g_makers[type];
    g_makers[type] = maker;
    return previous;
}

ufs_device_t* ufs_mount(fs_device_type_t type, const string& native_root, const string& mount_point,
                        bool read_only, int32_t priority)
{
    if (type < 0 || type >= DEVICE_TYPES || !g_makers[type]) return nullptr;
    // Fetched before the maker runs, so no device is built when there is no tree to hold it.
    ufs_root_t* root = ufs_get_root();
    if (!root) return nullptr;
    ufs_device_t* device = g_makers[type](native_root, mount_point, read_only, priority);
    if (!device) return nullptr;
    // Ownership passes to the tree only on success; a refused device is deleted here.
    if (!root->add_device(device)) {
        delete device;
        return nullptr;
    }
    return device;
}

void ufs_unmount(ufs_device_t* device)
{
    if (!device) return;
    // Removal comes before the delete so that the tree never holds a pointer to a deleted device.
    if (ufs_root_t* root = ufs_get_root()) root->remove_device(device);
    delete device;
}

bool ufs_file_exists(const string& path)
{
    fs_stat_t st;
    return fs_stat(path, &st, FS_TYPE_TREE) && st.kind == FS_KIND_FILE;
}

bool ufs_copy(file_t* destination, file_t* source)
{
    if (!destination || !source) return false;
    const uint32_t size = source->size();
    // From the source's position: bytes before it are not copied.
    uint32_t left = size > source->position ? size - source->position : 0;
    char piece[COPY_PIECE];
    // 140000 bytes left go as 65536, 65536 and 8928. Pieces written before a failure stay in the
    // destination.
    while (left > 0) {
        const uint32_t n = left < COPY_PIECE ? left : COPY_PIECE;
        if (!source->read(piece, n)) {
            error("[ufs_copy] error reading source file %s", source->path.c_str());
            return false;
        }
        if (!destination->write(piece, n)) {
            error("[ufs_copy] error writing dest file %s", destination->path.c_str());
            return false;
        }
        left -= n;
    }
    return true;
}

bool ufs_copy(const string& destination, const string& source)
{
    // The source is opened first, so a missing source leaves an existing destination untouched.
    file_t* in = fs_open(source, FS_TYPE_TREE);
    if (!in) {
        error("Cannot open %s.", source.c_str());
        return false;
    }
    file_t* out = fs_create(destination, FS_TYPE_TREE);
    if (!out) {
        error("Cannot create copy of %s.", source.c_str());
        delete in;
        return false;
    }
    bool copied = ufs_copy(out, in);
    // Bytes still buffered reach the file only at its close.
    if (copied && !out->close()) {
        error("[ufs_copy] error writing dest file %s", out->path.c_str());
        copied = false;
    }
    delete out;
    delete in;
    return copied;
}

}  // namespace zelvo
