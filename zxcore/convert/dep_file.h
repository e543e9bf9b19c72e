// Dependency files of converted resources.
//
// A converted resource (under "rsrc") is made from sources (under "base" and
// "base_test"); its dependency file lists them so that the converting device can tell
// whether it must be made again. The dependency file of the tree path p is p followed by
// ".dep", reached through the tree's dependency mount (the native ".dep" directory).
// It holds one tree path per line, ended by CR LF; the first line is the primary source.
// When read, only the first blank-separated word of each line counts and empty lines are
// skipped.
#pragma once

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/files/ufs_device.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

// The priorities of the mount that holds dependency files.
inline constexpr priority_range_t RES_DEPS_RANGE = {-1, 1};

// The sources of one converted resource: entry 0 the primary source, the rest the further
// sources. A value owned by whoever builds or reads it (the converter, the converting
// device's check).
class res_deps_t : public array_dyn_t<string_dyn_t> {
public:
    // Appends the primary source; when the list already holds entries the error
    // "Attempt to set multiple primary sources." is reported first (the path is still
    // appended). False only when there is no memory.
    bool add_primary_source(const string& path);
    // Appends a further source; on an empty list the error "Attempt to set dependency
    // without setting the primary source first." is reported first (the path is still
    // appended, as entry 0). False only when there is no memory.
    bool add(const string& path);
    // The entry at index; an index at or past the count is reported by the array's
    // boundary check.
    const string& get(unsigned index) const { return (*this)[index]; }

    // Writes the list to the dependency file of the resource, created through the tree
    // within RES_DEPS_RANGE. "Error creating dependency file '%s'." (the dependency
    // file's path) and false when it cannot be created or written.
    bool write(const string& resource_path) const;
    // Appends the first word of each line of the resource's dependency file (the list is
    // not emptied first). False without a message when there is no dependency file; false
    // with "Error processing dependency file '%s'." when it cannot be read or a line holds
    // no word.
    bool read(const string& resource_path);
    // Removes the resource's dependency file through the tree within RES_DEPS_RANGE.
    static bool remove_file(const string& resource_path);
    // out = the tree path of the resource's dependency file; false when it does not fit.
    static bool get_file_path(mstring_t* out, const string& resource_path);
};

}  // namespace zelvo
