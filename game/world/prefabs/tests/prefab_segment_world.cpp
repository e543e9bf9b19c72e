/*
 * Extends the road tests' world with what prefabs need, and gives tests helpers to fill it. SetUp
 * registers the classes, makes the physics scene and allocates a prefab list of one empty entry.
 * set_prefab then writes model and descriptor files and loads them into that entry, and add_prefab
 * places an item that uses it. A test that calls add_prefab calls set_prefab first, because
 * placement reads the entry's descriptor.
 */
#include "game/world/prefabs/tests/prefab_segment_world.h"

#include "game/management/resource_server_unit.h"
#include "game/model/model_classes.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_scene.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/tr_light_item.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/parser/substance_db.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// The extension of output picks which of a model's files comes back, so one recipe serves for both
// "p.pmg" and "p.pmd". The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value; after a failure the caller still gets whatever bytes there are.
std::string recipe_bytes(const std::string& recipe, const char* output)
{
    model_recipe_t parsed;
    std::string bytes, why;
    EXPECT_TRUE(model_recipe_parse(recipe, "prefab", &parsed, &why)) << why;
    EXPECT_TRUE(model_recipe_bytes(parsed, output, &bytes, &why)) << why;
    return bytes;
}

}  // namespace

void prefab_segment_world::SetUp()
{
    road_segment_world::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the lines below would run on a half-built world.
    if (HasFatalFailure()) return;
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    ASSERT_TRUE(prefab_item_u::register_class(bank));
    ASSERT_TRUE(tr_light_item_u::register_class(bank));
    ASSERT_TRUE(models_register_classes());
    world->physics_server = new ode_physics_server_t();
    world->physics_scene = world->physics_server->create_scene(1.0f);
    ASSERT_NE(world->physics_scene, nullptr);
    resource_server_u* server = data();
    // The entry starts without a model or descriptor; set_prefab fills it in place.
    server->prefabs.data = new prefab_def_t[1];
    server->prefabs.count = 1;
    // Messages logged during setup are dropped, so a test that reads the log sees its own.
    log.clear();
}

void prefab_segment_world::TearDown()
{
    // Substance data is set by index through a free function, not through the world, so all 256
    // indices are reset here before the base teardown.
    for (unsigned i = 0; i < 256; ++i) substance_set_data(i, nullptr);
    road_segment_world::TearDown();
}

void prefab_segment_world::set_prefab(const std::string& model_recipe, const prefab_desc_spec_t& descriptor)
{
    // Loaded resources stay cached by name: every model gets names of its own.
    const std::string base = "/prefab/p" + std::to_string(written_++);
    // The files must exist before the obtain calls below, which load them by path.
    write(base + ".pmg", recipe_bytes(model_recipe, "p.pmg"));
    write(base + ".pmd", recipe_bytes(model_recipe, "p.pmd"));
    write(base + ".pdd", prefab_desc_write(descriptor));
    descriptor_path_ = base + ".pdd";
    prefab_def_t& entry = data()->prefabs[0];
    entry.model.set(model_desc_obtain(string((base + ".pmd").c_str())));
    entry.descriptor.set(prefab_desc_obtain(string(descriptor_path_.c_str())));
    ASSERT_NE(entry.model.get(), nullptr);
    ASSERT_NE(entry.descriptor.get(), nullptr);
}

prefab_desc_spec_t prefab_segment_world::two_way()
{
    prefab_desc_spec_t spec;
    spec.exits.push_back(prefab_test_exit(vec3_t(0, 0, 0), vec3_t(0, 0, 1), 1));
    spec.exits.push_back(prefab_test_exit(vec3_t(0, 0, 20), vec3_t(0, 0, -1), 1));
    // Ranges index the shared edge_points table: exit 0 takes points 0 and 1, exit 1 takes points
    // 2 and 3.
    spec.exits[0].first_edge_point = 0;
    spec.exits[0].edge_point_count = 2;
    spec.exits[1].first_edge_point = 2;
    spec.exits[1].edge_point_count = 2;
    spec.edge_points = {vec3_t(-5, 0, 0), vec3_t(-5, 0, 20), vec3_t(5, 0, 20), vec3_t(5, 0, 0)};
    spec.edge_normals.assign(4, vec3_t(0, 1, 0));
    return spec;
}

std::string prefab_segment_world::two_way_model()
{
    return "part vis\n"
           "piece 0\n"
           "  positions 1 0 0  0 0 1  0 0 0\n"
           "  normals 1 0 0  1 0 0  1 0 0\n"
           "  texcoords 0.5 0.25  1 0  0 1\n"
           "  color 255 255 255 100\n"
           "  indices 0 1 2\n"
           "  bounds 1 0 0 2\n"
           "end\n"
           "part coll\n"
           "piece 0\n"
           "  positions 0 0 0  1 0 0  0 0 1\n"
           "  indices 0 2 1\n"
           "end\n"
           "piece 0\n"
           "  positions 0 1 0  1 1 0  0 1 1\n"
           "  indices 0 2 1\n"
           "end\n"
           "look default /m/t0.mat\n"
           "variant default\n";
}

prefab_item_u* prefab_segment_world::add_prefab(const vec3_t& position, int16_t rotation_y, uint32_t quads)
{
    auto* prefab = static_cast<prefab_item_u*>(prefab_item_u::create_instance(unit_system_t::get_default()));
    prefab->add_ref();
    prefab->set_owned(true);
    // The count before the append is the index the prefab is about to get in the world's items.
    prefab->save_index = world->items.count;
    world->items.append(prefab);
    prefab->rotation_y = rotation_y;
    for (uint32_t& settings : prefab->terrain) settings = quads;
    node_item_u* node = add_node(position, vec3_t(0, 0, 1));
    // Attaching comes before placement, which works out the prefab's position from the node in
    // slot 0.
    prefab->set_nodes(node, nullptr);
    prefab->update_placement();
    return prefab;
}

road_item_u* prefab_segment_world::road_between(node_item_u* start, node_item_u* end)
{
    road_item_u* road = add_road();
    road->set_nodes(start, end);
    return road;
}

void prefab_segment_world::set_profile(const float* heights, const float* steps, unsigned count)
{
    terrain_profile_t& profile = data()->terrain_profiles[0];
    for (unsigned i = 0; i < TERRAIN_PROFILE_VALUES; ++i) {
        // Past the given values the last one repeats: with a count of 2, entries 2 and up all take
        // value 1. The count must therefore be at least 1.
        profile.heights[i] = heights[i < count ? i : count - 1];
        profile.steps[i] = steps[i < count ? i : count - 1];
    }
}

}  // namespace zelvo
