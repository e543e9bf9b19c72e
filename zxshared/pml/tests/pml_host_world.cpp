/*
 * Sets up everything the markup module needs in one object. The constructor starts the host
 * services, writes the given files into a new temporary folder, mounts that folder and calls
 * pml_init last, on top of the started library. The destructor goes the other way: the module
 * first, then the processes, the library, the mount and the files on disk.
 */
#include "zxshared/pml/tests/pml_host_world.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "zxcore/files/ufs.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/pml/pml.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

namespace {

// Reports 64 << 20 = 67108864 bytes for all four sizes, so a run does not depend on the memory of
// the real machine.
void machine_of_64_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = size_t(64) << 20;
}

// Makes the folders of a relative path under root.
void make_folders(const std::string& root, const std::string& path)
{
    // For "font/a/b.font" this makes root/font, then root/font/a. The result of mkdir is ignored
    // because files may share a folder.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir((root + "/" + path.substr(0, slash)).c_str(), 0700);
}

}  // namespace

pml_host_world_t::pml_host_world_t(const std::vector<std::pair<std::string, std::string>>& files)
{
    zxshared_init(os_library_open_program());
    process_list_init();
    sys_clocks_create();
    mm_set_mem_info_source(machine_of_64_mib);
    const char* base = std::getenv("TMPDIR");
    folder_ = std::string(base && *base ? base : "/tmp") + "/zx_pml_XXXXXX";
    // mkdtemp fills in the X's in place. On failure device_ stays null and is_ready() is false.
    if (!mkdtemp(folder_.data())) return;
    for (const auto& [name, bytes] : files) {
        make_folders(folder_, name);
        const std::string path = folder_ + "/" + name;
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
            written_.push_back(path);
        }
    }
    device_ = ufs_mount(FS_DEVICE_DIRECTORY, folder_.c_str(), "", true, 100);
    mm_proc_start();
    zxshared_startup();
    pml_init();
}

pml_host_world_t::~pml_host_world_t()
{
    pml_shutdown();
    process_terminate_all();
    // Gives terminated processes up to 20 frames to finish, so one that never ends cannot hang the
    // destructor.
    for (int frame = 0; frame < 20 && process_frame() != 0; ++frame) {}
    zxshared_shutdown();
    if (device_) ufs_unmount(device_);
    for (const std::string& path : written_) std::remove(path.c_str());
    // The folders, deepest first.
    for (auto path = written_.rbegin(); path != written_.rend(); ++path)
        for (size_t slash = path->rfind('/'); slash > folder_.size(); slash = path->rfind('/', slash - 1))
            rmdir(path->substr(0, slash).c_str());
    // rmdir takes empty folders alone, so this comes last.
    rmdir(folder_.c_str());
    sys_clocks_destroy();
    mm_set_mem_info_source(nullptr);
    unit_system_t::clean_garbage();
}

}  // namespace zelvo
