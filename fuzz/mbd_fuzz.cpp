// libFuzzer target of the map body (".mbd").
//
// Every input is a map body, loaded into the map tools' world (fuzz_map_world.h) that
// already holds a small map of its own. Checked on every input:
//   - the load neither crashes, reads outside its input (the sanitizers) nor leaks;
//   - a load that fails leaves the item and node arrays as they were, unit for unit, and
//     the start position too;
//   - after a load that succeeds the world saves, and that body loads into an empty world
//     and saves again to the same bytes.
// The world goes back to its own small map after each input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_map_world.h"
#include "game/management/base_ctrl_unit.h"
#include "tools/mapgen/map_recipe.h"
#include "zxcore/units/unit_system.h"

// The game's types are hidden inside its code; so are the target's own that name them.
#pragma GCC visibility push(hidden)

namespace zelvo {
namespace {

map_world_t* tools_world = nullptr;
std::string home_body;  // the world's own small map

bool world_start()
{
    tools_world = fuzz_map_world_start();
    if (!tools_world) return false;
    map_recipe_t recipe;
    std::string error;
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
