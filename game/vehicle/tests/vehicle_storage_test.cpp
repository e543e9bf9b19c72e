// The vehicle storages over a test archive (which files of a folder they keep, in which
// order, and what they report), and the world controller's three storages over the built
// "base.qar".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "tools/qar/zip_writer.h"
#include "vehicle_world.h"
#include "zxcore/files/ufs.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// The name is copied into a std::string because the buffer get_name fills is local and ends with
// this call.
std::string name_of(const unit_base_t* unit)
{
    string_dyn_t name;
    unit->get_name(&name);
    return name.c_str();
}

// Names come back in index order, so comparing the result with a list checks the storage's order
// and its length as well as its members.
std::vector<std::string> names_in(const vehicle_storage_u* storage)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < storage->get_count(); ++i) names.push_back(name_of(storage->get_vehicle(i)));
    return names;
}

class vehicle_storage : public vehicle_world {
protected:
    void SetUp() override
    {
        vehicle_world::SetUp();
        // The parts load before any vehicle does. A failed ASSERT here ends SetUp, and gtest then
        // skips the test body.
        ASSERT_NE(load(test_parts_text()), nullptr);
        write_model("wheel", WHEEL_RECIPE);
        // Two front wheels, two rear wheels and a hook: the rear pair is what the trucks'
        // rwheel_positions count of 2 is compared with.
        write_model("body", body_recipe({"wheel_f_0 -1 0.5 -1.5", "wheel_f_1 1 0.5 -1.5", "wheel_r_0 -1 0.5 1.5",
                                         "wheel_r_1 1 0.5 1.5", "hook 0 1 -3"}));
        // Without wheel_f_ entries this model gives a truck zero front wheels, which is the "(0)"
        // in the error the test looks for.
        write_model("nofront", body_recipe({"wheel_r_0 -1 0.5 1.5", "wheel_r_1 1 0.5 1.5"}));
        // The same text goes into both folders: in st/truck its class is the wrong one and it is
        // refused, in st/trailer it is the right one and is kept.
        const std::string trailer = "KviNunit{\ntrailer_vehicle_data : st.trailer {\n name: trailer\n"
                                    " model: \"/vt/body.pmd\"\n collision: \"/vt/body.pmc\"\n"
                                    " rwheel_model: \"/vt/wheel.pmd\"\n}\n}\n";
        zip_writer_t zip;
        // Added out of name order: the storage sorts what the folder lists.
        zip.add("st/truck/b.kvi", truck_text("b", "body"));
        zip.add("st/truck/trailer.kvi", trailer);
        zip.add("st/truck/a.kvi", truck_text("a", "body"));
        zip.add("st/truck/c.KVI", truck_text("c", "body"));
        // A folder whose name ends in ".kvi" shows that matching the ending is not enough. The
        // truck inside would be named lt.x if it were ever read.
        zip.add_dir("st/truck/x.kvi/");
        zip.add("st/truck/x.kvi/inner.kvi", truck_text("x", "body"));
        zip.add("st/truck/nofront.kvi", truck_text("nofront", "nofront"));
        // This unit is well formed but is no vehicle at all, so it fails on its type, unlike
        // trailer.kvi, which is a vehicle of another class.
        zip.add("st/truck/part.kvi", "KviNunit{\nengine_data : st.part {}\n}\n");
        zip.add("st/truck/notes.txt", "not a unit file");
        zip.add("st/trailer/w.kvi", trailer);
        write("test.qar", zip.finish());
        // The empty mount point puts the archive at the root, so the entry "st/truck/a.kvi" is
        // reached as "/st/truck/a.kvi".
        archive_ = ufs_mount(FS_DEVICE_ZIP, (folder_path() + "/test.qar").c_str(), "", true, 100);
        ASSERT_NE(archive_, nullptr);
    }
    void TearDown() override
    {
        // The storages and their units go first, while the archive is still mounted; the unmount
        // comes last, after the base fixture's own teardown.
        for (vehicle_storage_u* storage : storages_) unit_base_t::release_owned(storage);
        unit_system_t::clean_garbage();
        vehicle_world::TearDown();
        ufs_unmount(archive_);
    }

    // A created storage is recorded for TearDown to release. Null is passed back unrecorded, so
    // the test has to check for it.
    vehicle_storage_u* create(const unit_descriptor_t& descriptor, const char* directory)
    {
        vehicle_storage_u* storage = vehicle_storage_create(descriptor, string(directory));
        if (storage) storages_.push_back(storage);
        return storage;
    }

    // A test that releases a storage itself must also erase it from here, or TearDown would
    // release it a second time.
    std::vector<vehicle_storage_u*> storages_;  // owned

private:
    ufs_device_t* archive_ = nullptr;
};

TEST_F(vehicle_storage, keeps_the_usable_units_of_the_class_in_name_order_and_reports_the_others)
{
    // The capture has to start before create, since the errors are logged while the storage is
    // being filled.
    capture_log_t log;
    vehicle_storage_u* trucks = create(driveable_vehicle_data_u::unit_descriptor, "/st/truck");
    ASSERT_NE(trucks, nullptr);
    EXPECT_EQ(names_in(trucks), (std::vector<std::string>{"lt.a", "lt.b"}));
    EXPECT_TRUE(trucks->get_vehicle(0)->is_owned());
    EXPECT_EQ(static_cast<base_vehicle_data_u*>(trucks->get_vehicle(0))->rwheel_positions.count, 2u)
        << "prepared";
    EXPECT_TRUE(log.contains("Unable to add vehicle defined in /st/truck/trailer.kvi", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("Not enough (0) front wheels in model nofront.", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[unit] The unit 'st.part' in file '/st/truck/part.kvi' has type 'engine_data', but the "
                             "code expected 'base_vehicle_data' type.",
                             message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("Unable to add vehicle defined in /st/truck/part.kvi", message_t::TYPE_ERROR));
    // One error for trailer.kvi, one for nofront.kvi and two for part.kvi make four. The exact
    // count also shows that c.KVI, x.kvi and notes.txt are passed over without an error.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 4u);
    EXPECT_EQ(unit_system_t::find_unit("lt.c"), nullptr) << "\".KVI\" is not the extension";
    EXPECT_EQ(unit_system_t::find_unit("lt.x"), nullptr) << "a folder is not read";
    EXPECT_EQ(unit_system_t::find_unit("lt.nofront"), nullptr) << "a refused unit is released";

    vehicle_storage_u* trailers = create(trailer_vehicle_data_u::unit_descriptor, "/st/trailer");
    ASSERT_NE(trailers, nullptr);
    EXPECT_EQ(names_in(trailers), std::vector<std::string>{"st.trailer"});

    // The extra reference keeps the unit's memory readable after its destruction, so is_alive can
    // still be asked below; release_link gives the reference back.
    unit_base_t* first = trucks->get_vehicle(0);
    first->add_ref();
    unit_base_t::release_owned(trucks);
    // The trucks were created first, so they are the first entry.
    storages_.erase(storages_.begin());
    EXPECT_FALSE(first->is_alive()) << "the storage's units go with it";
    unit_base_t::release_link(first);
}

TEST_F(vehicle_storage, a_folder_that_cannot_be_listed_leaves_the_storage_empty)
{
    capture_log_t log;
    // A missing folder still yields a storage object. Only the log and the zero count tell the
    // failure, so a non-null pointer does not mean that anything was loaded.
    vehicle_storage_u* storage = create(driveable_vehicle_data_u::unit_descriptor, "/st/none");
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->get_count(), 0u);
    EXPECT_TRUE(log.contains("can't init vehicle storage (/st/none)", message_t::TYPE_ERROR));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
}

// The world with the built archive mounted at the tree's root.
class vehicle_samples : public vehicle_world {
protected:
    void SetUp() override
    {
        vehicle_world::SetUp();
        const char* bin = std::getenv("ZX_BIN_DIR");
        // An unset or empty ZX_BIN_DIR falls back to the folder of the running test binary, found
        // through /proc and so only on Linux.
        const std::string folder = bin && *bin ? std::string(bin)
                                               : std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
        archive_ = ufs_mount(FS_DEVICE_ZIP, (folder + "/base.qar").c_str(), "", true, 50);
        ASSERT_NE(archive_, nullptr);
    }
    void TearDown() override
    {
        vehicle_world::TearDown();
        ufs_unmount(archive_);
    }

private:
    ufs_device_t* archive_ = nullptr;
};

TEST_F(vehicle_samples, the_controllers_storages_load_the_sample_truck_and_trailer)
{
    unit_system_t* system = unit_system_t::get_default();
    base_ctrl_u* controller = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
    controller->set_owned(true);
    controller->add_ref();
    // Capturing starts before the unit directories load, so the zero error count further down
    // covers them as well as the three storages.
    capture_log_t log;
    controller->load_unit_directories();
    controller->create_truck_storage();
    controller->create_trailer_storage();
    controller->create_ai_storage();

    ASSERT_NE(controller->truck_storage, nullptr);
    // Comparing the whole list proves there is exactly one truck, which makes get_vehicle(0) below
    // valid.
    ASSERT_EQ(names_in(controller->truck_storage), std::vector<std::string>{VEHICLE_INITIAL_TRUCK});
    const driveable_vehicle_data_u* truck =
        static_cast<const driveable_vehicle_data_u*>(controller->truck_storage->get_vehicle(0));
    EXPECT_EQ(truck->wheel_radius, 0.5f);
    EXPECT_EQ(truck->wheel_mass, 50.0f);
    EXPECT_EQ(truck->fwheel_positions.count, 2u);
    EXPECT_EQ(truck->rwheel_positions.count, 2u);
    EXPECT_EQ(truck->thook_position.x, 0.0f);
    EXPECT_EQ(truck->thook_position.y, 1.2f);
    EXPECT_EQ(truck->thook_position.z, 2.5f);
    ASSERT_NE(truck->engine_data, nullptr);
    EXPECT_EQ(name_of(truck->engine_data), "engine.e1");
    EXPECT_EQ(name_of(truck->wheel_data), "wheel.w1");

    ASSERT_NE(controller->trailer_storage, nullptr);
    ASSERT_EQ(names_in(controller->trailer_storage), std::vector<std::string>{"trailer.waste"});
    const trailer_vehicle_data_u* trailer =
        static_cast<const trailer_vehicle_data_u*>(controller->trailer_storage->get_vehicle(0));
    EXPECT_EQ(trailer->wheel_radius, 0.5f);
    EXPECT_EQ(trailer->rwheel_positions.count, 2u);
    EXPECT_EQ(trailer->mass, 10000.0f);
    EXPECT_EQ(trailer->hook_position.z, -3.5f);

    // The police car is the sample data's one AI vehicle; every folder loads.
    ASSERT_NE(controller->ai_storage, nullptr);
    ASSERT_EQ(names_in(controller->ai_storage), std::vector<std::string>{"vehicle.police"});
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);

    // The old pointer is only compared after the second call and not followed, because the storage
    // behind it may be gone by then.
    vehicle_storage_u* before = controller->truck_storage;
    controller->create_truck_storage();
    EXPECT_NE(controller->truck_storage, before) << "a new storage replaces the old one";
    EXPECT_EQ(controller->truck_storage->get_count(), 1u);

    // The controller is released and the garbage cleaned here, before TearDown unmounts the
    // archive its units came from.
    unit_base_t::release_owned(controller);
    unit_system_t::clean_garbage();
}

}  // namespace
}  // namespace zelvo
