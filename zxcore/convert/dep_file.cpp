/*
 * Keeps the sources of a converted resource as a list and moves that list to and from a text file
 * in the tree. Adding only appends, so entry 0 is the primary source only when callers add it
 * first. write puts one entry on each line, and read takes back the first word of each. Writing,
 * reading and removing all derive the file's name through get_file_path and stay within
 * RES_DEPS_RANGE, so they mean the same file for the same resource path.
 */
#include "zxcore/convert/dep_file.h"

#include "zxcore/files/text_lines.h"
#include "zxcore/files/ufs_root.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool append_entry(res_deps_t* list, const string& path)
{
    string_dyn_t* entry = list->append();
    return entry && entry->assign(path);
}

}  // namespace

bool res_deps_t::get_file_path(mstring_t* out, const string& resource_path)
{
    // The suffix is added, not exchanged: "/a.bin" gives "/a.bin.dep", so resources that differ
    // only in their extension keep separate files.
    return out->assign(resource_path) && out->append(".dep");
}

bool res_deps_t::add_primary_source(const string& path)
{
    if (count != 0) error("Attempt to set multiple primary sources.");
    return append_entry(this, path);
}

bool res_deps_t::add(const string& path)
{
    if (count == 0) error("Attempt to set dependency without setting the primary source first.");
    return append_entry(this, path);
}

bool res_deps_t::write(const string& resource_path) const
{
    string_dyn_t dep_path;
    ufs_root_t* root = ufs_get_root();
    file_t* file = nullptr;
    // The path is built before root is tested, so the error below can name the file even when
    // there is no tree.
    if (get_file_path(&dep_path, resource_path) && root)
        file = root->create_in_range(dep_path, RES_DEPS_RANGE);
    if (!file) {
        error("Error creating dependency file '%s'.", dep_path.c_str());
        return false;
    }
    bool written = true;
    string_dyn_t line;
    for (const string_dyn_t& entry : *this) {
        line.printf("%s\r\n", entry.c_str());
        if (!file->write(line.c_str(), static_cast<uint32_t>(line.length()))) {
            written = false;
            // Leaves the loop instead of returning, so that the file is deleted after a failed
            // write too.
            break;
        }
    }
    delete file;
    if (!written) error("Error creating dependency file '%s'.", dep_path.c_str());
    return written;
}

bool res_deps_t::read(const string& resource_path)
{
    string_dyn_t dep_path;
    ufs_root_t* root = ufs_get_root();
    if (!root || !get_file_path(&dep_path, resource_path)) return false;
    file_t* file = root->open_in_range(dep_path, RES_DEPS_RANGE);
    if (!file) return false;
    array_dyn_t<string_dyn_t>* lines = fs_read_text_file(*file);
    delete file;
    if (!lines) {
        error("Error processing dependency file '%s'.", dep_path.c_str());
        return false;
    }
    bool good = true;
    for (const string_dyn_t& line : *lines) {
        const char* start = line.c_str();
        while (is_blank(*start)) ++start;
        // start and end enclose the first word: in "/a.src x" end stops at the blank and 6
        // characters are copied.
        const char* end = start;
        while (*end && !is_blank(*end)) ++end;
        if (end == start) {
            error("Error processing dependency file '%s'.", dep_path.c_str());
            // Entries taken from earlier lines stay in the list, so after false it may hold only a
            // part of the sources.
            good = false;
            break;
        }
        string_dyn_t* entry = append();
        if (entry) entry->copy(string(start), 0, 0, size_t(end - start));
    }
    delete lines;
    return good;
}

bool res_deps_t::remove_file(const string& resource_path)
{
    string_dyn_t dep_path;
    ufs_root_t* root = ufs_get_root();
    if (!root || !get_file_path(&dep_path, resource_path)) return false;
    return root->remove_in_range(dep_path, RES_DEPS_RANGE);
}

}  // namespace zelvo
