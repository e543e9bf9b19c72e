/*
 * Presents the uncompressed entries of a ZIP archive as a tree of directories and files. The
 * constructor opens the archive, and read_central_directory turns its records into entries held in
 * memory, on which resolve, stat and read_dir then work. Opening a file goes back to the archive
 * to find where the entry's data begins, and the file object reads from there. Open files share
 * the device's one archive handle and its position, so each read seeks first, and a file must not
 * be read after its device is deleted.
 */
#include "zxcore/files/zipfs_device.h"

#include "zxcore/files/fs.h"
#include "zxcore/files/fs_listing.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr uint32_t END_RECORD_SIZE = 22;
constexpr uint32_t END_SIGNATURE = 0x06054b50;
constexpr uint32_t CENTRAL_RECORD_SIZE = 46;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr uint32_t LOCAL_HEADER_SIZE = 30;
constexpr uint32_t MAX_RECORDS = 40000;
// Holds names of up to 254 characters with their terminator; longer ones end the reading of the
// directory.
constexpr uint32_t NAME_BUFFER = 256;
constexpr uint32_t DIRECTORY_ATTRIBUTE = 0x10;

// Builds the value byte by byte, lowest first, so neither the alignment of p nor the byte order of
// the machine matters.
uint16_t get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The bytes 50 4b 05 06 (hex) give 0x06054b50, the value of END_SIGNATURE. Each byte is widened to
// unsigned before its shift, as a high top byte shifted by 24 would not fit a signed int.
uint32_t get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Walks the "/"-separated components of a path, skipping empty ones.
class components_t {
public:
    // Keeps only the pointer, so the path's text must outlive the walk.
    explicit components_t(const char* path) : p_(path) {}
    // The next component into out; false after the last one.
    bool next(string_dyn_t* out)
    {
        while (*p_ == '/') ++p_;
        if (!*p_) return false;
        const char* start = p_;
        while (*p_ && *p_ != '/') ++p_;
        // Also false when the component could not be copied, so false alone does not prove that
        // the path has ended.
        return out->copy(string(start), 0, 0, static_cast<size_t>(p_ - start));
    }
    // Whether a component follows.
    bool more() const
    {
        // Looks ahead on a copy of the pointer, so that asking does not move the walk.
        const char* p = p_;
        while (*p == '/') ++p;
        return *p != '\0';
    }

private:
    const char* p_;
};

// Whether a record's name is a path inside the archive's tree: not beginning with "/" and
// without "." or ".." components, which the tree never opens.
bool is_tree_name(const char* name)
{
    if (name[0] == '/') return false;
    for (const char* p = name; *p;) {
        const char* start = p;
        while (*p && *p != '/') ++p;
        const size_t length = static_cast<size_t>(p - start);
        // Only the whole components "." and ".." are refused; ".a" and "..a" pass.
        if (start[0] == '.' && (length == 1 || (length == 2 && start[1] == '.'))) return false;
        if (*p) ++p;
    }
    return true;
}

// A directory gets its child at once, because enter and resolve take an entry without a child for
// a file. Null means that no entry was made and the caller has nothing to free.
zipfs_entry_t* new_entry(const string& name, uint32_t offset, uint32_t size, fs_kind_t kind)
{
    zipfs_entry_t* entry = new zipfs_entry_t;
    if (!entry) return nullptr;
    entry->offset = offset;
    entry->size = size;
    entry->kind = kind;
    if (!entry->name.assign(name)) {
        delete entry;
        return nullptr;
    }
    if (kind == FS_KIND_DIRECTORY) {
        entry->child = new zipfs_dir_t;
        if (!entry->child) {
            delete entry;
            return nullptr;
        }
    }
    return entry;
}

}  // namespace

// --- zipfs_dir_t -----------------------------------------------------------------------

zipfs_dir_t::~zipfs_dir_t()
{
    // The list owns the entries; lookup refers to the same objects, so they are deleted once, from
    // here.
    for (zipfs_entry_t* entry : entries) delete entry;
}

zipfs_entry_t* zipfs_dir_t::find(const string& name) const
{
    return static_cast<zipfs_entry_t*>(lookup.find(name.c_str(), static_cast<unsigned>(name.length())));
}

// Puts the entry into both the ordered list, which read_dir walks, and the lookup, which find
// uses. On false the list is as before and the entry still belongs to the caller, which must
// delete it.
bool zipfs_dir_t::add(zipfs_entry_t* entry)
{
    if (!entries.append(entry)) return false;
    // The entry is looked up again at once, so that true means find really returns it.
    if (!lookup.put(entry->name.c_str(), static_cast<unsigned>(entry->name.length()), entry) ||
        find(entry->name) != entry) {
        entries.remove(entries.count - 1);
        return false;
    }
    return true;
}

// --- zipfs_device_t --------------------------------------------------------------------

zipfs_device_t::zipfs_device_t(fs_type_t kind, const string& native_root, const string& mount_point,
                               bool read_only, int32_t priority)
    : ufs_device_t(kind, native_root, mount_point, read_only, priority)
{
    // The root becomes a directory before the archive is opened, so a device whose archive is
    // missing still resolves "/" to an empty directory.
    root_.kind = FS_KIND_DIRECTORY;
    root_.child = new zipfs_dir_t;
    // The archive is opened as a native path, not looked up in the tree.
    archive_ = fs_open(native_root, FS_TYPE_NATIVE);
    if (!archive_) {
        error("[zipfs] Unable to find the zipfs file '%s'.", native_root.c_str());
        return;
    }
    if (!root_.child) return;  // no memory: the device stays empty
    read_central_directory();
}

zipfs_device_t::~zipfs_device_t()
{
    delete archive_;
}

// Fills the tree from the archive's central directory. An error in the layout of a record ends the
// reading, as the start of the next record is then unknown, while a record that is merely
// unsuitable is left out and the loop goes on. Entries made before an early end stay in the tree.
void zipfs_device_t::read_central_directory()
{
    const char* path = native_root.c_str();
    archive_size_ = archive_->size();
    // This also keeps the subtraction of END_RECORD_SIZE in the offset check below from wrapping.
    if (archive_size_ <= END_RECORD_SIZE) {
        error("[zipfs] Too short file '%s'.", path);
        return;
    }
    uint8_t end[END_RECORD_SIZE];
    // The end record must be the very last 22 bytes; an archive with a comment behind it fails the
    // signature test.
    if (!archive_->seek(-static_cast<int32_t>(END_RECORD_SIZE), FS_SEEK_END)) {
        error("[zipfs] Failed seeking to zip_central_dir_end in file '%s'.", path);
        return;
    }
    if (!archive_->read(end, END_RECORD_SIZE)) {
        error("[zipfs] Failed to read zip_central_dir_end from file '%s'.", path);
        return;
    }
    if (get32(end) != END_SIGNATURE) {
        error("[zipfs] Invalid end signature in file '%s'.", path);
        return;
    }
    // Set as soon as the signature matches; the failures that follow do not clear it.
    is_archive_ = true;
    const uint32_t count = get16(end + 10);
    if (count > MAX_RECORDS) {
        error("[zipfs] The number of files (%u) in file '%s' exceeded limits (%u).", count, path,
              MAX_RECORDS);
        return;
    }
    const int32_t directory = static_cast<int32_t>(get32(end + 16));
    if (directory < 0 || static_cast<uint32_t>(directory) > archive_size_ - END_RECORD_SIZE) {
        error("[zipfs] Invalid central directory offset in file '%s'.", path);
        return;
    }
    if (!archive_->seek(directory, FS_SEEK_SET)) {
        error("[zipfs] Failed seeking to central directory in file '%s'.", path);
        return;
    }

    checksum_ = 0;
    uint8_t record[CENTRAL_RECORD_SIZE];
    char name[NAME_BUFFER];
    for (uint32_t i = 0; i < count; ++i) {
        if (!archive_->read(record, CENTRAL_RECORD_SIZE)) {
            error("[zipfs] Error reading central directory record #%u from file '%s'.", i, path);
            return;
        }
        if (get32(record) != CENTRAL_SIGNATURE) {
            error("[zipfs] Central directory record #%u signature does not mismatch, in file '%s'.",
                  i, path);
            return;
        }
        const uint16_t method = get16(record + 10);
        const uint32_t crc = get32(record + 16);
        const uint32_t size = get32(record + 24);
        const uint32_t name_length = get16(record + 28);
        // Two 16-bit lengths give at most 131070, which fits the signed offset that seek takes.
        const uint32_t skip = uint32_t(get16(record + 30)) + get16(record + 32);
        const uint32_t attributes = get32(record + 38);
        const uint32_t offset = get32(record + 42);
        if (name_length == 0) {
            error("[zipfs] Central directory record #%u has malformed name, in file '%s'.", i, path);
            return;
        }
        if (name_length >= NAME_BUFFER - 1) {
            error("[zipfs] Central directory record #%u has too long name, in file '%s'.", i, path);
            return;
        }
        if (!archive_->read(name, name_length)) {
            error("[zipfs] Error reading name for record #%u from file '%s'.", i, path);
            return;
        }
        name[name_length] = '\0';
        // This must come before the checks that use continue: it leaves the archive at the next
        // record, whatever becomes of this one.
        if (!archive_->seek(static_cast<int32_t>(skip), FS_SEEK_CUR)) {
            error("[zipfs] Failed to skip extra_field and comment for record #%u - %s, from file '%s'.",
                  i, name, path);
            return;
        }
        if (method != 0) {
            error("[zipfs] Unsupported compression method used: %hu for record #%u - %s, from file '%s'.",
                  method, i, name, path);
            continue;
        }
        fs_kind_t kind = FS_KIND_FILE;
        if (attributes & DIRECTORY_ATTRIBUTE) {
            kind = FS_KIND_DIRECTORY;
            // Removes the closing "/" that directory names carry, so "maps/" is entered as "maps".
            if (name[name_length - 1] == '/') name[name_length - 1] = '\0';
        }
        if (!is_tree_name(name)) {
            error("[zipfs] Central directory record #%u - %s names no path of the tree, from file '%s'.", i,
                  name, path);
            continue;
        }
        // The local header and the data must lie inside the archive (the data's exact
        // start is checked again when the entry is opened).
        if (kind == FS_KIND_FILE && (uint64_t(offset) + LOCAL_HEADER_SIZE + size > archive_size_)) {
            error("[zipfs] Central directory record #%u - %s lies outside the file '%s'.", i, name,
                  path);
            continue;
        }
        if (!enter(name, offset, size, kind)) {
            error("[zipfs] Central directory record #%u - %s could not be entered, from file '%s'.",
                  i, name, path);
            continue;
        }
        // XOR makes the sum independent of the order of the records: 0x5 and 0x3 give 0x6 either
        // way. Records left out above do not count, but a duplicate that enter accepted does.
        checksum_ ^= crc;
    }
    message("[zipfs] %s successfuly mounted [crc_%#x]", path, checksum_);
}

// Walks down from the root and creates what is missing. For "a/b/c.txt" in an empty tree it makes
// the directories "a" and "b" with offset and size 0, then "c.txt" with the record's values. After
// a failure, parents already created stay.
bool zipfs_device_t::enter(const char* name, uint32_t offset, uint32_t size, fs_kind_t kind)
{
    components_t walk(name);
    string_dyn_t component;
    zipfs_dir_t* dir = root_.child;
    if (!walk.next(&component)) return true;  // no components: nothing to enter
    for (;;) {
        const bool last = !walk.more();
        zipfs_entry_t* entry = dir->find(component);
        if (!entry) {
            // Missing parents are made up as directories, so the archive needs no records for
            // them, nor any order of parents before children.
            entry = last ? new_entry(component, offset, size, kind) : new_entry(component, 0, 0, FS_KIND_DIRECTORY);
            if (!entry) return false;
            if (!dir->add(entry)) {
                delete entry;
                return false;
            }
        }
        if (last) return true;  // an existing entry is kept: the first record wins
        // A file cannot hold entries: a record that runs through one is left out.
        if (!entry->child) return false;
        dir = entry->child;
        // A component was known to follow, so false here means that it could not be copied.
        if (!walk.next(&component)) return false;
    }
}

// Follows the whole path from the root, without cutting off the mount point: "/x/a" looks for "x"
// and then for "a" inside it. Repeated slashes do not matter, and an empty path or "/" gives the
// root entry.
zipfs_entry_t* zipfs_device_t::resolve(const string& path) const
{
    components_t walk(path.c_str());
    string_dyn_t component;
    const zipfs_entry_t* entry = &root_;
    while (walk.next(&component)) {
        if (!entry->child) return nullptr;  // a file has no entries below it
        entry = entry->child->find(component);
        if (!entry) return nullptr;
    }
    return const_cast<zipfs_entry_t*>(entry);
}

file_t* zipfs_device_t::open(const string& path)
{
    if (!archive_) return nullptr;
    const zipfs_entry_t* entry = resolve(path);
    if (!entry || entry->kind != FS_KIND_FILE) return nullptr;
    uint8_t header[LOCAL_HEADER_SIZE];
    // The offset is checked first because seek takes a signed 32-bit position.
    if (entry->offset > INT32_MAX || !archive_->seek(static_cast<int32_t>(entry->offset), FS_SEEK_SET)) {
        error("[zipfs] failed seeking local file header (%s)", path.c_str());
        return nullptr;
    }
    if (!archive_->read(header, LOCAL_HEADER_SIZE)) {
        error("[zipfs] failed reading local file header (%s)", path.c_str());
        return nullptr;
    }
    if (get16(header + 8) != 0) {
        error("[zipfs] local header suggests compression, while global header does not! (%s)",
              path.c_str());
        return nullptr;
    }
    // The lengths of the name and the extra field come from the local header, as they may differ
    // from those in the central directory. An offset of 100 with a 5-byte name and no extra field
    // puts the data at 135.
    const uint64_t data = uint64_t(entry->offset) + LOCAL_HEADER_SIZE + get16(header + 26) +
                          get16(header + 28);
    if (data + entry->size > archive_size_ || data > INT32_MAX) {
        error("[zipfs] entry data lies outside the archive (%s)", path.c_str());
        return nullptr;
    }
    return new zipfs_file_t(this, path, entry, static_cast<uint32_t>(data));
}

// A null out turns the call into a test for existence. Entries carry no time of their own, so the
// archive's time is reported.
bool zipfs_device_t::stat(const string& path, fs_stat_t* out)
{
    const zipfs_entry_t* entry = resolve(path);
    if (!entry) return false;
    if (out) {
        out->size = entry->size;
        out->kind = entry->kind;
        out->time = archive_ ? archive_->time() : 0;
    }
    return true;
}

list_t<fs_direntry_t>* zipfs_device_t::read_dir(const string& path, bool full_paths)
{
    const zipfs_entry_t* entry = resolve(path);
    if (!entry) return nullptr;
    // The second test covers a root whose child could not be allocated.
    if (entry->kind != FS_KIND_DIRECTORY || !entry->child) {
        error("[zipfs] error reading a non-directory entry (%s)", path.c_str());
        return nullptr;
    }
    list_t<fs_direntry_t>* list = fs_listing_new();
    if (!list) return nullptr;
    string_dyn_t full;
    // Entries come in the order in which the central directory first named them or something below
    // them.
    for (const zipfs_entry_t* item : entry->child->entries) {
        if (full_paths) {
            full.printf("%s/%s", path.c_str(), item->name.c_str());
            fs_listing_add(list, full, item->kind);
        } else {
            fs_listing_add(list, item->name, item->kind);
        }
    }
    return list;
}

// --- zipfs_file_t ----------------------------------------------------------------------

zipfs_file_t::~zipfs_file_t()
{
    if (device) device->close(this);
    device = nullptr;
}

bool zipfs_file_t::read(void* buffer, uint32_t n)
{
    // The read is all or nothing: with size 10 and position 8, 2 bytes succeed, while 3 fail
    // without moving the position. The 64-bit sum cannot wrap for a large n.
    if (uint64_t(position) + n > entry->size) {
        error = FS_ERROR_SHORT;
        return false;
    }
    file_t* archive = static_cast<zipfs_device_t*>(device)->get_archive();
    // Another file, or open itself, may have moved the shared archive handle since the last read.
    if (!archive->seek(static_cast<int32_t>(data_offset + position), FS_SEEK_SET)) {
        // Qualified because the member named error hides the function here.
        zelvo::error("[zipfs] file seek error (%s)", path.c_str());
        error = FS_ERROR_SEEK;
        return false;
    }
    if (!archive->read(buffer, n)) {
        error = archive->get_error();
        return false;
    }
    position += n;
    error = FS_ERROR_NONE;
    return true;
}

// Moves only the file's own position; the archive is not touched until the next read. With size
// 10, -3 from the end gives 7, and 10 itself is allowed, but -1 or 11 is refused and leaves the
// position unchanged.
bool zipfs_file_t::seek(int32_t offset, fs_seek_t origin)
{
    int64_t target = 0;
    if (origin == FS_SEEK_SET)
        target = offset;
    else if (origin == FS_SEEK_CUR)
        target = int64_t(position) + offset;
    else if (origin == FS_SEEK_END)
        target = int64_t(entry->size) + offset;
    else {
        error = FS_ERROR_SEEK;
        return false;
    }
    if (target < 0 || target > int64_t(entry->size)) {
        error = FS_ERROR_SEEK;
        return false;
    }
    position = static_cast<uint32_t>(target);
    error = FS_ERROR_NONE;
    return true;
}

bool zipfs_file_t::stat(fs_stat_t* out)
{
    if (out) {
        out->size = entry->size;
        out->kind = entry->kind;
        file_t* archive = static_cast<zipfs_device_t*>(device)->get_archive();
        out->time = archive ? archive->time() : 0;
    }
    return true;
}

}  // namespace zelvo
