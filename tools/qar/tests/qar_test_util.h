// Helpers of the archive tool tests: the shared temporary folders and native files, folder
// listings, and a tree of the unified file system with one archive mounted.
#pragma once

#include <string>
#include <vector>

#include "zxcore/testing/temp_dir.h"

namespace zelvo {

class ufs_device_t;

namespace qar_test {

using temp_folder_t = test::temp_dir_t;
using test::read_file;
using test::write_file;

// The names in a native folder, sorted.
std::vector<std::string> folder_names(const std::string& path);

// An archive mounted at the empty mount point for the life of the object.
class mounted_archive_t {
public:
    explicit mounted_archive_t(const std::string& archive, int priority = 50);
    ~mounted_archive_t();
    ufs_device_t* device() const { return device_; }
    // The bytes of a tree path; "<missing>" when it cannot be opened, "<unreadable>" when
    // it cannot be read whole.
    static std::string read(const std::string& tree_path);
    mounted_archive_t(const mounted_archive_t&) = delete;
    mounted_archive_t& operator=(const mounted_archive_t&) = delete;

private:
    ufs_device_t* device_;
};

}  // namespace qar_test
}  // namespace zelvo
