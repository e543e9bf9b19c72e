// Kinds and codes shared by files and file system devices.
#pragma once

#include <cstdint>

namespace zelvo {

// The kind of path that names a file.
enum fs_type_t : int32_t {
    FS_TYPE_TREE = 0,    // a path of the unified tree, beginning with "/"
    FS_TYPE_NATIVE = 1,  // a native operating-system path
};

// The kind of an entry: what a status or a listing reports.
enum fs_kind_t : uint32_t {
    FS_KIND_FILE = 0,       // a file
    FS_KIND_DIRECTORY = 1,  // a directory
};

// Where a seek counts from.
enum fs_seek_t : uint32_t {
    FS_SEEK_SET = 0,  // from the beginning of the file
    FS_SEEK_CUR = 1,  // from the position
    FS_SEEK_END = 2,  // from the end of the file
};

// The error of the last operation on a file.
enum fs_error_t : int32_t {
    FS_ERROR_NONE = 0,
    FS_ERROR_UNSUPPORTED = 1,  // the operation is not supported by this kind of file
    FS_ERROR_SHORT = 2,        // a read or write transferred fewer bytes than asked
    FS_ERROR_SEEK = 3,         // unknown seek origin, or a seek the system refused
    FS_ERROR_STAT = 4,         // the status of the open file could not be read
};

// The status of a path or an open file.
struct fs_stat_t {
    int32_t time = 0;   // last modification, seconds since 1970-01-01 UTC
    uint32_t size = 0;  // bytes
    fs_kind_t kind = FS_KIND_FILE;
};

}  // namespace zelvo
