// libFuzzer target of the map editor's deleted-items undo step (edit_undo.h), the record
// after its kind word.
//
// Every input is replayed into the map tools' world (fuzz_map_world.h) that holds a small
// map of its own. Checked on every input:
//   - the replay neither crashes, reads outside its input (the sanitizers) nor leaks;
//   - afterwards every item of the world holds a node of the world's array in each slot,
//     and every node's links name items of the world's array or nothing.
// The world goes back to its own small map after each input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_map_world.h"
#include "game/editor/edit_undo.h"
#include "game/management/base_ctrl_unit.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "tools/mapgen/map_recipe.h"

// The game's types are hidden inside its code; so are the target's own that name them.
#pragma GCC visibility push(hidden)

namespace zelvo {
namespace {

map_world_t* tools_world = nullptr;
std::string home_body;

bool world_start()
{
    tools_world = fuzz_map_world_start();
    if (!tools_world) return false;
    map_recipe_t recipe;
    std::string error;
    return map_recipe_parse("node a 0 0 0\nnode b 30 0 0\nroad a b\n", "home", &recipe, &error) &&
           map_recipe_body(tools_world, recipe, &home_body, &error) && tools_world->load(home_body);
}

bool holds(const owned_units_t& units, const unit_base_t* unit)
{
    for (unsigned i = 0; i < units.count; ++i)
        if (units.data[i] == unit) return true;
    return false;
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
    map_bytes_file_t file(std::string(reinterpret_cast<const char*>(data), size));
    undo_restore_deleted(world, &file);
    for (unsigned i = 0; i < world->items.count; ++i) {
        const auto* item = static_cast<const kdop_item_u*>(world->items.data[i]);
        const uint32_t count = item ? item->get_node_count() : 0;
        for (uint32_t k = 0; k < count; ++k)
            if (!holds(world->nodes, item->get_node(k))) std::abort();
    }
    for (unsigned j = 0; j < world->nodes.count; ++j) {
        const auto* node = static_cast<const node_item_u*>(world->nodes.data[j]);
        if (!node) std::abort();
        for (const kdop_item_u* link : {node->forward_edge.get_raw(), node->backward_edge.get_raw()})
            if (link && !holds(world->items, link)) std::abort();
    }
    tools_world->clear();
    if (!tools_world->load(home_body)) std::abort();
    return 0;
}

#pragma GCC visibility pop
