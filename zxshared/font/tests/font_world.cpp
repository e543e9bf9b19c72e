/*
 * Starts enough of the host to load fonts by name, and takes it down again after each test.
 * start() sets up processes, clocks and a fixed memory size, mounts an archive written into a
 * temporary folder, then starts the memory manager and the shared library on top. TearDown() goes
 * the other way: processes first, then the library, the archive and the clocks. The byte builders
 * make the smallest images and texture objects the tests need.
 */
#include "zxshared/font/tests/font_world.h"

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "host/mem_sys.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/ufs.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/temp_dir.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/texobj.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

namespace {

// The same figures on every machine, so the memory manager does not depend on the one running the
// test.
void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 48u * 1024 * 1024;
}

std::string u32(uint32_t value)
{
    std::string bytes;
    // Lowest byte first, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i)));
    return bytes;
}

}  // namespace

std::string test::bitmap_bytes(uint16_t width, uint16_t height)
{
    std::string bytes;
    for (uint16_t v : {width, height, uint16_t(1), uint16_t(1)}) {
        // Low byte first: a width of 256 becomes the bytes 0 and 1. Four such values and eight
        // zero bytes make 16.
        bytes.push_back(char(v));
        bytes.push_back(char(v >> 8));
    }
    return bytes + std::string(8, '\0');
}

std::string test::texture_object_bytes(const std::string& map)
{
    // The name's length stands at byte 4 + 20 + 1 + 8 + 7 = 40 and the name itself at 48, without
    // a closing zero.
    std::string bytes = u32(TEXOBJ_VERSION) + std::string(20, '\0');
    bytes.push_back(char(TEXOBJ_MAP_2D));
    const char settings[8] = {2, 1, 1, 0, 0, 0, 0, 0};
    bytes.append(settings, 8);
    bytes += std::string(7, '\0');
    return bytes + u32(uint32_t(map.size())) + u32(0) + map;
}

void font_world_test::start(const std::vector<std::pair<std::string, std::string>>& archive)
{
    {
        capture_log_t quiet;
        zxshared_init(os_library_open_program());
    }
    // Empties both registries before the host is started, as TearDown does at its end, so nothing
    // registered carries over between tests.
    cmd_registry().shutdown();
    cvar_registry().shutdown();
    ASSERT_TRUE(process_list_init());
    ASSERT_TRUE(sys_clocks_create());
    mm_set_mem_info_source(machine_of_48_mib);
    folder_ = test::temp_dir_create("zx_font");
    zip_writer_t zip;
    for (const auto& [name, bytes] : archive) zip.add(name, bytes);
    test::write_file(folder_ + "/fonts.qar", zip.finish());
    archive_ = ufs_mount(FS_DEVICE_ZIP, (folder_ + "/fonts.qar").c_str(), "", true, 100);
    ASSERT_NE(archive_, nullptr);
    mm_proc_start();
    zxshared_startup();
    // Set once the startup calls are done; if an assertion above ends start() early, TearDown()
    // leaves at once.
    is_started_ = true;
    guard = zxshared_system_process();
    ASSERT_NE(guard, nullptr);
}

void font_world_test::TearDown()
{
    if (!is_started_) return;
    process_terminate_all();
    // Processes end over several frames; the limit of 20 keeps one that will not end from hanging
    // the test.
    for (int i = 0; i < 20 && process_frame() != 0; ++i) {}
    EXPECT_EQ(process_count(), 0u) << "a process outlived the shutdown";
    zxshared_shutdown();
    ufs_unmount(archive_);
    test::temp_dir_remove(folder_);
    sys_clocks_destroy();
    mm_set_mem_info_source(nullptr);
    unit_system_t::clean_garbage();
    cmd_registry().shutdown();
    cvar_registry().shutdown();
}

c_item_t* font_world_test::obtain(const char* name)
{
    return host_api::_mm_obtain_resource(3, string(name), nullptr, 0);
}

mm_manager_t& font_world_test::manager()
{
    // Valid just while the process "mm" runs, so between start() and TearDown().
    return static_cast<mm_proc_t*>(process_get("mm"))->get_manager();
}

size_t font_world_test::heap_usage()
{
    return mem_sys_usage();
}

}  // namespace zelvo
