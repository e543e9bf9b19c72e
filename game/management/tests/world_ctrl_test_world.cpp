/*
 * Gives each world controller test a unit system of its own as the default and puts the earlier
 * default back afterwards. Controllers and recorders are created in that system, so a test has to
 * be done with them before TearDown deletes it. A recorder being destroyed writes its label and,
 * while a controller is watched, what that controller still holds, which lets tests check the
 * order of a teardown.
 */
#include "world_ctrl_test_world.h"

#include "game/engine_api.h"
#include "game/game_vars.h"
#include "game/management/current_controller.h"
#include "game/management/scatter_points.h"
#include "game/management/value_noise.h"
#include "game/physics/physics_scene.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(record_u);

std::vector<std::string> record_u::destroyed;
std::vector<std::string> record_u::states;
base_ctrl_u* record_u::watched = nullptr;

void record_u::destroy()
{
    // Only a unit still alive is recorded, so a repeated destroy adds no second entry.
    if (is_alive()) {
        destroyed.push_back(label);
        if (const base_ctrl_u* c = watched) {
            states.push_back(label + ": camera " + (c->active_camera ? "held" : "released") + ", noise " +
                             std::to_string(noise_tables_share_count()) + ", tree " +
                             (get_scatter_point_tree() ? "built" : "freed") + ", scene " +
                             (c->physics_scene ? "held" : "deleted") + ", vegetation " +
                             (c->vegetation.batches.is_empty() ? "released" : "held") + ", flares " +
                             (c->flares.batch ? "held" : "released"));
        }
    }
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void world_ctrl_test::SetUp()
{
    console_test::SetUp();
    engine_api_bind(os_library_open_program());
    // Remembered before the new system takes its place, so that TearDown can restore it.
    previous_ = unit_system_t::get_default();
    system = new unit_system_t(bank);
    ASSERT_TRUE(system->is_usable());
    system->set_default();
    g_view_dist.set("1.0");
    g_colbox.set("0");
    record_u::destroyed.clear();
    record_u::states.clear();
    record_u::watched = nullptr;
    log.clear();
}

void world_ctrl_test::TearDown()
{
    // Cleared before the garbage collection, so that a recorder destroyed from here on does not
    // read a controller that may be gone.
    record_u::watched = nullptr;
    unit_system_t::clean_garbage();
    delete system;
    if (previous_) previous_->set_default();
    set_current_controller(nullptr);
    console_test::TearDown();
}

base_ctrl_u* world_ctrl_test::create()
{
    base_ctrl_u* controller = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
    controller->add_ref();
    return controller;
}

void world_ctrl_test::release(base_ctrl_u* controller)
{
    // The release comes first, since the collection can delete only what is no longer held.
    unit_base_t::release_owned(controller);
    unit_system_t::clean_garbage();
}

record_u* world_ctrl_test::record(const char* label)
{
    record_u* unit = static_cast<record_u*>(record_u::create_instance(system));
    unit->label = label;
    unit->add_ref();
    unit->set_owned(true);
    return unit;
}

}  // namespace zelvo
