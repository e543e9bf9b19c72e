// The class bank and unit systems: registration, creation, indexes, the default system.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxcore/units/tests/test_units.h"
#include "zxcore/units/tests/unit_world.h"
#include "zxcore/units/unit_proxy.h"

namespace zelvo {
namespace {

// Two descriptors that claim one class name.
const unit_descriptor_t impostor = {&cargo_u::class_name, nullptr, &unit_base_t::destroy_instance,
                                    &unit_base_t::unit_descriptor, unit_base_t::unit_attributes,
                                    &cargo_u::fingerprint};

// The bank puts the roots in by itself, ahead of anything a test registers, so later tests count
// from 2 and find their first own class at index 2. An index one past the end gives null. A lookup
// needs the exact registered name: the C++ type name, another letter case and an empty string all
// find nothing.
TEST(unit_bank, new_bank_holds_the_two_root_classes_in_order)
{
    unit_bank_t bank;
    ASSERT_EQ(bank.get_class_count(), 2u);
    EXPECT_STREQ(bank.get_class_name(0), "unit_base");
    EXPECT_STREQ(bank.get_class_name(1), "unit");
    EXPECT_EQ(bank.get_class_name(2), nullptr);
    EXPECT_EQ(bank.get_descriptor("unit"), &unit_t::unit_descriptor);
    EXPECT_EQ(bank.get_descriptor("unit_t"), nullptr);
    EXPECT_EQ(bank.get_descriptor("Unit"), nullptr);
    EXPECT_EQ(bank.get_descriptor(""), nullptr);
}

TEST(unit_bank, registering_twice_keeps_one_entry_and_a_taken_name_is_refused)
{
    unit_bank_t bank;
    capture_log_t log;
    EXPECT_TRUE(truck_u::register_class(bank));
    // The same descriptor again is no conflict: the call still returns true and leaves only a
    // verbose message. The count of 3 is the two roots plus one truck.
    EXPECT_TRUE(truck_u::register_class(bank));
    EXPECT_TRUE(log.contains("[unit] Unit type 'truck' registered twice.", message_t::TYPE_VERBOSE));
    EXPECT_EQ(bank.get_class_count(), 3u);

    EXPECT_TRUE(cargo_u::register_class(bank));
    // The impostor shares cargo's name but is a descriptor object of its own, and that difference
    // turns a harmless repeat into a refusal. The entry that came first stays, so the lookup still
    // gives cargo's descriptor and the count stops at 4.
    EXPECT_FALSE(bank.register_class(impostor));
    EXPECT_TRUE(log.contains("[unit] Attempt to register unit type 'cargo', but the type name is already taken.",
                             message_t::TYPE_ERROR));
    EXPECT_EQ(bank.get_descriptor("cargo"), &cargo_u::unit_descriptor);
    EXPECT_EQ(bank.get_class_count(), 4u);
}

TEST(unit_bank, unregistering_reports_absent_and_foreign_entries)
{
    unit_bank_t bank;
    capture_log_t log;
    truck_u::register_class(bank);
    cargo_u::register_class(bank);
    part_u::register_class(bank);

    // Cargo sits at index 3 between truck and part. Removing it closes the gap and keeps the
    // order, so part moves from 4 to 3; a class index is therefore valid only until the next
    // removal.
    EXPECT_TRUE(bank.unregister_class(cargo_u::unit_descriptor));
    ASSERT_EQ(bank.get_class_count(), 4u);
    EXPECT_STREQ(bank.get_class_name(2), "truck");
    EXPECT_STREQ(bank.get_class_name(3), "part");

    EXPECT_FALSE(bank.unregister_class(cargo_u::unit_descriptor));
    EXPECT_TRUE(log.contains("[unit] Attempt to unregister unit type 'cargo' - but it was not registered at all.",
                             message_t::TYPE_VERBOSE));

    // Cargo has to be back before the impostor is tried, because the foreign case needs the name
    // to be held by a different descriptor. It returns at the end of the list, at index 4, not at
    // its old place.
    cargo_u::register_class(bank);
    EXPECT_FALSE(bank.unregister_class(impostor));
    EXPECT_TRUE(log.contains(
        "[unit] Unregister unit type 'cargo', but there was some other class registered under this name.",
        message_t::TYPE_ERROR));
    // The foreign descriptor removes nothing: the class of that name stays registered.
    EXPECT_EQ(bank.get_descriptor("cargo"), &cargo_u::unit_descriptor);
    ASSERT_EQ(bank.get_class_count(), 5u);
    EXPECT_STREQ(bank.get_class_name(4), "cargo");
    // The failed attempt leaves the entry fully usable: its own descriptor can still remove it.
    EXPECT_TRUE(bank.unregister_class(cargo_u::unit_descriptor));
}

TEST(unit_bank, reset_keeps_only_the_roots)
{
    unit_bank_t bank;
    register_test_units(bank);
    // Eight classes are the two roots and the six that register_test_units adds. A reset drops
    // those six and leaves the roots in place, so the bank can be used again at once.
    EXPECT_EQ(bank.get_class_count(), 8u);
    bank.reset();
    EXPECT_EQ(bank.get_class_count(), 2u);
    EXPECT_EQ(bank.get_descriptor("truck"), nullptr);
    EXPECT_EQ(bank.get_descriptor("unit_base"), &unit_base_t::unit_descriptor);
}

TEST(unit_system, indexes_are_the_lowest_free_and_a_ninth_system_is_refused)
{
    // Locals are destroyed in reverse order, so declaring the bank first makes it outlive the
    // systems built on it.
    unit_bank_t bank;
    // Owning each system through a pointer lets the test free a single slot later, while the
    // others stay alive at the same address.
    std::vector<std::unique_ptr<unit_system_t>> systems;
    for (unsigned i = 0; i < unit_system_t::MAX_SYSTEMS; ++i) {
        systems.emplace_back(new unit_system_t(bank));
        // No system is destroyed inside the loop, so the lowest free index is the loop counter.
        // This also needs every slot to be free when the test starts.
        EXPECT_EQ(systems.back()->get_index(), i);
        EXPECT_EQ(unit_system_t::get_system(i), systems.back().get());
    }

    capture_log_t log;
    // Construction succeeds even without a free slot. The failure shows in the error message, in
    // is_usable() and in the index, so a caller has to ask before relying on the system.
    unit_system_t ninth(bank);
    EXPECT_TRUE(log.contains("[unit] Can not create more unit systems - already UF_UNIT_SYTEMS_COUNT systems exist.",
                             message_t::TYPE_ERROR));
    EXPECT_FALSE(ninth.is_usable());
    EXPECT_EQ(ninth.get_index(), unit_system_t::NO_INDEX);
    EXPECT_EQ(unit_system_t::get_system(unit_system_t::NO_INDEX), nullptr);
    // It takes no slot, so the eight keep theirs, and it makes no units that would claim
    // another system's index.
    EXPECT_EQ(ninth.create_unit(unit_t::unit_descriptor), nullptr);
    EXPECT_EQ(ninth.create_unit("unit"), nullptr);
    // An unusable system cannot become the default. None of the eight was made default either, so
    // the result stays null.
    ninth.set_default();
    EXPECT_EQ(unit_system_t::get_default(), nullptr);
    for (unsigned i = 0; i < unit_system_t::MAX_SYSTEMS; ++i) EXPECT_EQ(unit_system_t::get_system(i), systems[i].get());

    // Slots 0 to 2 and 4 to 7 are still taken, so the next system gets 3. The ninth is still alive
    // here, but that makes no difference, as it holds no slot.
    systems[3].reset();
    EXPECT_EQ(unit_system_t::get_system(3), nullptr);
    unit_system_t again(bank);
    EXPECT_EQ(again.get_index(), 3u);
}

TEST(unit_system, default_system_warns_when_stolen_and_goes_with_its_system)
{
    unit_bank_t bank;
    capture_log_t log;
    EXPECT_EQ(unit_system_t::get_default(), nullptr);
    // The first system is held by pointer so that it can be destroyed in the middle of the test,
    // while the second lives on.
    auto first = std::make_unique<unit_system_t>(bank);
    unit_system_t second(bank);

    first->set_default();
    EXPECT_EQ(log.count(message_t::TYPE_WARNING), 0u);
    EXPECT_EQ(unit_system_t::get_default(), first.get());
    // Setting the system that is already the default counts as stealing too. With the move to the
    // second system this makes the two warnings counted below; the very first call had nothing to
    // replace and gave none.
    first->set_default();
    EXPECT_TRUE(log.contains("[unit] Stealing the default unit system.", message_t::TYPE_WARNING));
    second.set_default();
    EXPECT_EQ(log.count(message_t::TYPE_WARNING), 2u);
    EXPECT_EQ(unit_system_t::get_default(), &second);

    // The first system must be the default again before it is destroyed, or its end would not
    // touch the default. Afterwards the default is null; it does not fall back to the second
    // system, which is still alive.
    first->set_default();
    first.reset();
    EXPECT_EQ(unit_system_t::get_default(), nullptr);
}

// Adds nothing to the base fixture, but gives these tests a suite name of their own.
class unit_system_create_t : public unit_world_t {};

TEST_F(unit_system_create_t, units_are_created_by_class_name_or_descriptor)
{
    unit_base_t* truck = system->create_unit("truck");
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->get_descriptor(), &truck_u::unit_descriptor);
    // A new unit starts alive with no references, so a count of zero does not by itself mean that
    // a unit is dead.
    EXPECT_EQ(truck->get_ref_count(), 0u);
    EXPECT_TRUE(truck->is_alive());
    EXPECT_FALSE(truck->is_owned());
    EXPECT_EQ(truck->get_system_index(), system->get_index());
    EXPECT_EQ(truck->get_system(), system);
    EXPECT_FALSE(truck->is_anonymous());

    unit_base_t* cargo = system->create_unit(cargo_u::unit_descriptor);
    ASSERT_NE(cargo, nullptr);
    EXPECT_TRUE(cargo->is_anonymous());
    EXPECT_EQ(system->find_unit_type("cargo"), &cargo_u::unit_descriptor);

    // Nobody took a reference to these units, so no release will end them and the test discards
    // them itself.
    unit_base_t::discard(truck);
    unit_base_t::discard(cargo);
}

TEST_F(unit_system_create_t, unknown_abstract_and_missing_systems_create_nothing)
{
    capture_log_t log;
    // An unknown name is an ordinary miss: null and no message at all. An abstract class is found
    // by its name but cannot be instantiated, and that is logged as an error.
    EXPECT_EQ(system->create_unit("lorry"), nullptr);
    EXPECT_EQ(log.count(), 0u);

    EXPECT_EQ(system->create_unit("machine"), nullptr);
    EXPECT_TRUE(log.contains("Attempt to instantiate abstract unit type.", message_t::TYPE_ERROR));

    log.clear();
    // No default has been set yet, so get_default() passes null here. The static overloads accept
    // that, log it and return null. The literal null below gives the same message, and the log is
    // cleared in between so that the first message cannot satisfy the second check.
    EXPECT_EQ(unit_system_t::create_unit(unit_system_t::get_default(), "truck"), nullptr);
    EXPECT_TRUE(log.contains("There is no default unit system.", message_t::TYPE_ERROR));
    log.clear();
    EXPECT_EQ(unit_system_t::create_unit(nullptr, truck_u::unit_descriptor), nullptr);
    EXPECT_TRUE(log.contains("There is no default unit system.", message_t::TYPE_ERROR));

    system->set_default();
    unit_base_t* truck = unit_system_t::create_unit(unit_system_t::get_default(), "truck");
    ASSERT_NE(truck, nullptr);
    unit_base_t::discard(truck);
}

TEST(unit_system, inheritance_follows_parents_and_proxies_match_every_class)
{
    struct case_t {
        const unit_descriptor_t* d;
        const unit_descriptor_t* base;
        bool expected;
    };
    // The rows cover both directions along the parent chain, a class against itself, and null on
    // either side. Two nulls count as a match, one null does not. A proxy inherits from
    // everything, but nothing gains the proxy as a parent: truck against proxy is false.
    const case_t cases[] = {
        {&unit_t::unit_descriptor, &unit_base_t::unit_descriptor, true},
        {&unit_base_t::unit_descriptor, &unit_t::unit_descriptor, false},
        {&truck_u::unit_descriptor, &machine_u::unit_descriptor, true},
        {&truck_u::unit_descriptor, &truck_u::unit_descriptor, true},
        {&vehicle_u::unit_descriptor, &truck_u::unit_descriptor, false},
        {&cargo_u::unit_descriptor, &unit_t::unit_descriptor, false},
        {&unit_proxy_u::unit_descriptor, &truck_u::unit_descriptor, true},
        {&unit_proxy_u::unit_descriptor, &cargo_u::unit_descriptor, true},
        {&truck_u::unit_descriptor, &unit_proxy_u::unit_descriptor, false},
        {nullptr, &unit_t::unit_descriptor, false},
        {nullptr, nullptr, true},
        {&truck_u::unit_descriptor, nullptr, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.d ? c.d->get_name() : "null");
        EXPECT_EQ(unit_system_t::inherits_from(c.d, c.base), c.expected);
        // The second overload takes the fingerprint value, which has to be read through the base,
        // so the rows with a null base can only be tested by pointer.
        if (c.base) {
            EXPECT_EQ(unit_system_t::inherits_from(c.d, *c.base->fingerprint), c.expected);
        }
    }
    // 12345 belongs to no class on truck's parent chain, so truck refuses it. The proxy accepts it
    // without any descriptor being involved.
    EXPECT_FALSE(unit_system_t::inherits_from(&truck_u::unit_descriptor, uint32_t(12345)));
    EXPECT_TRUE(unit_system_t::inherits_from(&unit_proxy_u::unit_descriptor, uint32_t(12345)));
}

}  // namespace
}  // namespace zelvo
