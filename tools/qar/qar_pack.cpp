/*
 * Packs the contents of one or more folders into a single archive with lower-case names. qar_pack
 * runs the steps in order: it refuses an archive placed inside a packed folder, collects and
 * merges the entries, checks them against the limits, and writes them. A step that fails stops the
 * later ones, but collecting and checking carry on past a problem so that one run can report
 * several. Messages gather in the caller's errors list, while the return value says whether the
 * step held. The archive is built under a temporary name and renamed at the end, so an existing
 * one stays until its replacement is complete.
 */
#include "tools/qar/qar_pack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/qar/zip_writer.h"

namespace zelvo {

namespace {

namespace stdfs = std::filesystem;

// The attribute lets the compiler check the arguments against the pattern. It sits on a separate
// declaration because GCC does not accept it in this place on a definition.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    // Measuring the text uses up args, so the second pass needs its own copy, taken before the
    // first.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size passed includes the terminator, which lands on the null that the string already
    // keeps after its last character.
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

std::string lower_case(std::string text)
{
    // Only A to Z change, whatever the locale; bytes of UTF-8 letters beyond ASCII pass through,
    // so names that differ in the case of such letters stay different.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// One file or folder found under a folder being packed.
struct found_t {
    std::string key;       // the archive name in lower case, without a folder's "/"
    std::string relative;  // the path below its folder, as found
    std::string source;    // the native path
    size_t folder = 0;     // index of the folder given that holds it
    bool is_dir = false;
    // Stays 0 for a folder, which then adds only its record overhead to the archive's size.
    uint64_t size = 0;
};

// The folder without trailing slashes ("/" stays "/").
std::string strip_slashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Adds what one iterator entry is to found; false with a message when it is refused.
bool take_entry(const stdfs::directory_entry& entry, const std::string& relative, size_t folder,
                std::vector<found_t>* found, std::vector<std::string>* errors)
{
    const std::string source = entry.path().string();
    std::error_code ec;
    // The status follows links, so a link to a regular file is packed as the file it points to. A
    // link without a target is refused, either here or in the last branch.
    const stdfs::file_status status = entry.status(ec);
    if (ec) {
        errors->push_back(format("qarpack: cannot read '%s': %s", source.c_str(), ec.message().c_str()));
        return false;
    }
    found_t item;
    item.key = lower_case(relative);
    item.relative = relative;
    item.source = source;
    item.folder = folder;
    if (stdfs::is_directory(status)) {
        // The iterator in gather does not descend into linked folders, so accepting one would
        // leave an empty folder in the archive without a word.
        if (entry.is_symlink(ec)) {
            errors->push_back(format("qarpack: '%s' is a link to a folder; links to folders are not followed",
                                     source.c_str()));
            return false;
        }
        item.is_dir = true;
    } else if (stdfs::is_regular_file(status)) {
        // This size is used for the limits and later promised to the zip writer, so a file that
        // changes before it is copied can be noticed.
        item.size = entry.file_size(ec);
        if (ec) {
            errors->push_back(format("qarpack: cannot read '%s': %s", source.c_str(), ec.message().c_str()));
            return false;
        }
    } else {
        errors->push_back(format("qarpack: '%s' is neither a file nor a folder", source.c_str()));
        return false;
    }
    found->push_back(std::move(item));
    return true;
}

// Adds everything under the folder to found; false with the reasons when anything is refused.
bool gather(const std::string& given, size_t folder, std::vector<found_t>* found,
            std::vector<std::string>* errors)
{
    const std::string root = strip_slashes(given);
    // Length to cut from each found path: "data/" becomes "data", the prefix is 5, and
    // "data/maps/a.txt" leaves "maps/a.txt". The root already ends in its slash, so there it is 1.
    const size_t prefix = root == "/" ? 1 : root.size() + 1;
    std::error_code ec;
    if (!stdfs::is_directory(root, ec)) {
        errors->push_back(format("qarpack: '%s' is not a folder", given.c_str()));
        return false;
    }
    stdfs::recursive_directory_iterator it(root, stdfs::directory_options::none, ec);
    bool ok = true;
    // A refused entry does not end the walk, so the other bad entries of the folder are reported
    // too. An iterator error also ends the walk, and only ec tells that from a normal end.
    for (; !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec))
        if (!take_entry(*it, it->path().string().substr(prefix), folder, found, errors)) ok = false;
    if (ec) {
        errors->push_back(format("qarpack: cannot read the folder '%s': %s", given.c_str(), ec.message().c_str()));
        return false;
    }
    return ok;
}

// Whether the native path lies inside the folder.
bool is_inside(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    // The archive need not exist yet, so the weak form is used: it resolves links and ".." in the
    // part that exists and keeps the rest.
    const std::string p = stdfs::weakly_canonical(path, ec).string();
    if (ec) return false;
    const std::string f = stdfs::weakly_canonical(folder, ec).string();
    if (ec) return false;
    // The separator test keeps "/a/pack2/x" from counting as inside "/a/pack". A folder that
    // already ends in a slash, such as the root, needs no further one. The size test comes first
    // so that p[f.size()] is a real character.
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && (f.back() == '/' || p[f.size()] == '/');
}

// Turns the found items into entries; the items that share a name are refused, except one
// folder that several of the folders given hold under the same name.
bool merge(std::vector<found_t>* found, std::vector<qar_entry_t>* entries, std::vector<std::string>* errors)
{
    // Equal keys must be neighbours for the grouping below. The folder index puts the item from
    // the folder given first at the head of its group, and the relative path fixes the rest, since
    // the order of a directory walk is not specified.
    std::sort(found->begin(), found->end(), [](const found_t& a, const found_t& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.folder != b.folder) return a.folder < b.folder;
        return a.relative < b.relative;
    });
    bool ok = true;
    // Each group of equal keys gives one entry, taken from its first item, even when the group is
    // refused; on false the entries are therefore filled but not fit to pack.
    for (size_t first = 0; first < found->size();) {
        size_t end = first + 1;
        while (end < found->size() && (*found)[end].key == (*found)[first].key) ++end;
        const found_t& a = (*found)[first];
        for (size_t i = first + 1; i < end; ++i) {
            const found_t& b = (*found)[i];
            // "maps" in two given folders merges quietly. "Maps" beside "maps" is refused even
            // when both are folders, and so is a file sharing its name with a folder or another
            // file.
            if (a.is_dir && b.is_dir && a.relative == b.relative) continue;
            ok = false;
            if (a.relative == b.relative)
                errors->push_back(format("qarpack: '%s' and '%s' would both be '%s' in the archive",
                                         a.source.c_str(), b.source.c_str(), a.key.c_str()));
            else
                errors->push_back(format("qarpack: '%s' and '%s' differ only in case and would both be '%s' in the archive",
                                         a.source.c_str(), b.source.c_str(), a.key.c_str()));
        }
        qar_entry_t entry;
        // The slash is added only after grouping; with it in the key, a file "a" and a folder "a"
        // would not meet.
        entry.name = a.is_dir ? a.key + "/" : a.key;
        entry.source = a.source;
        entry.is_dir = a.is_dir;
        entry.size = a.size;
        entries->push_back(std::move(entry));
        first = end;
    }
    // The added slashes change the order: "maps" sorts before "maps-old", but "maps/" comes after
    // "maps-old/", as '-' is less than '/'. A folder still precedes its contents.
    std::sort(entries->begin(), entries->end(),
              [](const qar_entry_t& a, const qar_entry_t& b) { return a.name < b.name; });
    return ok;
}

// The archive's temporary file, written through stdio.
class file_output_t : public zip_output_t {
public:
    explicit file_output_t(FILE* file) : file_(file) {}

    bool write(const void* data, size_t size) override
    {
        if (std::fwrite(data, 1, size, file_) == size) return true;
        // Saved at once, because later library calls may change errno before write_entries makes
        // its message.
        error_ = errno;
        return false;
    }

    bool patch(uint64_t offset, const void* data, size_t size) override
    {
        // Overwrites bytes already written, then returns to the end so that the next write appends
        // again.
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0 || !write(data, size) ||
            fseeko(file_, 0, SEEK_END) != 0) {
            // A failed write has stored its own code, which is kept; a failed seek has not, so
            // errno is taken here.
            if (!error_) error_ = errno;
            return false;
        }
        return true;
    }

    int get_error() const { return error_; }

private:
    FILE* file_;
    int error_ = 0;
};

// Copies one source file into the writer; false with the reason.
bool write_file_entry(zip_writer_t* writer, const qar_entry_t& entry, std::vector<std::string>* errors)
{
    FILE* source = std::fopen(entry.source.c_str(), "rb");
    if (!source) {
        errors->push_back(format("qarpack: cannot read '%s': %s", entry.source.c_str(), std::strerror(errno)));
        return false;
    }
    int read_error = 0;
    // The writer pulls the data through this callback. A short count can mean the end of the file
    // or a read error, and only ferror separates them, so the error is remembered for the message
    // below.
    const bool ok = writer->add_stream(entry.name, entry.size, [&](void* buffer, size_t size) {
        const size_t got = std::fread(buffer, 1, size, source);
        if (got < size && std::ferror(source)) read_error = errno;
        return got;
    });
    std::fclose(source);
    if (ok) return true;
    // Three failures are told apart: a read error, a file that no longer matches its recorded
    // size, and a broken output. The last adds nothing here, since write_entries reports it.
    if (read_error)
        errors->push_back(format("qarpack: cannot read '%s': %s", entry.source.c_str(), std::strerror(read_error)));
    else if (writer->is_ok())
        errors->push_back(format("qarpack: '%s' changed while it was packed", entry.source.c_str()));
    return false;
}

// Writes every entry and the directory into the open temporary file; false with the reason.
bool write_entries(FILE* file, const std::vector<qar_entry_t>& entries, const std::string& temporary,
                   std::vector<std::string>* errors)
{
    file_output_t output(file);
    zip_writer_t writer(&output);
    for (const qar_entry_t& entry : entries) {
        const bool ok = entry.is_dir ? writer.add_dir(entry.name) : write_file_entry(&writer, entry, errors);
        // The writer's state is tested before the entry's own result: an output failure goes to
        // the shared message below, while a failed source file has already given its reason.
        if (!writer.is_ok()) break;
        if (!ok) return false;
    }
    if (writer.is_ok()) writer.write_directory();
    // Stdio may still hold data in its buffer, so a full disk can show up only at this flush.
    if (writer.is_ok() && std::fflush(file) == 0) return true;
    const int code = output.get_error() ? output.get_error() : errno;
    errors->push_back(format("qarpack: cannot write '%s': %s", temporary.c_str(), std::strerror(code)));
    return false;
}

// The permissions a newly created file gets (0666 less the umask).
mode_t new_file_mode()
{
    // The mask can be read only by setting it, so it is put back at once. It belongs to the whole
    // process, and a file created by another thread in between would get the zero mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this gives 0644.
    return 0666 & ~mask;
}

}  // namespace

bool qar_collect(const std::vector<std::string>& folders, std::vector<qar_entry_t>* entries,
                 std::vector<std::string>* errors)
{
    std::vector<found_t> found;
    bool ok = true;
    for (size_t i = 0; i < folders.size(); ++i)
        if (!gather(folders[i], i, &found, errors)) ok = false;
    entries->clear();
    // merge stands first so that it runs even after a folder was refused, and name clashes are
    // reported in the same run.
    return merge(&found, entries, errors) && ok;
}

bool qar_check_limits(const std::vector<qar_entry_t>& entries, std::vector<std::string>* errors)
{
    bool ok = true;
    // Adds up the finished archive before anything is written: the end record, then for each entry
    // its overhead, which depends on the name's length, and its full data size.
    uint64_t archive_size = zip_writer_t::END_RECORD_SIZE;
    for (const qar_entry_t& entry : entries) {
        // For a folder the length includes the trailing slash.
        if (entry.name.size() > QAR_MAX_NAME) {
            errors->push_back(format("qarpack: the name '%s' is %zu bytes long; the game reads names of at most %zu bytes",
                                     entry.name.c_str(), entry.name.size(), QAR_MAX_NAME));
            ok = false;
        }
        if (entry.size > QAR_MAX_FILE_SIZE) {
            errors->push_back(format("qarpack: '%s' is %llu bytes; an archive holds files of at most %llu bytes",
                                     entry.source.c_str(), static_cast<unsigned long long>(entry.size),
                                     static_cast<unsigned long long>(QAR_MAX_FILE_SIZE)));
            ok = false;
        }
        archive_size += zip_writer_t::entry_overhead(entry.name.size()) + entry.size;
    }
    if (entries.empty()) {
        errors->push_back("qarpack: nothing to pack; the game refuses an archive without entries");
        ok = false;
    }
    if (entries.size() > QAR_MAX_ENTRIES) {
        errors->push_back(format("qarpack: %zu files and folders; the game reads at most %zu in an archive",
                                 entries.size(), QAR_MAX_ENTRIES));
        ok = false;
    }
    if (archive_size > QAR_MAX_ARCHIVE_SIZE) {
        errors->push_back(format("qarpack: the archive would be %llu bytes; the game reads archives of at most %llu bytes",
                                 static_cast<unsigned long long>(archive_size),
                                 static_cast<unsigned long long>(QAR_MAX_ARCHIVE_SIZE)));
        ok = false;
    }
    return ok;
}

bool qar_write(const std::vector<qar_entry_t>& entries, const std::string& archive,
               std::vector<std::string>* errors)
{
    // The temporary file lies in the archive's own directory, because rename cannot move a file
    // between file systems. mkstemp replaces the X's in place, so the string afterwards holds the
    // real name.
    std::string temporary = archive + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        errors->push_back(format("qarpack: cannot create a temporary file beside '%s': %s", archive.c_str(),
                                 std::strerror(errno)));
        return false;
    }
    FILE* file = ::fdopen(descriptor, "wb");
    // Without a stream the descriptor still has to be closed by hand; once fdopen succeeds, fclose
    // closes it too.
    if (!file) {
        errors->push_back(format("qarpack: cannot write '%s': %s", temporary.c_str(), std::strerror(errno)));
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return false;
    }
    // mkstemp makes the file readable and writable by its owner only, so the archive gets the
    // permissions of an ordinary new file.
    bool ok = ::fchmod(descriptor, new_file_mode()) == 0;
    if (!ok)
        errors->push_back(format("qarpack: cannot write '%s': %s", temporary.c_str(), std::strerror(errno)));
    ok = ok && write_entries(file, entries, temporary, errors);
    // The file is closed on success and failure alike, but a failed close is reported only when no
    // earlier step has given a reason.
    if (std::fclose(file) != 0 && ok) {
        errors->push_back(format("qarpack: cannot write '%s': %s", temporary.c_str(), std::strerror(errno)));
        ok = false;
    }
    // The rename replaces an existing archive in one step; on any failure before it, the old one
    // remains and only the temporary file is removed.
    if (ok && std::rename(temporary.c_str(), archive.c_str()) != 0) {
        errors->push_back(format("qarpack: cannot rename '%s' to '%s': %s", temporary.c_str(), archive.c_str(),
                                 std::strerror(errno)));
        ok = false;
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool qar_pack(const std::vector<std::string>& folders, const std::string& archive,
              std::vector<std::string>* errors)
{
    bool ok = true;
    for (const std::string& folder : folders) {
        // An archive from an earlier run inside the folder would otherwise be gathered into the
        // new one. All folders are tested before giving up, so each offending one is named.
        if (is_inside(archive, folder)) {
            errors->push_back(format("qarpack: the archive '%s' lies inside the folder '%s' being packed",
                                     archive.c_str(), folder.c_str()));
            ok = false;
        }
    }
    if (!ok) return false;
    std::vector<qar_entry_t> entries;
    if (!qar_collect(folders, &entries, errors)) return false;
    if (!qar_check_limits(entries, errors)) return false;
    return qar_write(entries, archive, errors);
}

}  // namespace zelvo
