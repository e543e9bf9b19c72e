// Loading the units of a directory, and the game process's hookup units.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/game_proc.h"
#include "game/unit_directory.h"
#include "game_proc_world.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/tests/test_units.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// The game's world with the unit system's test classes in the default unit system and a
// native folder mounted at "/unit".
class unit_directory : public game_proc_world {
protected:
    void SetUp() override
    {
        game_proc_world::SetUp();
        // The default unit system is global state, so the one found here is kept and TearDown()
        // puts it back; without that, later tests would run with a default that has been deleted.
        previous_ = unit_system_t::get_default();
        register_test_units(bank_);
        system_ = new unit_system_t(bank_);
        ASSERT_TRUE(system_->is_usable());
        system_->set_default();
        units_folder_ = new mounted_folder_t("/unit");
        // The count is static and outlives a test; starting from 0 lets a test expect exact
        // numbers.
        part_u::deleted = 0;
    }
    void TearDown() override
    {
        // Units go before the system that made them: the loaded ones and the hookups are released,
        // the garbage is collected, and then the system is deleted.
        release_owned_units(&units_);
        run_to_the_end();  // a game process releases its hookups
        delete units_folder_;
        unit_system_t::clean_garbage();
        delete system_;
        if (previous_) previous_->set_default();
        game_proc_world::TearDown();
    }

    void write(const std::string& name, const std::string& text) { units_folder_->write(name, text); }

    // The cast is unchecked: i must be below units_.count and the unit must be a machine_u, as the
    // vehicles loaded here are.
    uint32_t serial_of(unsigned i) const { return static_cast<const machine_u*>(units_.data[i])->serial; }

    owned_units_t units_;
    mounted_folder_t* units_folder_ = nullptr;

private:
    unit_bank_t bank_;
    unit_system_t* system_ = nullptr;
    unit_system_t* previous_ = nullptr;
};

TEST_F(unit_directory, keeps_the_units_of_the_class_in_file_order_and_destroys_the_others)
{
    // The part stands between the two vehicles, so serials 1 and 2 show that dropping it leaves
    // the order alone.
    write("set/a.kvi", "KviNunit{\nvehicle : da.v1 { serial: 1 }\npart : da.p1 {}\nvehicle : da.v2 { serial: 2 }\n}\n");
    write("set/b.KVI", "KviNunit{\nvehicle : db.v1 { serial: 3 }\n}\n");
    write("set/c.kvi/inner.kvi", "KviNunit{\nvehicle : dc.v1 { serial: 4 }\n}\n");
    write("set/d.kvi", "KviNunit{\nnothing : dd.n1 {}\n}\n");
    capture_log_t log;
    // d.kvi fails to load, yet the answer is true: a bad file costs its own units and an error
    // line, not the directory.
    EXPECT_TRUE(load_unit_directory(&units_, vehicle_u::unit_descriptor, string("/unit/set")));
    ASSERT_EQ(units_.count, 2u) << "b.KVI and the folder c.kvi are skipped";
    EXPECT_EQ(serial_of(0), 1u);
    EXPECT_EQ(serial_of(1), 2u);
    for (unsigned i = 0; i < units_.count; ++i) {
        EXPECT_TRUE(units_.data[i]->is_alive());
        EXPECT_TRUE(units_.data[i]->is_owned());
    }
    EXPECT_TRUE(log.contains("Unable to load unit defined in /unit/set/d.kvi", message_t::TYPE_ERROR));
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1) << "the part is destroyed";

    release_owned_units(&units_);
    EXPECT_EQ(units_.count, 0u);
}

TEST_F(unit_directory, a_missing_directory_answers_false)
{
    capture_log_t log;
    EXPECT_FALSE(load_unit_directory(&units_, vehicle_u::unit_descriptor, string("/unit/none")));
    EXPECT_TRUE(log.contains("can't init unit directory (/unit/none)", message_t::TYPE_ERROR));
    EXPECT_EQ(units_.count, 0u);
}

TEST_F(unit_directory, an_empty_directory_loads_nothing)
{
    // write() would put a file here, so the empty folder is made directly on disk.
    std::filesystem::create_directories(units_folder_->path() + "/empty");
    capture_log_t log;
    EXPECT_TRUE(load_unit_directory(&units_, vehicle_u::unit_descriptor, string("/unit/empty")));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(unit_directory, the_hookups_load_once_per_game_process)
{
    write("hookup/h.kvi", "KviNunit{\npart : hk.p1 {}\nvehicle : hk.v1 {}\n}\n");
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->prepare_hookups());
    EXPECT_EQ(game->get_hookups().count, 2u) << "every unit class";
    // Written after the first load: reading the folder again would bring the count to 3 or more.
    write("hookup/i.kvi", "KviNunit{\npart : hk.p2 {}\n}\n");
    EXPECT_TRUE(game->prepare_hookups());
    EXPECT_EQ(game->get_hookups().count, 2u) << "not loaded again";
    run_to_the_end();
    // hk.p1 is the one part that was loaded, so a count of 2 would mean that i.kvi had been read
    // too.
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1) << "released at shutdown";
}

}  // namespace
}  // namespace zelvo
