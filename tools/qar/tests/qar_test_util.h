// Helpers of the archive tool tests: a temporary folder per test, native files written and
// read whole, and a tree of the unified file system with one archive mounted.
#pragma once

#include <string>
#include <vector>

namespace zelvo {

class ufs_device_t;

namespace qar_test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at destruction.
class temp_folder_t {
public:
    temp_folder_t();
    ~temp_folder_t();
    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string at(const std::string& relative) const { return path_ + "/" + relative; }
    temp_folder_t(const temp_folder_t&) = delete;
    temp_folder_t& operator=(const temp_folder_t&) = delete;

private:
    std::string path_;
};

// Writes bytes to a native file, creating its folders.
void write_file(const std::string& path, const std::string& bytes);
// The bytes of a native file; "<missing>" when it cannot be opened.
std::string read_file(const std::string& path);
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
