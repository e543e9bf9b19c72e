#include "fuzz/fuzz_map_world.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "tools/mapgen/testing/map_road_defs.h"
#include "zxcore/files/ufs.h"

namespace zelvo {

namespace {

map_world_t* tools_world = nullptr;
ufs_device_t* prefab_folder = nullptr;  // the prefab list's descriptor
ufs_device_t* defs_folder = nullptr;    // the road definitions, at "/def/world"

void world_stop()
{
    delete tools_world;
    tools_world = nullptr;
    ufs_unmount(prefab_folder);
    prefab_folder = nullptr;
    ufs_unmount(defs_folder);
    defs_folder = nullptr;
}

}  // namespace

map_world_t* fuzz_map_world_start()
{
    if (tools_world) return tools_world;
    fuzz_start();
    tools_world = new map_world_t;
    std::atexit(world_stop);
    if (!tools_world->is_ready()) return nullptr;
    const char* base = std::getenv("TMPDIR");
    static std::string folder;
    folder = std::string(base && *base ? base : "/tmp") + "/zx_map_fuzz_XXXXXX";
    if (!mkdtemp(folder.data())) return nullptr;
    {
        std::ofstream out(folder + "/tee.pdd", std::ios::binary);
        out << prefab_desc_write(prefab_test_junction(3, 1, true));
        if (!out.flush()) return nullptr;
    }
    prefab_folder = ufs_mount(FS_DEVICE_DIRECTORY, folder.c_str(), "/fuzz_prefab", true, 100);
    if (!prefab_folder) return nullptr;
    // Before the world data is made, which reads them: the roads of the maps the targets
    // build take their geometry and bounds from these.
    if (!write_map_road_defs(folder)) return nullptr;
    defs_folder = ufs_mount(FS_DEVICE_DIRECTORY, folder.c_str(), "/def/world", true, 101);
    if (!defs_folder) return nullptr;
    std::string error;
    if (!tools_world->set_prefab_list({"/fuzz_prefab/tee.pdd"}, &error)) return nullptr;
    if (!tools_world->set_model_count(2, &error)) return nullptr;
    return tools_world;
}

}  // namespace zelvo
