// libFuzzer target of the map body (".mbd").
//
// Every input is a map body, loaded into the map tools' world (tools/mapgen/map_world.h:
// a world controller with the road, sign, stamp, city, cut plane, mover, no-weather,
// mission point, prefab, model and buildings classes, a prefab list of one three-exit junction and a
// model list of two entries) that already holds a small map of its own. Checked on every input:
//   - the load neither crashes, reads outside its input (the sanitizers) nor leaks;
//   - a load that fails leaves the item and node arrays as they were, unit for unit, and
//     the start position too;
//   - after a load that succeeds the world saves, and that body loads into an empty world
//     and saves again to the same bytes.
// The world goes back to its own small map after each input.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/management/base_ctrl_unit.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "tools/mapgen/map_recipe.h"
#include "tools/mapgen/map_world.h"
#include "zxcore/files/ufs.h"
#include "zxcore/units/unit_system.h"

// The game's types are hidden inside its code; so are the target's own that name them.
#pragma GCC visibility push(hidden)

namespace zelvo {
namespace {

map_world_t* tools_world = nullptr;
ufs_device_t* prefab_folder = nullptr;  // the prefab list's descriptor
std::string home_body;  // the world's own small map

void world_stop()
{
    delete tools_world;
    tools_world = nullptr;
    ufs_unmount(prefab_folder);
    prefab_folder = nullptr;
}

bool world_start()
{
    fuzz_start();
    tools_world = new map_world_t;
    std::atexit(world_stop);
    if (!tools_world->is_ready()) return false;
    // The prefab list's one descriptor, in a folder mounted at "/fuzz_prefab".
    const char* base = std::getenv("TMPDIR");
    static std::string folder;
    folder = std::string(base && *base ? base : "/tmp") + "/zx_mbd_fuzz_XXXXXX";
    if (!mkdtemp(folder.data())) return false;
    {
        std::ofstream out(folder + "/tee.pdd", std::ios::binary);
        out << prefab_desc_write(prefab_test_junction(3, 1, true));
        if (!out.flush()) return false;
    }
    prefab_folder = ufs_mount(FS_DEVICE_DIRECTORY, folder.c_str(), "/fuzz_prefab", true, 100);
    if (!prefab_folder) return false;
    map_recipe_t recipe;
    std::string error;
    if (!tools_world->set_prefab_list({"/fuzz_prefab/tee.pdd"}, &error)) return false;
    if (!tools_world->set_model_count(2, &error)) return false;
    return map_recipe_parse("start 1 2 3\nnode a 0 0 0\nnode b 30 0 0\nroad a b\ncity b 20 20\n", "home", &recipe,
                            &error) &&
           map_recipe_body(tools_world, recipe, &home_body, &error) && tools_world->load(home_body);
}

std::vector<unit_base_t*> units_of(const owned_units_t& units)
{
    return std::vector<unit_base_t*>(units.data, units.data + units.count);
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!zelvo::world_start()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    if (size > 65536) return 0;
    base_ctrl_u* world = tools_world->world();
    const std::vector<unit_base_t*> items = units_of(world->items);
    const std::vector<unit_base_t*> nodes = units_of(world->nodes);
    const vec3_t start = world->start_position;
    if (!tools_world->load(std::string(reinterpret_cast<const char*>(data), size))) {
        if (units_of(world->items) != items || units_of(world->nodes) != nodes) std::abort();
        if (!(world->start_position == start)) std::abort();
    } else {
        std::string saved;
        if (!tools_world->save(&saved)) std::abort();
        tools_world->clear();
        if (!tools_world->load(saved)) std::abort();
        std::string again;
        if (!tools_world->save(&again) || again != saved) std::abort();
    }
    tools_world->clear();
    if (!tools_world->load(home_body)) std::abort();
    return 0;
}

#pragma GCC visibility pop
