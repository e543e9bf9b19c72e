#include "console_test_util.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zelvo {

temp_folder_t::temp_folder_t()
{
    std::string pattern = testing::TempDir() + "zxcons_XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
}

temp_folder_t::~temp_folder_t()
{
    if (path_.empty()) return;
    if (DIR* dir = opendir(path_.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") std::remove((path_ + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(path_.c_str());
}

void temp_folder_t::write(const std::string& name, const std::string& text) const
{
    std::ofstream out(path_ + "/" + name, std::ios::binary);
    out << text;
}

std::string temp_folder_t::read(const std::string& name) const
{
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool temp_folder_t::exists(const std::string& name) const
{
    return access((path_ + "/" + name).c_str(), F_OK) == 0;
}

mounted_folder_t::mounted_folder_t(const char* mount_point)
{
    device_ = ufs_mount(FS_DEVICE_DIRECTORY, path().c_str(), mount_point, false, 650);
}

mounted_folder_t::~mounted_folder_t()
{
    ufs_unmount(device_);
}

}  // namespace zelvo
