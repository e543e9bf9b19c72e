/*
 * File helpers for tests: a unique folder is created, filled and read through plain paths, and
 * removed with everything in it.
 */
#include "zxcore/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelvo::test {

std::string temp_dir_create(const char* prefix)
{
    std::string base = testing::TempDir();
    if (!base.empty() && base.back() != '/') base += '/';
    std::string pattern = base + (prefix ? prefix : "zx") + "_XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name on
    // success.
    if (!::mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot create a temporary folder " << pattern;
        return std::string();
    }
    return pattern;
}

void temp_dir_remove(const std::string& path)
{
    // An empty path is what temp_dir_create returns on failure, so its result can be passed here
    // unchecked.
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, the same as an empty file; exists tells them
// apart.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace zelvo::test
