/*
 * Backs the tests' folders with the shared temporary directory and file helpers, joining each name
 * to the folder's path with a slash. The mounted kind can mount at once, because its base has made
 * the folder by then.
 */
#include "console_test_util.h"

#include "zxcore/testing/temp_dir.h"

namespace zelvo {

temp_folder_t::temp_folder_t() : path_(test::temp_dir_create("zxcons")) {}

temp_folder_t::~temp_folder_t()
{
    test::temp_dir_remove(path_);
}

void temp_folder_t::write(const std::string& name, const std::string& text) const
{
    test::write_file(path_ + "/" + name, text);
}

std::string temp_folder_t::read(const std::string& name) const
{
    return test::read_file(path_ + "/" + name);
}

bool temp_folder_t::exists(const std::string& name) const
{
    return test::exists(path_ + "/" + name);
}

mounted_folder_t::mounted_folder_t(const char* mount_point)
{
    device_ = ufs_mount(FS_DEVICE_DIRECTORY, path().c_str(), mount_point, false, 650);
}

mounted_folder_t::~mounted_folder_t()
{
    // Runs before the base destructor, so the mount ends while its folder still exists.
    ufs_unmount(device_);
}

}  // namespace zelvo
