/*
 * Turns small building shapes into model files and gives a test world the records, schemes and
 * rows that use them. A shape becomes recipe text, the recipe becomes the bytes of two files, and
 * the descriptor loaded from them goes into a record of the world data's model list. Schemes name
 * those records by index, and a row joins two nodes under one scheme. The list has to be sized
 * with set_model_count before set_building fills a record, and resizing it starts again with new
 * records.
 */
#include "game/world/buildings/tests/buildings_world.h"

#include <cstdio>

#include "game/engine_api.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_classes.h"
#include "game/model/model_desc.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_scene.h"
#include "game/world/network/node_item.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/parser/substance_db.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/effect/effect.h"

namespace zelvo {

namespace {

// Both steps report through EXPECT, so a bad recipe marks the test as failed with its reason but
// still returns whatever bytes were made. The output name selects which of the model's files is
// produced.
std::string recipe_bytes(const std::string& recipe, const char* output)
{
    model_recipe_t parsed;
    std::string bytes, why;
    EXPECT_TRUE(model_recipe_parse(recipe, "building", &parsed, &why)) << why;
    EXPECT_TRUE(model_recipe_bytes(parsed, output, &bytes, &why)) << why;
    return bytes;
}

std::string number(float value)
{
    // "%g" gives at most six significant digits and drops trailing zeros, so 10.0f becomes "10";
    // the longest result fits well within 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// A piece of material m spanning x 0..depth and z 0..length at height y (four vertices,
// two triangles; vertex 0 at (0, y, 0), vertex 1 at (depth, y, nudge), vertex 3 at
// (depth, y + rise, length)).
std::string piece(unsigned m, float depth, float length, float y, float rise, float nudge)
{
    // With depth 4, length 10, y 0, rise 2 and nudge 0 the vertices are (0, 0, 0), (4, 0, 0), (0,
    // 2, 10) and (4, 2, 10): the far edge lies higher than the near one.
    const std::string d = number(depth), l = number(length), y0 = number(y), y1 = number(y + rise);
    return "piece " + std::to_string(m) + "\n  positions 0 " + y0 + " 0  " + d + " " + y0 + " " + number(nudge) +
           "  0 " + y1 + " " + l +
           "  " + d + " " + y1 + " " + l + "\n  normals 1 0 0  1 0 0  1 0 0  1 0 0\n" +
           "  texcoords 0 0  1 0  0 1  1 1\n  color 10 20 30 255\n  indices 0 2 1  2 3 1\nend\n";
}

bool is_missing(const building_shape_t& shape, const std::string& name)
{
    for (const std::string& missing : shape.missing)
        if (missing == name) return true;
    return false;
}

std::string building_recipe(const building_shape_t& shape)
{
    std::string text;
    // Each piece rises by a third of the height. For height 6 the base layer therefore spans y 0
    // to 2, the top layer 2 to 4 and the "acc" layer 4 to 6, so the layers meet without
    // overlapping.
    auto part = [&](const std::string& name, unsigned m, float length, float y) {
        if (is_missing(shape, name)) return;
        text += "part " + name + "\n" + piece(m, shape.depth, length, y, shape.height / 3, shape.nudge);
    };
    if (shape.segmented) {
        // The two centre parts are half as long as the others, 5 against 10 for the default shape,
        // which lets a test tell them apart by length.
        part("start", 0, shape.length, 0);
        part("center", 1, shape.length / 2, 0);
        part("end", 0, shape.length, 0);
        part("startcol", 0, shape.length, 0);
        part("centercol", 0, shape.length / 2, 0);
        part("endcol", 0, shape.length, 0);
    } else {
        for (int v = 0; v < 4; ++v) part("base" + std::to_string(v), 0, shape.length, 0);
        if (!shape.one_layer) {
            for (int v = 0; v < 4; ++v) part("top" + std::to_string(v), 1, shape.length, shape.height / 3);
            for (int v = 0; v < 4; ++v) part("acc" + std::to_string(v), 2, shape.length, 2 * shape.height / 3);
        }
        part("coll", 0, shape.length, 0);
    }
    // Each look lists three materials because the pieces use material numbers 0, 1 and 2. Odd
    // looks swap the first two; the third stays the same.
    for (unsigned k = 0; k < shape.looks; ++k)
        text += "look l" + std::to_string(k) + (k % 2 ? " /m/day2.mat /m/day.mat" : " /m/day.mat /m/day2.mat") +
                " /m/plain.mat\n";
    text += "variant default\n";
    return text;
}

}  // namespace

void buildings_world::SetUp()
{
    road_segment_world::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be tested here before the world is used.
    if (HasFatalFailure()) return;
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    ASSERT_TRUE(buildings_item_u::register_class(bank));
    ASSERT_TRUE(models_register_classes());
    world->physics_server = new ode_physics_server_t();
    world->physics_scene = world->physics_server->create_scene(1.0f);
    scene = world->physics_scene;
    ASSERT_NE(scene, nullptr);
    day_effect = make_effect("vek.building.day", 1);
    night_effect = make_effect("vek.building.night", 1);
    ASSERT_TRUE(day_effect && night_effect);
    day_effect->flags |= SEGMENT_EFFECT_BUILDING_DAY;
    night_effect->flags |= SEGMENT_EFFECT_BUILDING_NIGHT;
    resource_server_u* server = data();
    effect_u* effects[2] = {day_effect, night_effect};
    for (unsigned k = 0; k < 2; ++k) {
        // The server's slot gets a reference of its own, apart from the fixture's pointer. It is
        // taken before the old link is released, so an effect already in the slot would not be
        // lost.
        effects[k]->add_ref();
        unit_base_t::release_link(server->building_effects[k]);
        server->building_effects[k] = effects[k];
    }
    write("/m/day.mat", "material : \"vek.building.day\" { }");
    write("/m/day2.mat", "material : \"vek.building.day\" { }");
    write("/m/plain.mat", "material : \"segfx\" { }");
    // Messages from the setup are dropped so that log_count sees only what the test itself causes.
    log.clear();
}

void buildings_world::TearDown()
{
    for (unsigned i = 0; i < 256; ++i) substance_set_data(i, nullptr);
    road_segment_world::TearDown();
}

void buildings_world::set_model_count(unsigned count)
{
    resource_server_u* server = data();
    // The cache unit and cache block are given back by hand before the array holding them is
    // deleted. No record is carried over to the new array.
    for (int32_t i = 0; i < server->building_models.count; ++i) {
        building_model_t& old = server->building_models[i];
        unit_base_t::release_owned(old.cache_unit);
        old.cache_unit = nullptr;
        if (old.cache_block) engine_api_table.mem_sys_free(old.cache_block);
        old.cache_block = nullptr;
    }
    delete[] server->building_models.data;
    server->building_models.data = count ? new building_model_t[count] : nullptr;
    server->building_models.count = int32_t(count);
}

void buildings_world::set_schemes(const std::vector<std::vector<int32_t>>& schemes)
{
    resource_server_u* server = data();
    delete[] server->building_schemes.data;
    server->building_schemes.data = schemes.empty() ? nullptr : new building_scheme_t[schemes.size()];
    server->building_schemes.count = int32_t(schemes.size());
    // For example, {{0, 1}, {1}} makes scheme 0 with models 0 and 1, and scheme 1 with model 1
    // alone.
    for (size_t s = 0; s < schemes.size(); ++s)
        for (int32_t index : schemes[s]) server->building_schemes[int32_t(s)].models.append(index);
}

void buildings_world::set_building(unsigned index, const building_shape_t& shape)
{
    // Loaded resources stay cached by name: every model gets names of its own.
    const std::string base = "/model/b" + std::to_string(written_++);
    const std::string recipe = building_recipe(shape);
    write(base + ".pmg", recipe_bytes(recipe, "b.pmg"));
    write(base + ".pmd", recipe_bytes(recipe, "b.pmd"));
    building_model_t& entry = record(index);
    entry.model.set(model_desc_obtain(string((base + ".pmd").c_str())));
    ASSERT_NE(entry.model.get(), nullptr);
    entry.real1 = shape.nominal;
    entry.real2 = shape.def_depth;
    entry.kind5 = shape.one_layer;
    entry.kind6 = shape.segmented;
}

building_model_t& buildings_world::record(unsigned index) const
{
    return data()->building_models[int32_t(index)];
}

int buildings_world::log_count(const std::string& text) const
{
    int count = 0;
    // The comparison adds 0 or 1, so a message holding the text twice still counts once.
    for (const capture_log_t::entry_t& entry : log.entries) count += entry.text.find(text) != std::string::npos;
    return count;
}

buildings_item_u* buildings_world::add_row()
{
    auto* item = static_cast<buildings_item_u*>(buildings_item_u::create_instance(unit_system_t::get_default()));
    item->add_ref();
    item->set_owned(true);
    // The index is taken before the append, when the count equals the position the item is about
    // to get.
    item->save_index = world->items.count;
    world->items.append(item);
    return item;
}

buildings_item_u* buildings_world::row(const vec3_t& a, const vec3_t& b, uint32_t scheme, node_item_u* start)
{
    const vec3_t direction = normalized(b - a);
    // With a start node given, a only serves to work out the direction; sharing a node this way
    // chains one row to another.
    node_item_u* from = start ? start : add_node(a, direction);
    node_item_u* to = add_node(b, direction);
    buildings_item_u* item = add_row();
    // The scheme has to be in place before set_nodes, which sets the row up.
    item->scheme = scheme;
    item->set_nodes(from, to);
    return item;
}

}  // namespace zelvo
