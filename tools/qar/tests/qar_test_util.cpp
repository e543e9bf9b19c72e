#include "qar_test_util.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"

namespace zelvo::qar_test {

namespace {

std::atomic<unsigned> g_folder_number{0};

}  // namespace

temp_folder_t::temp_folder_t()
{
    const char* base = std::getenv("TMPDIR");
    const std::string root = base && *base ? base : "/tmp";
    path_ = root + "/zx_qar_" + std::to_string(::getpid()) + "_" + std::to_string(g_folder_number++);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

temp_folder_t::~temp_folder_t()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> folder_names(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mounted_archive_t::mounted_archive_t(const std::string& archive, int priority)
    : device_(ufs_mount(FS_DEVICE_ZIP, archive.c_str(), "", true, priority))
{
}

mounted_archive_t::~mounted_archive_t()
{
    if (device_) ufs_unmount(device_);
}

std::string mounted_archive_t::read(const std::string& tree_path)
{
    file_t* file = fs_open(tree_path.c_str(), FS_TYPE_TREE);
    if (!file) return "<missing>";
    std::string bytes(file->size(), '\0');
    if (!bytes.empty() && !file->read(bytes.data(), static_cast<uint32_t>(bytes.size()))) bytes = "<unreadable>";
    delete file;
    return bytes;
}

}  // namespace zelvo::qar_test
