/*
 * Lists native folders, and reads files through the unified file system while an archive stays
 * mounted for an object's life.
 */
#include "qar_test_util.h"

#include <algorithm>
#include <filesystem>

#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"

namespace zelvo::qar_test {

// A folder that cannot be opened gives an empty list, as the error code keeps opening it from
// throwing.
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
    // The device is null after a failed mount.
    if (device_) ufs_unmount(device_);
}

std::string mounted_archive_t::read(const std::string& tree_path)
{
    file_t* file = fs_open(tree_path.c_str(), FS_TYPE_TREE);
    if (!file) return "<missing>";
    std::string bytes(file->size(), '\0');
    // An empty file skips the read and gives an empty string.
    if (!bytes.empty() && !file->read(bytes.data(), static_cast<uint32_t>(bytes.size()))) bytes = "<unreadable>";
    delete file;
    return bytes;
}

}  // namespace zelvo::qar_test
