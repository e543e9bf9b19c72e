// libFuzzer target of the map editor's settings file ("/home/edit.ini", edit_settings.h).
//
// Every input is a settings file, read into four fresh templates over the map tools' world
// (fuzz_map_world.h) that holds a small map of its own. Checked on every input:
//   - the read neither crashes, reads outside its input (the sanitizers) nor leaks;
//   - every template slot holds an item of its type afterwards;
//   - a file that is not of the layout changes no setting;
//   - what a read gave writes, and that file reads into fresh templates and writes again
//     to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_map_world.h"
#include "game/editor/edit_settings.h"
#include "game/management/base_ctrl_unit.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/kdop_item.h"
#include "tools/mapgen/map_recipe.h"

// The game's types are hidden inside its code; so are the target's own that name them.
#pragma GCC visibility push(hidden)

namespace zelvo {
namespace {

map_world_t* tools_world = nullptr;

// Four fresh templates, owned, released at destruction.
struct templates_t {
    templates_t()
    {
        for (unsigned i = 0; i < EDIT_SETTINGS_TEMPLATES; ++i) {
            items[i] = item_create(EDIT_SETTINGS_TEMPLATE_TYPES[i]);
            if (!items[i]) std::abort();
            items[i]->add_ref();
            items[i]->set_owned(true);
            slots[i] = &items[i];
        }
    }
    ~templates_t()
    {
        for (kdop_item_u* item : items) unit_base_t::release_owned(item);
    }
    bool read(const std::string& bytes, edit_settings_t* settings)
    {
        map_bytes_file_t file(bytes);
        const bool is_read = edit_settings_read(&file, slots, settings);
        for (unsigned i = 0; i < EDIT_SETTINGS_TEMPLATES; ++i)
            if (!items[i] || items[i]->get_type() != EDIT_SETTINGS_TEMPLATE_TYPES[i]) std::abort();
        return is_read;
    }
    bool write(const edit_settings_t& settings, std::string* out)
    {
        map_bytes_file_t file;
        if (!edit_settings_write(&file, items, settings)) return false;
        *out = std::move(file.bytes);
        return true;
    }
    kdop_item_u* items[EDIT_SETTINGS_TEMPLATES] = {};
    kdop_item_u** slots[EDIT_SETTINGS_TEMPLATES] = {};
};

bool same(const edit_settings_t& a, const edit_settings_t& b)
{
    return a.tool == b.tool && a.place_type == b.place_type && a.stamp_choice[0] == b.stamp_choice[0] &&
           a.stamp_choice[1] == b.stamp_choice[1] &&
           std::memcmp(&a.node_height, &b.node_height, sizeof a.node_height) == 0 &&
           std::memcmp(&a.spare_setting, &b.spare_setting, sizeof a.spare_setting) == 0 && a.day_hour == b.day_hour &&
           a.day_minute == b.day_minute && a.show_background == b.show_background &&
           a.picker_colour == b.picker_colour && a.show_minimap == b.show_minimap;
}

bool world_start()
{
    tools_world = fuzz_map_world_start();
    if (!tools_world) return false;
    map_recipe_t recipe;
    std::string error;
    std::string body;
    return map_recipe_parse("node a 0 0 0\nnode b 30 0 0\nroad a b\n", "home", &recipe, &error) &&
           map_recipe_body(tools_world, recipe, &body, &error) && tools_world->load(body);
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
    templates_t first;
    edit_settings_t settings;
    settings.tool = 0x5A5A5A5A;
    const edit_settings_t before = settings;
    if (!first.read(std::string(reinterpret_cast<const char*>(data), size), &settings)) {
        if (!same(settings, before)) std::abort();
        return 0;
    }
    std::string written;
    if (!first.write(settings, &written)) return 0;  // a template that cannot be written (logged)
    templates_t second;
    edit_settings_t again;
    if (!second.read(written, &again) || !same(again, settings)) std::abort();
    std::string rewritten;
    if (!second.write(again, &rewritten) || rewritten != written) std::abort();
    return 0;
}

#pragma GCC visibility pop
