// The world controller base: its construction from "g_view_dist", the current controller,
// the node operations, the base behaviour of its operations, its start and the order in
// which it lets go of its world.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game_vars.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/scatter_points.h"
#include "game/management/value_noise.h"
#include "game/management/world_data_units.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/vehicle/vehicle_parts.h"
#include "game/vehicle/vehicle_sound_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "world_ctrl_test_world.h"

namespace zelvo {
namespace {

// Checks that every axis is still inverted, with min above max. The comparison is exact, so an
// axis holding any other bounds makes the hull count as not empty.
bool is_empty_hull(const kdop_t& hull)
{
    for (unsigned a = 0; a < KDOP_AXES; ++a)
        if (hull.min[a] != 3.37e38f || hull.max[a] != -3.37e38f) return false;
    return true;
}

// The cast is unchecked, so the array may hold nothing but record_u units.
std::vector<std::string> labels_of(const owned_units_t& units)
{
    std::vector<std::string> labels;
    for (unsigned i = 0; i < units.count; ++i) labels.push_back(static_cast<const record_u*>(units.data[i])->label);
    return labels;
}

class base_ctrl_unit : public world_ctrl_test {
protected:
    // A new storage, owned, holding one recorder of the label.
    vehicle_storage_u* storage(const char* label)
    {
        // The storage is marked owned and given a reference, so the controller can release it like
        // its other units. Its label turns up in record_u::destroyed when the storage lets its
        // vehicle go, which is how the destroy test sees a storage released.
        vehicle_storage_u* held = static_cast<vehicle_storage_u*>(vehicle_storage_u::create_instance(system));
        held->set_owned(true);
        held->add_ref();
        held->vehicles.append(record(label));
        return held;
    }
};

// The distance is 550 times the variable. "0.4" would give 220, which is below 275, so the
// variable is rewritten to "1" and the distance becomes 550. "0.5" gives exactly 275 and is kept,
// so the limit itself is allowed. "1.0" keeps its spelling, which shows that an accepted value is
// not written back.
TEST_F(base_ctrl_unit, construction_takes_the_draw_distance_from_g_view_dist_with_the_275_rule)
{
    const struct {
        const char* view_dist;
        const char* afterwards;
        float draw_distance;
    } cases[] = {{"1.0", "1.0", 550}, {"0.4", "1", 550}, {"0.5", "0.5", 275}, {"2", "2", 1100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view_dist);
        g_view_dist.set(c.view_dist);
        // Each case needs a new controller, because the lower limit is applied at construction and
        // not by update_view_distance.
        base_ctrl_u* controller = create();
        EXPECT_STREQ(g_view_dist.get_string(), c.afterwards);
        EXPECT_EQ(controller->draw_distance, c.draw_distance);
        release(controller);
    }
}

// Releasing the controller does not delete it. It stays current until clean_garbage runs, so code
// between the two calls can still reach it through current_controller.
TEST_F(base_ctrl_unit, a_new_controller_is_current_until_it_is_destroyed)
{
    base_ctrl_u* controller = create();
    EXPECT_EQ(current_controller(), controller);
    EXPECT_EQ(controller->get_descriptor(), &base_ctrl_u::unit_descriptor);
    EXPECT_STREQ(base_ctrl_u::unit_descriptor.name->c_str(), "base_ctrl");
    EXPECT_EQ(base_ctrl_u::unit_descriptor.parent, &controller_u::unit_descriptor);
    EXPECT_EQ(base_ctrl_u::unit_attributes[0].type, UNIT_ATTR_END) << "nothing of it is saved";
    EXPECT_EQ(bank.get_descriptor(string("base_ctrl")), nullptr) << "not registered";
    EXPECT_EQ(controller->busy_count, 0u);
    EXPECT_EQ(controller->query_budget, 20.0f);
    EXPECT_EQ(controller->query_time, 0.0f);
    for (const auto& set : controller->view_volumes)
        for (const kdop_t& volume : set) EXPECT_TRUE(is_empty_hull(volume));

    unit_base_t::release_owned(controller);
    EXPECT_EQ(current_controller(), controller) << "until the garbage collection deletes it";
    unit_system_t::clean_garbage();
    EXPECT_EQ(current_controller(), nullptr);
}

// The value 0.1 gives 550 * 0.1 = 55, far below the 275 that construction insists on, and here
// both the distance and the variable's text are kept.
TEST_F(base_ctrl_unit, update_view_distance_follows_g_view_dist_without_a_lower_limit)
{
    base_ctrl_u* controller = create();
    g_view_dist.set("0.1");
    controller->update_view_distance();
    EXPECT_FLOAT_EQ(controller->draw_distance, 55.0f);
    EXPECT_STREQ(g_view_dist.get_string(), "0.1");
    release(controller);
}

// A unit that is not in the array and a null pointer both leave the array alone and destroy
// nothing. Taking out n0 closes the gap, so n1 moves to the front with the order kept.
TEST_F(base_ctrl_unit, remove_node_takes_out_only_a_node_of_the_array)
{
    base_ctrl_u* controller = create();
    for (const char* label : {"n0", "n1", "n2"}) controller->nodes.append(record(label));
    record_u* stranger = record("stranger");

    controller->remove_node(stranger);
    controller->remove_node(nullptr);
    EXPECT_EQ(labels_of(controller->nodes), (std::vector<std::string>{"n0", "n1", "n2"}));
    EXPECT_TRUE(record_u::destroyed.empty());

    controller->remove_node(controller->nodes.data[0]);
    EXPECT_EQ(labels_of(controller->nodes), (std::vector<std::string>{"n1", "n2"}));
    EXPECT_EQ(record_u::destroyed, (std::vector<std::string>{"n0"}));

    // The controller did not take the stranger over, so the test has to release it itself.
    unit_base_t::release_owned(stranger);
    release(controller);
}

// The item is appended before the node, so the expected order, node first, comes from clear_map
// and not from the order of insertion.
TEST_F(base_ctrl_unit, clear_map_empties_the_nodes_then_the_items)
{
    base_ctrl_u* controller = create();
    controller->items.append(record("item"));
    controller->nodes.append(record("node"));
    controller->clear_map();
    EXPECT_EQ(controller->items.count, 0u);
    EXPECT_EQ(controller->nodes.count, 0u);
    EXPECT_EQ(record_u::destroyed, (std::vector<std::string>{"node", "item"}));
    release(controller);
}

// A controller that is not started answers with the origin, the identity rotation and no actor.
// The item notices have to accept null. The log must end with the single error from render, so a
// message from any other call here fails the test.
TEST_F(base_ctrl_unit, the_base_operations_answer_the_resting_world)
{
    base_ctrl_u* controller = create();
    const vec3_t position = controller->get_observer_position();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
    const quat_t orientation = controller->get_observer_orientation();
    EXPECT_EQ(orientation.w, 1.0f);
    EXPECT_EQ(orientation.x, 0.0f);
    EXPECT_EQ(orientation.y, 0.0f);
    EXPECT_EQ(orientation.z, 0.0f);
    EXPECT_FALSE(controller->is_on_mission());
    EXPECT_EQ(controller->get_game_actor(), nullptr);
    EXPECT_EQ(static_cast<const base_ctrl_u*>(controller)->get_game_actor(), nullptr);
    controller->on_road_item_added(nullptr);
    controller->on_road_item_removed(nullptr);
    controller->on_prefab_item_added(nullptr);
    controller->on_prefab_item_removed(nullptr);
    controller->render();  // still controller_u's: reported
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    controller->prepare_frame();
    controller->stop();
    EXPECT_EQ(log.entries.size(), 1u) << "the item notices, prepare_frame and stop do nothing";
    release(controller);
}

// Start is run twice on one controller, and the shared tables, the scatter tree and the physics
// are checked after each run and again after the release.
TEST_F(base_ctrl_unit, start_sets_up_the_shared_tables_and_the_physics_and_update_restarts_the_query_time)
{
    base_ctrl_u* controller = create();
    controller->start();
    EXPECT_EQ(noise_tables_share_count(), 1u);
    EXPECT_NE(noise_table_a(), nullptr);
    EXPECT_NE(get_scatter_point_tree(), nullptr);
    ASSERT_NE(controller->physics_server, nullptr);
    ASSERT_NE(controller->physics_scene, nullptr);
    EXPECT_EQ(controller->physics_scene->get_server(), controller->physics_server);
    EXPECT_EQ(physics_server_t::get_current(), controller->physics_server);

    // A value other than zero is planted first, so that the reset by update can be seen.
    controller->query_time = 12.5f;
    controller->update();
    EXPECT_EQ(controller->query_time, 0.0f);

    // A second start (the menu sets its world up again) replaces the server and the scene
    // and keeps one noise share.
    log.clear();
    controller->start();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u) << "the old scene went before its server";
    EXPECT_EQ(noise_tables_share_count(), 1u);
    ASSERT_NE(controller->physics_scene, nullptr);
    EXPECT_EQ(controller->physics_scene->get_server(), controller->physics_server);
    EXPECT_EQ(controller->physics_server->get_scene_count(), 1u);
    EXPECT_EQ(physics_server_t::get_current(), controller->physics_server);

    // One release brings the share count to 0 although start ran twice. Had the second start taken
    // another share, the tables would outlive the controller here.
    release(controller);
    EXPECT_EQ(noise_tables_share_count(), 0u);
    EXPECT_EQ(noise_table_a(), nullptr);
    EXPECT_EQ(get_scatter_point_tree(), nullptr);
    EXPECT_EQ(physics_server_t::get_current(), nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u) << "the scene was deleted before the server";
}

// Fills the members with recorders that note their label as they are destroyed, together with a
// snapshot of the watched controller at that moment. The labels give the order among the units,
// and the snapshots place the camera, noise, tree, scene and batches relative to them.
TEST_F(base_ctrl_unit, destroy_lets_go_of_the_world_in_its_order)
{
    base_ctrl_u* controller = create();
    controller->start();
    record_u* camera = record("camera");
    camera->set_owned(false);
    camera->add_ref();  // the test's own
    controller->active_camera = camera;
    // The caches the constructor made give way to records that say when they go.
    unit_base_t::release_owned(controller->second_segment_cache);
    unit_base_t::release_owned(controller->main_segment_cache);
    // The members are filled in an order that differs from the expected one: the truck storage is
    // set before the trailer storage, and the drivers come late among the directories but are
    // expected to go first.
    controller->second_segment_cache = record("second cache");
    controller->items.append(record("item"));
    controller->nodes.append(record("node"));
    controller->resource_server = record("resource server");
    controller->main_segment_cache = record("main cache");
    controller->truck_storage = storage("truck storage");
    controller->trailer_storage = storage("trailer storage");
    controller->ai_storage = storage("ai storage");
    const struct {
        owned_units_t* directory;
        const char* label;
    } directories[] = {{&controller->brakes, "brakes"},           {&controller->engines, "engines"},
                       {&controller->transmissions, "transmissions"}, {&controller->chassis, "chassis"},
                       {&controller->wheels, "wheels"},           {&controller->sounds, "sounds"},
                       {&controller->accessories, "accessories"}, {&controller->drivers, "drivers"},
                       {&controller->unsorted, "unsorted"}};
    for (const auto& d : directories) d.directory->append(record(d.label));
    // These batches are no recorders, so their release shows up in the snapshots as "held" turning
    // into "released".
    controller->vegetation.batches.append(new batch_t());
    controller->flares.batch = new batch_t();
    record_u::watched = controller;

    unit_base_t::release_owned(controller);
    // Items go before nodes here, the reverse of clear_map, so the destructor's order has to be
    // kept separately from that operation's.
    EXPECT_EQ(record_u::destroyed,
              (std::vector<std::string>{"second cache", "item", "node", "resource server", "main cache",
                                        "trailer storage", "truck storage", "ai storage", "drivers", "brakes",
                                        "engines", "transmissions", "chassis", "wheels", "sounds", "accessories",
                                        "unsorted"}));
    // The camera, the noise share and the tree are gone before the first unit is destroyed, while
    // the scene and both batch sets are still there.
    EXPECT_EQ(record_u::states[0],
              "second cache: camera released, noise 0, tree freed, scene held, vegetation held, flares held");
    // The vegetation and flare batches go between the second cache and the first item.
    EXPECT_EQ(record_u::states[1],
              "item: camera released, noise 0, tree freed, scene held, vegetation released, flares released");
    // The scene is still held when the last recorded unit goes, so the physics outlives all of
    // them.
    EXPECT_EQ(record_u::states.back(),
              "unsorted: camera released, noise 0, tree freed, scene held, vegetation released, flares released");
    // The controller can still be read after its release because its memory stays until
    // clean_garbage runs below.
    EXPECT_EQ(controller->physics_scene, nullptr);
    EXPECT_EQ(controller->physics_server, nullptr);
    // The test's own reference keeps the camera alive past the controller, so the count can be
    // read here. A count of 1 means that the controller gave back exactly one reference.
    EXPECT_EQ(camera->get_ref_count(), 1u) << "the camera's own reference is left; the controller's went";
    // The watch is cleared before the garbage collection deletes the controller, so that no
    // recorder destroyed later looks at freed memory.
    record_u::watched = nullptr;

    unit_base_t::release_link(camera);
    unit_system_t::clean_garbage();
    EXPECT_EQ(current_controller(), nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

// Creating the resource server also creates the flare batch, and flares offered earlier are
// refused. The material stays empty even with a batch, because no lamp flare unit exists here. A
// second call has to leave a usable batch behind.
TEST_F(base_ctrl_unit, the_resource_server_comes_with_a_new_flare_batch)
{
    base_ctrl_u* controller = create();
    EXPECT_EQ(controller->flares.batch, nullptr);
    EXPECT_FALSE(controller->add_batch_packet(flare_packet_t())) << "no batch before the server";
    controller->create_resource_server();
    ASSERT_NE(controller->flares.batch, nullptr);
    EXPECT_FALSE(controller->get_batch_material()) << "no lamp flare unit in this world";
    controller->create_resource_server();
    EXPECT_NE(controller->flares.batch, nullptr) << "replaced";
    release(controller);
}

// Mounts the sample units and definitions, loads all the directories at once and compares each
// with the names it should hold. The classes have to be registered before the load, since a unit
// of an unregistered class is refused.
TEST_F(base_ctrl_unit, load_unit_directories_loads_the_sample_part_driver_and_unsorted_units)
{
    for (bool (*register_class)(unit_bank_t&) :
         {&brakes_data_u::register_class, &engine_data_u::register_class, &chasis_data_u::register_class,
          &transmission_data_u::register_class, &wheel_data_u::register_class, &pacejka_data_u::register_class,
          &sound_data_u::register_class, &sound_engine_data_u::register_class, &sound_group_data_u::register_class,
          &accessory_data_u::register_class})
        ASSERT_TRUE(register_class(bank));
    ufs_device_t* units = ufs_mount(FS_DEVICE_DIRECTORY, string(ZX_SAMPLE_UNITS_DIR), string("/unit"), true, 650);
    ASSERT_NE(units, nullptr);
    ufs_device_t* definitions = ufs_mount(FS_DEVICE_DIRECTORY, string(ZX_SAMPLE_DEFS_DIR), string("/def"), true, 650);
    ASSERT_NE(definitions, nullptr);
    ASSERT_TRUE(driver_data_u::register_class(bank));
    base_ctrl_u* controller = create();
    controller->load_unit_directories();
    ASSERT_EQ(controller->drivers.count, 1u);
    EXPECT_EQ(controller->drivers.data[0]->get_descriptor(), &driver_data_u::unit_descriptor);
    ASSERT_EQ(controller->unsorted.count, 1u);
    string_dyn_t name;
    ASSERT_TRUE(controller->unsorted.data[0]->get_name(&name));
    EXPECT_STREQ(name.c_str(), "unsorted.sample");
    EXPECT_TRUE(controller->unsorted.data[0]->is_owned());
    // Each part folder loads every version of the sample parts, in file order.
    const struct {
        const owned_units_t* directory;
        std::vector<std::string> names;
    } parts[] = {{&controller->brakes, {"brakes.b1", "brakes.b2"}},
                 {&controller->engines, {"engine.e1", "engine.e2", "engine.e3"}},
                 {&controller->chassis, {"chasis.c1"}},
                 {&controller->transmissions, {"transmission.t1", "transmission.t2"}},
                 {&controller->wheels, {"wheel.w1", "wheel.w2"}},
                 {&controller->accessories, {"spoiler", "paint0"}}};
    for (const auto& part : parts) {
        SCOPED_TRACE(part.names[0]);
        std::vector<std::string> loaded;
        for (unsigned i = 0; i < part.directory->count; ++i) {
            ASSERT_TRUE(part.directory->data[i]->get_name(&name));
            loaded.push_back(name.c_str());
        }
        // Both lists are sorted, so the test checks which units were loaded and not their order
        // within a directory.
        std::sort(loaded.begin(), loaded.end());
        std::vector<std::string> expected = part.names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(loaded, expected);
    }
    // The sample truck's two sound sets and the shop's accessories load.
    ASSERT_EQ(controller->sounds.count, 2u);
    EXPECT_FALSE(log.contains("can't init unit directory (/def/vehicle/sound)", message_t::TYPE_ERROR));
    EXPECT_FALSE(log.contains("can't init unit directory (/def/vehicle/accessory)", message_t::TYPE_ERROR));
    // The main menu's truck file names the vehicle data class, which this world does not
    // register: its unit is refused with the reader's three lines.
    EXPECT_TRUE(log.contains("Unable to load unit defined in /unit/unsorted/menutr.kvi", message_t::TYPE_ERROR));
    // The three lines belong to the one refused unit, so an error from any other unit or directory
    // breaks this count.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 3u);
    // The sample hook-ups name models of the built archive: the flare tests load them from
    // there, as the game process does.

    release(controller);
    // The mounts are taken down after the controller is released, in the reverse of the order in
    // which they were made.
    ufs_unmount(definitions);
    ufs_unmount(units);
}

}  // namespace
}  // namespace zelvo
