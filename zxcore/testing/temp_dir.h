// Temporary folders and native files for tests.
//
// Every test that needs a folder on disk takes it from here: a fresh folder under the
// test framework's temporary folder (TEST_TMPDIR or TMPDIR, else the system's), never a
// hard-coded path, so parallel test programs and runs never meet.
#pragma once

#include <string>

namespace zelvo::test {

// Creates a new empty folder whose name starts with prefix; its path without a trailing
// "/", or "" when it could not be made (the failure is reported to the running test).
std::string temp_dir_create(const char* prefix);
// Removes the folder with everything in it; "" is ignored.
void temp_dir_remove(const std::string& path);

// A fresh temporary folder, removed with everything in it at destruction.
class temp_dir_t {
public:
    explicit temp_dir_t(const char* prefix = "zx") : path_(temp_dir_create(prefix)) {}
    ~temp_dir_t() { temp_dir_remove(path_); }
    temp_dir_t(const temp_dir_t&) = delete;
    temp_dir_t& operator=(const temp_dir_t&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string at(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Writes bytes to a native file, creating its folders.
void write_file(const std::string& path, const std::string& bytes);
// The bytes of a native file ("" when missing).
std::string read_file(const std::string& path);
bool exists(const std::string& path);

}  // namespace zelvo::test
