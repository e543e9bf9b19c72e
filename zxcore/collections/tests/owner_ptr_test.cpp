/*
 * Checks a smart pointer that is the single owner of a unit, using a unit that merely counts what
 * is done to it. Adopting a unit adds one reference and sets its owned flag; dropping it destroys
 * it and gives the reference back, and the unit goes to the garbage when its count reaches zero.
 * Assigning from another owner moves, while release hands the unit out alive, unowned and
 * uncounted until someone adopts it. The units are declared before their owners, since owners
 * still touch them when they go out of scope.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/owner_ptr.h"

using namespace zelvo;

namespace {

// A stand-in for a unit: the reference count and flag byte of the unit base, with the
// destroy operation and the garbage hand-over recorded instead of performed.
struct test_unit_t {
    static constexpr uint8_t owned_flag = 0x40;
    static constexpr uint8_t alive_flag = 0x80;

    uint16_t ref_count = 0;
    uint8_t flags = alive_flag;
    int destroy_calls = 0;
    int garbage_calls = 0;

    bool is_alive() const { return (flags & alive_flag) != 0; }
    bool is_owned() const { return (flags & owned_flag) != 0; }
    void set_owned(bool owned) { flags = owned ? uint8_t(flags | owned_flag) : uint8_t(flags & ~owned_flag); }
    void add_ref() { ++ref_count; }
    // Reaching zero counts as the hand-over to the garbage; release_ref_no_garbage takes the same
    // step without it, which is what allows a count of zero on a live unit.
    void release_ref()
    {
        --ref_count;
        if (ref_count == 0) ++garbage_calls;
    }
    void release_ref_no_garbage() { --ref_count; }
    // Leaves ref_count alone, so a destroyed unit can still be referenced, by an owner or by a
    // counted link.
    void destroy()
    {
        ++destroy_calls;
        flags &= uint8_t(~(owned_flag | alive_flag));
    }
};

typedef owner_ptr_t<test_unit_t> owner_t;

// Passes the unit through a function result, the state in which it has neither an owner nor a
// reference.
owner_t::ret_t hand_out(owner_t& owner)
{
    return owner.release();
}

}  // namespace

TEST(owner_ptr, adopting_sets_the_flag_and_a_reference_and_dropping_destroys)
{
    test_unit_t first, second;
    {
        owner_t owner;
        owner = &first;
        EXPECT_EQ(first.ref_count, 1);
        EXPECT_TRUE(first.is_owned());

        owner = &first;  // the same unit again: nothing happens
        EXPECT_EQ(first.destroy_calls, 0);
        EXPECT_EQ(first.ref_count, 1);

        owner = &second;
        EXPECT_EQ(first.destroy_calls, 1);
        EXPECT_EQ(first.ref_count, 0);
        EXPECT_EQ(first.garbage_calls, 1);
        EXPECT_FALSE(first.is_alive());
        EXPECT_EQ(second.ref_count, 1);
    }
    EXPECT_EQ(second.destroy_calls, 1);
    EXPECT_EQ(second.garbage_calls, 1);

    test_unit_t shared;
    shared.ref_count = 1;  // a counted link elsewhere keeps the unit out of the garbage
    owner_t owner(&shared);
    // The owner's reference had raised the count to 2, so dropping it leaves 1: destroyed, but not
    // yet garbage.
    owner.reset();
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(shared.destroy_calls, 1);
    EXPECT_EQ(shared.ref_count, 1);
    EXPECT_EQ(shared.garbage_calls, 0);
}

TEST(owner_ptr, moving_keeps_the_count_and_empties_the_source)
{
    test_unit_t unit, old;
    owner_t src(&unit);
    owner_t dst(&old);
    dst = src;
    EXPECT_EQ(src.get(), nullptr);
    EXPECT_EQ(dst.get(), &unit);
    EXPECT_EQ(unit.ref_count, 1);
    EXPECT_TRUE(unit.is_owned());
    EXPECT_EQ(unit.garbage_calls, 0);
    EXPECT_EQ(old.destroy_calls, 1);

    // Giving up the old unit first would destroy the very one being moved.
    dst = dst;  // onto itself
    EXPECT_EQ(dst.get(), &unit);
    EXPECT_EQ(unit.ref_count, 1);
    EXPECT_EQ(unit.destroy_calls, 0);
}

TEST(owner_ptr, moving_a_dead_unit_leaves_both_empty_and_gives_its_reference_back)
{
    test_unit_t unit;
    owner_t src(&unit);
    unit.destroy();  // destroyed elsewhere, still referenced by src
    owner_t dst;
    // The alive flag is off by now, so there is nothing to move; the reference of src still has to
    // be given back through release_ref, or the unit would not reach the garbage.
    dst = src;
    EXPECT_EQ(src.get(), nullptr);
    EXPECT_EQ(dst.get(), nullptr);
    EXPECT_EQ(unit.ref_count, 0);
    EXPECT_EQ(unit.garbage_calls, 1);  // not lost: it goes to the garbage list
    EXPECT_EQ(unit.destroy_calls, 1);
}

TEST(owner_ptr, releasing_the_only_owner_hands_out_count_zero_and_adopting_again_gives_one)
{
    test_unit_t unit;
    owner_t owner(&unit);
    owner_t::ret_t returned = hand_out(owner);
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(returned.get(), &unit);
    EXPECT_EQ(unit.ref_count, 0);
    EXPECT_FALSE(unit.is_owned());
    EXPECT_EQ(unit.garbage_calls, 0);
    EXPECT_EQ(unit.destroy_calls, 0);

    owner_t taker(std::move(returned));
    EXPECT_EQ(returned.get(), nullptr);
    EXPECT_EQ(unit.ref_count, 1);
    EXPECT_TRUE(unit.is_owned());

    test_unit_t* plain = taker.release_ptr();
    EXPECT_EQ(plain, &unit);
    EXPECT_EQ(unit.ref_count, 0);
    owner_t again;
    again = plain;
    EXPECT_EQ(unit.ref_count, 1);
    EXPECT_TRUE(unit.is_owned());
}

TEST(owner_ptr, releasing_a_dead_unit_hands_out_null)
{
    test_unit_t unit;
    owner_t owner(&unit);
    unit.destroy();
    EXPECT_EQ(owner.release().get(), nullptr);
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(unit.ref_count, 0);
    EXPECT_EQ(unit.garbage_calls, 1);
}

TEST(owner_ptr, taking_a_returned_unit_drops_the_one_held)
{
    test_unit_t held, returned_unit;
    owner_t source(&returned_unit);
    owner_t owner(&held);
    owner = source.release();
    EXPECT_EQ(held.destroy_calls, 1);
    EXPECT_EQ(held.garbage_calls, 1);
    EXPECT_EQ(owner.get(), &returned_unit);
    EXPECT_EQ(returned_unit.ref_count, 1);
    EXPECT_TRUE(returned_unit.is_owned());
}

TEST(owner_ptr, an_array_of_owners_keeps_its_units_across_growth_and_destroys_removed_ones)
{
    test_unit_t units[8];
    {
        array_dyn_t<owner_t> owners;
        for (test_unit_t& unit : units) {
            owner_t* slot = owners.append();
            ASSERT_NE(slot, nullptr);
            *slot = &unit;
        }
        for (const test_unit_t& unit : units) {
            EXPECT_EQ(unit.ref_count, 1);
            EXPECT_EQ(unit.destroy_calls, 0);
        }
        owners.remove(2);
        EXPECT_EQ(units[2].destroy_calls, 1);
        EXPECT_EQ(units[2].garbage_calls, 1);
        // Closing the gap moves units[3] down a slot; its count of 1 shows that the reference
        // travelled and was not doubled.
        EXPECT_EQ(owners[2].get(), &units[3]);
        EXPECT_EQ(units[3].ref_count, 1);
        EXPECT_EQ(units[7].destroy_calls, 0);
    }
    // The units[2] removed earlier must not be destroyed a second time here; the other seven are
    // dropped with the array.
    for (const test_unit_t& unit : units) {
        EXPECT_EQ(unit.destroy_calls, 1);
        EXPECT_EQ(unit.ref_count, 0);
        EXPECT_EQ(unit.garbage_calls, 1);
    }
}
