// The library's own unit system: made once, counted, and deleted at the last release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {
namespace {

std::vector<std::string> class_names(const unit_bank_t& bank)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < bank.get_class_count(); ++i) names.push_back(bank.get_class_name(i));
    return names;
}

TEST(common_usystem, the_first_create_makes_the_default_system_with_the_packet_classes_in_order)
{
    // The default system is shared by the whole process, so this holds only if earlier tests left
    // none set. ASSERT ends the test here instead of counting on top of a leftover.
    ASSERT_EQ(unit_system_t::get_default(), nullptr);
    ASSERT_TRUE(common_create_usystem());
    unit_system_t* system = unit_system_t::get_default();
    ASSERT_NE(system, nullptr);
    const std::vector<std::string> expected = {"unit_base", "unit", "parameter_packet_holder", "pp_camera",
                                               "pp_model", "pp_fog"};
    EXPECT_EQ(class_names(system->get_bank()), expected);
    unit_base_t* fog = system->create_unit(string("pp_fog"));
    ASSERT_NE(fog, nullptr);
    // The unit goes while its system still exists: discard, clean the garbage, and only then
    // release the single use.
    unit_base_t::discard(fog);
    unit_system_t::clean_garbage();
    common_destroy_usystem();
    EXPECT_EQ(unit_system_t::get_default(), nullptr);
}

TEST(common_usystem, uses_are_counted_and_the_last_release_deletes_the_system)
{
    struct step_t {
        const char* what;
        bool create;
        bool exists_after;
    };
    // The uses run 1, 2, 3, 2, 1, 0, and the release of nothing must leave them at 0. If it took
    // them to -1, the create and release after it would not behave like a first and last use.
    const step_t steps[] = {
        {"first create", true, true},  {"second create", true, true},  {"third create", true, true},
        {"release", false, true},      {"release", false, true},       {"last release", false, false},
        {"release of nothing", false, false}, {"create again", true, true}, {"its release", false, false},
    };
    unit_system_t* made = nullptr;
    for (const step_t& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.create)
            EXPECT_TRUE(common_create_usystem());
        else
            common_destroy_usystem();
        unit_system_t* now = unit_system_t::get_default();
        EXPECT_EQ(now != nullptr, s.exists_after);
        // Only a create on top of a living system must keep the pointer. After the last release
        // made is null, so the next system may have any address.
        if (s.create && made) {
            EXPECT_EQ(now, made);
        }
        made = now;
    }
}

TEST(common_usystem, another_default_system_is_left_in_place)
{
    unit_bank_t bank;
    unit_system_t* own = new unit_system_t(bank);
    own->set_default();
    EXPECT_TRUE(common_create_usystem());
    EXPECT_EQ(unit_system_t::get_default(), own);
    // A null descriptor shows that the create added no pp_camera class to a bank it did not make.
    EXPECT_EQ(bank.get_descriptor(string("pp_camera")), nullptr);
    common_destroy_usystem();
    EXPECT_EQ(unit_system_t::get_default(), own);
    // The test still owns this system after the release and deletes it before bank goes out of
    // scope.
    delete own;
    EXPECT_EQ(unit_system_t::get_default(), nullptr);
}

}  // namespace
}  // namespace zelvo
