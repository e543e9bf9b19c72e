/*
 * Sets up and tears down the world that the model tests run in, with real model files made from
 * text recipes. SetUp registers the classes, creates the physics scene and leaves a list of three
 * empty entries; a test then fills entries with set_model before it builds items that refer to
 * them. Named flares act as prototypes that the segment build finds by name and clones. Their
 * destructions are recorded in one list shared by both flare classes, so a test can check the
 * order.
 */
#include "game/world/models/tests/model_world.h"

#include "game/management/resource_server_unit.h"
#include "game/model/model_classes.h"
#include "game/model/model_desc.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_scene.h"
#include "game/world/items/hookup_map.h"
#include "game/world/network/node_item.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/parser/substance_db.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace model_testing {

// SetUp empties this list. The named prototypes add to it as well when they are discarded, so a
// test that counts clones has to clear it just before the step it watches.
std::vector<float> destroyed;

ZX_UNIT_DEFINE_OWN_DESTROY(flare_lamp_u);
ZX_UNIT_DEFINE_OWN_DESTROY(flare_blink_u);

// The state map is keyed by class descriptor, so each flare class finds its own entry; no map or
// no entry gives null. destroy() records the position first, before the attributes and the parent
// class are taken down.
#define MODEL_TEST_FLARE_BODY(X)                                                              \
    void X::set_states(const hookup_map_t* states)                                             \
    {                                                                                          \
        const hookup_map_t::value_t* value = states ? states->find(&unit_descriptor) : nullptr; \
        state = value ? *value : nullptr;                                                      \
    }                                                                                          \
    void X::destroy()                                                                          \
    {                                                                                          \
        destroyed.push_back(placement.position.x);                                             \
        _destroy_attributes(unit_descriptor);                                                  \
        unit_parent_t::destroy();                                                              \
    }

MODEL_TEST_FLARE_BODY(flare_lamp_u)
MODEL_TEST_FLARE_BODY(flare_blink_u)

}  // namespace model_testing

namespace {

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. After a
// bad recipe the test goes on with whatever bytes there are, and the reason is in the failure
// message.
std::string recipe_bytes(const std::string& recipe, const char* output)
{
    model_recipe_t parsed;
    std::string bytes, why;
    EXPECT_TRUE(model_recipe_parse(recipe, "model", &parsed, &why)) << why;
    EXPECT_TRUE(model_recipe_bytes(parsed, output, &bytes, &why)) << why;
    return bytes;
}

}  // namespace

void model_world::SetUp()
{
    road_segment_world::SetUp();
    if (HasFatalFailure()) return;
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    // Registration must come before any creation by class name, as in named_flare.
    ASSERT_TRUE(model_item_u::register_class(bank));
    ASSERT_TRUE(model_testing::flare_lamp_u::register_class(bank));
    ASSERT_TRUE(model_testing::flare_blink_u::register_class(bank));
    ASSERT_TRUE(models_register_classes());
    world->physics_server = new ode_physics_server_t();
    world->physics_scene = world->physics_server->create_scene(1.0f);
    scene = world->physics_scene;
    ASSERT_NE(scene, nullptr);
    resource_server_u* server = data();
    server->models.data = new model_def_t[3];
    server->models.count = 3;
    model_testing::destroyed.clear();
    // Cleared last, so that tests counting log lines do not see those written during setup.
    log.clear();
}

void model_world::TearDown()
{
    for (unit_t* unit : units_) unit_base_t::discard(unit);
    units_.clear();
    // The substance table is global and outlasts the fixture, so all 256 slots are emptied to keep
    // one test's entries from the next.
    for (unsigned i = 0; i < 256; ++i) substance_set_data(i, nullptr);
    road_segment_world::TearDown();
}

void model_world::set_model(unsigned index, const std::string& recipe, bool flag, int32_t lod)
{
    // Loaded resources stay cached by name: every model gets names of its own.
    const std::string base = "/model/m" + std::to_string(written_++);
    // Only the .pmd path is handed to model_desc_obtain below, so both files must already be there
    // under the same base name.
    write(base + ".pmg", recipe_bytes(recipe, "m.pmg"));
    write(base + ".pmd", recipe_bytes(recipe, "m.pmd"));
    model_path_ = base + ".pmd";
    model_def_t& entry = data()->models[int32_t(index)];
    entry.flag = flag;
    entry.value = lod;
    entry.model.set(model_desc_obtain(string(model_path_.c_str())));
    ASSERT_NE(entry.model.get(), nullptr);
}

model_item_u* model_world::add_model(const vec3_t& position, uint32_t model)
{
    auto* item = static_cast<model_item_u*>(model_item_u::create_instance(unit_system_t::get_default()));
    item->add_ref();
    item->set_owned(true);
    // Taken before the append, so it equals the item's position in world->items.
    item->save_index = world->items.count;
    world->items.append(item);
    item->model = model;
    item->set_nodes(add_node(position, vec3_t(1, 0, 0)), nullptr);
    return item;
}

unit_t* model_world::named_flare(const char* cls, const char* name)
{
    auto* unit = static_cast<unit_t*>(unit_system_t::create_unit(unit_system_t::get_default(), string(cls)));
    EXPECT_NE(unit, nullptr) << cls;
    if (!unit) return nullptr;
    // The name is what a model's locator is matched against, so it must be the same as in the
    // recipe.
    EXPECT_TRUE(unit->set_name(string(name)));
    units_.push_back(unit);
    return unit;
}

}  // namespace zelvo
