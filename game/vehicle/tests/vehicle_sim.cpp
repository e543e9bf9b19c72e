/*
 * Builds and takes down the simulated world in which the vehicle tests run. SetUp mounts the
 * archive, registers the packets, loads the controller's units and creates an ODE scene; the make,
 * hold, ground and box helpers then fill that scene, and run_steps advances it. The scene comes
 * from subclasses of the ODE classes whose destructors write to deleted_physics, so a test can
 * check the order of release. The fixture keeps a reference to each vehicle and owns the free
 * shapes. TearDown lets go of them while the scene and its server still exist, and the scene goes
 * before the server.
 */
#include "vehicle_sim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "game/management/base_ctrl_unit.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/world_physics.h"
#include "game/physics/ode_actor.h"
#include "game/physics/ode_joint.h"
#include "game/physics/ode_scene.h"
#include "game/physics/ode_shape.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/vehicle/vehicle_storage.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {

// The fixture does not empty this list, so a test clears it just before the deletions it wants to
// observe.
std::vector<std::string> deleted_physics;

namespace {

// The ODE back end with its deletions recorded.
class recorded_actor_t : public ode_dynamic_actor_t {
public:
    // The entry is made before the base destructor runs, so the list follows the order in which
    // the deletions begin.
    ~recorded_actor_t() override { deleted_physics.push_back("actor"); }
};
class recorded_shape_t : public ode_shape_t {
public:
    ~recorded_shape_t() override { deleted_physics.push_back("shape"); }
};
class recorded_joint_t : public ode_joint_t {
public:
    ~recorded_joint_t() override { deleted_physics.push_back("joint"); }
};
class recorded_scene_t : public ode_physics_scene_t {
public:
    // The three overrides put the recording classes in place of the plain ones, so the vehicle
    // code needs no change to be observed.
    physics_dynamic_actor_t* new_dynamic_actor() override { return new recorded_actor_t(); }
    physics_shape_t* new_shape() override { return new recorded_shape_t(); }
    physics_joint_t* new_joint() override { return new recorded_joint_t(); }
};
class recorded_server_t : public ode_physics_server_t {
public:
    physics_scene_t* new_scene() override { return new recorded_scene_t(); }
};

}  // namespace

void vehicle_sim::SetUp()
{
    vehicle_world::SetUp();
    const char* bin = std::getenv("ZX_BIN_DIR");
    // An empty variable counts as unset. The fallback is the folder of the running executable,
    // read through Linux's /proc.
    const std::string folder =
        bin && *bin ? std::string(bin) : std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    archive_ = ufs_mount(FS_DEVICE_ZIP, (folder + "/base.qar").c_str(), "", true, 50);
    ASSERT_NE(archive_, nullptr);
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    ASSERT_TRUE(parameter_packet_register_classes(bank));
    ASSERT_TRUE(vek4_packet_classes_register(bank));
    ASSERT_TRUE(create_global_packets());
    unit_system_t* system = unit_system_t::get_default();
    controller = static_cast<base_ctrl_u*>(game_ctrl_make(system));
    // The controller is marked as owned and given a reference, which release_owned gives back in
    // TearDown.
    controller->set_owned(true);
    controller->add_ref();
    controller->load_unit_directories();
    controller->create_truck_storage();
    server = std::make_unique<recorded_server_t>();
    scene = server->create_scene(1.0f);
    ASSERT_NE(scene, nullptr);
    world_physics_set_up(scene);
    controller->physics_scene = scene;
    write_model("wheel", WHEEL_RECIPE);
}

void vehicle_sim::TearDown()
{
    // Newest first, so that a unit made from an earlier one goes before it.
    for (auto vehicle = vehicles_.rbegin(); vehicle != vehicles_.rend(); ++vehicle)
        unit_base_t::release_owned(*vehicle);
    vehicles_.clear();
    unit_system_t::clean_garbage();
    // Free shapes belong to no vehicle, so they are deleted here, while the scene they were made
    // in is still there.
    for (physics_shape_t* shape : shapes_) delete shape;
    shapes_.clear();
    // TearDown also runs when an assertion stopped SetUp halfway, so the controller may still be
    // null.
    if (controller) {
        controller->physics_scene = nullptr;
        unit_base_t::release_owned(controller);
        controller = nullptr;
    }
    // Collected again, because releasing the controller can leave more units to remove, and they
    // should go before the scene does.
    unit_system_t::clean_garbage();
    delete scene;
    scene = nullptr;
    server.reset();
    destroy_global_packets();
    vehicle_world::TearDown();
    if (archive_) ufs_unmount(archive_);
}

driveable_vehicle_data_u* vehicle_sim::sample_truck() const
{
    vehicle_storage_u* storage = controller ? controller->truck_storage : nullptr;
    return storage ? static_cast<driveable_vehicle_data_u*>(storage->get_vehicle(0)) : nullptr;
}

driveable_vehicle_data_u* vehicle_sim::test_truck(const std::string& name, const std::vector<std::string>& rear)
{
    std::vector<std::string> locators = {"wheel_f_0 -1 0.5 -2", "wheel_f_1 1 0.5 -2"};
    locators.insert(locators.end(), rear.begin(), rear.end());
    std::string recipe = "part body\npiece 0\n  box 2 1 6  0 1.5 0\nend\n";
    for (const std::string& locator : locators) recipe += "locator " + locator + "\n";
    recipe += "look default -\nvariant default\nmaterials 1\nset\nbox 0 0  0 1.6 0  1 0 0 0  2 1 6\n";
    write_model(name, recipe);
    unit_base_t* unit = load(truck_text(name, name,
                                        {{"engine_data", "engine.e1"},
                                         {"brakes_data", "brakes.b1"},
                                         {"chasis_data", "chasis.c1"},
                                         {"transmission_data", "transmission.t1"},
                                         {"wheel_data", "wheel.w1"}},
                                        " wheel_mass: 50\n"));
    driveable_vehicle_data_u* data = dynamic_cast<driveable_vehicle_data_u*>(unit);
    // Prepared here, so that a refused model comes back as null and not as data without models.
    if (data) data->prepare();
    return data && data->has_models() ? data : nullptr;
}

unit_base_t* vehicle_sim::hold(unit_base_t* unit)
{
    // A null unit passes through and is not recorded, so TearDown meets no null entries.
    if (!unit) return nullptr;
    unit->set_owned(true);
    unit->add_ref();
    vehicles_.push_back(unit);
    return unit;
}

unit_base_t* vehicle_sim::make_unit(const unit_descriptor_t& descriptor)
{
    return hold(unit_system_t::create_unit(unit_system_t::get_default(), descriptor));
}

physics_shape_t* vehicle_sim::ground(unsigned material, float height)
{
    physics_shape_t* plane = scene->create_shape();
    // The plane has the normal (0, 1, 0) and lies at the given distance along it.
    plane->set_plane(nullptr, 0, 1, 0, height, nullptr);
    plane->set_material(material);
    plane->set_surface_index(2);
    // The fixture owns the shape; a test may use the returned pointer but must not delete it.
    shapes_.push_back(plane);
    return plane;
}

physics_shape_t* vehicle_sim::box(const vec3_t& centre, const vec3_t& sizes, unsigned material)
{
    physics_shape_t* shape = scene->create_shape();
    const placement_t local(centre, quat_t::zero);
    shape->set_box(nullptr, sizes, &local);
    shape->set_material(material);
    shape->set_surface_index(2);
    shapes_.push_back(shape);
    return shape;
}

void vehicle_sim::run_steps(int n)
{
    // Slightly more than one step is passed, so that rounding cannot leave the time just short of
    // a whole step. The surplus is small: 1500 calls add up to 0.15 of a step.
    for (int i = 0; i < n; ++i) scene->step(scene->get_step() * 1.0001f);
}

}  // namespace zelvo
