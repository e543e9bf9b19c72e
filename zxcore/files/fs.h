// Path operations by kind of path.
//
// The entry points of the file system: each takes a path and its fs_type_t and hands the
// call to the tree root (FS_TYPE_TREE) or to the native device (FS_TYPE_NATIVE). A kind
// of path other than those two is refused with an error. Nothing here guesses the kind of
// a path from its characters.
#pragma once

#include "zxcore/collections/list.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs_direntry.h"

namespace zelvo {

// A file for reading, or null. A tree path must begin with "/"; one that does not is
// reported as "[fs] fs_open called with invalid path \"%s\"".
file_t* fs_open(const string& path, fs_type_t type);
// A file for writing (truncated, directories created), or null.
file_t* fs_create(const string& path, fs_type_t type);
// A file for writing at its end (directories created), or null.
file_t* fs_append(const string& path, fs_type_t type);
bool fs_remove(const string& path, fs_type_t type);
bool fs_mkdir(const string& path, fs_type_t type);
bool fs_rmdir(const string& path, fs_type_t type);
// False when the path does not exist; out may be null.
bool fs_stat(const string& path, fs_stat_t* out, fs_type_t type);
// A new listing that the caller deletes, or null (a tree listing is never null).
list_t<fs_direntry_t>* fs_read_dir(const string& path, bool full_paths, fs_type_t type);
// The files under path, with full paths, whose names end with extension (every file for
// the empty extension); with recursive, sub-directories are searched depth first where
// they are listed (at most FS_MATCH_MAX_DEPTH levels deep). Directories are not listed.
// A new list that the caller deletes; null only when there is no memory for it.
list_t<fs_direntry_t>* fs_match_files(const string& path, fs_type_t type, const string& extension,
                                      bool recursive);

// How many directory levels fs_match_files descends below its path; a symbolic link that
// leads back up cannot make the search endless.
inline constexpr unsigned FS_MATCH_MAX_DEPTH = 32;

}  // namespace zelvo
