// libFuzzer target of the prefab descriptor load.
//
// Each input is written as the file "/in.pdd" of a folder mounted at the tree's root and
// obtained through the host's memory manager as the game obtains a descriptor, in a small
// world of the host (the scheduler, the memory manager and the shared library, the game's
// table bound to this program). Checked on every input:
//   - the load neither crashes, reads outside the file (the sanitizers) nor leaks;
//   - a descriptor that loads holds at least its version word, and that word is 14;
//   - a refused file leaves no item of its path in the manager.
// The descriptor's item is destroyed afterwards, so every input is loaded afresh.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/engine_api.h"
#include "game/vehicle/prefab_desc.h"
#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "zxcore/files/ufs.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {
namespace {

bool is_ready = false;
std::string file_path;

void machine_of_64_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = size_t(64) << 20;
}

// Ends every process before the program's static pools go, so that the leak check at exit
// finds the world released.
void world_stop()
{
    process_terminate_all();
    for (int frame = 0; frame < 50 && process_frame() != 0; ++frame) {}
    zxshared_shutdown();
}

bool world_start()
{
    fuzz_start();
    zxshared_init(os_library_open_program());
    engine_api_bind(os_library_open_program());
    process_list_init();
    sys_clocks_create();
    mm_set_mem_info_source(machine_of_64_mib);
    const char* base = std::getenv("TMPDIR");
    static std::string folder;
    folder = std::string(base && *base ? base : "/tmp") + "/zx_pdd_fuzz_XXXXXX";
    if (!mkdtemp(folder.data())) return false;
    file_path = folder + "/in.pdd";
    static ufs_device_t* files = nullptr;
    files = ufs_mount(FS_DEVICE_DIRECTORY, folder.c_str(), "", true, 100);
    if (!files) return false;
    mm_proc_start();
    zxshared_startup();
    std::atexit(world_stop);
    return true;
}

bool write_input(const uint8_t* data, size_t size)
{
    FILE* out = std::fopen(file_path.c_str(), "wb");
    if (!out) return false;
    const bool is_written = size == 0 || std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && is_written;
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelvo::is_ready = zelvo::world_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    if (!is_ready || size > 4096 || !write_input(data, size)) return 0;
    prefab_desc_u* desc = prefab_desc_obtain("/in.pdd");
    mm_manager_t* manager = mm_get_active();
    if (!desc) {
        if (manager && manager->find("/in.pdd")) std::abort();
        return 0;
    }
    c_item_t* item = desc->item;
    if (!item || !item->data || item->size < 4) std::abort();
    uint32_t version = 0;
    std::memcpy(&version, item->data, sizeof version);
    if (version != PREFAB_DESC_VERSION) std::abort();
    item->destroy();
    process_frame();
    return 0;
}
