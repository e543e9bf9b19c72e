// Reference counts, owners, two-step destruction and the garbage list.
#include <gtest/gtest.h>

#include "zxcore/collections/owner_ptr.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/tests/refuse_alloc.h"
#include "zxcore/units/tests/unit_world.h"

namespace zelvo {

// Deletes its friend when it is deleted: queues a unit while the list is being emptied.
class chain_u : public unit_t {
    ZX_UNIT(chain_u, unit_t);
    ~chain_u() override
    {
        ++deleted;
        // next is no attribute, so destroy does not release it and this line gives the reference
        // back. If it was the last one, next is queued here, not deleted on the spot.
        if (next) next->release_ref();
    }
    unit_base_t* next = nullptr;  // a plain counted pointer, not an attribute
    // Shared by all chain_u units, so a test has to set it to zero before it counts.
    static int deleted;
};
int chain_u::deleted = 0;
ZX_UNIT_DEFINE(chain_u);

namespace {

class unit_lifecycle_t : public unit_world_t {};

TEST_F(unit_lifecycle_t, destroy_clears_alive_at_once_and_deletion_waits_for_the_garbage_list)
{
    part_u* part = make<part_u>();
    ASSERT_NE(part, nullptr);
    {
        // A fresh unit has count 0 and no owner. The owner pointer marks it owned and takes one
        // reference; at the end of the block it destroys the unit and drops the count from 1 to 0,
        // which queues it.
        owner_ptr_t<unit_base_t> owner(part);
        EXPECT_EQ(part->get_ref_count(), 1u);
        EXPECT_TRUE(part->is_owned());
    }
    // The owner destroyed and released it: dead and queued, but still in memory.
    EXPECT_FALSE(part->is_alive());
    EXPECT_FALSE(part->is_owned());
    EXPECT_EQ(part->get_ref_count(), 0u);
    EXPECT_TRUE(part->is_queued());
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);
    EXPECT_EQ(part_u::deleted, 0);

    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
    // A second pass finds an empty list and must not delete the unit again.
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1);
}

TEST_F(unit_lifecycle_t, owner_pointer_moves_and_releases_keep_the_counts)
{
    part_u* part = make<part_u>();
    owner_ptr_t<unit_base_t> first(part);
    owner_ptr_t<unit_base_t> second;
    // Plain assignment moves: first is left null and the count stays 1, because one owner replaces
    // the other.
    second = first;
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), part);
    EXPECT_EQ(part->get_ref_count(), 1u);
    EXPECT_TRUE(part->is_owned());

    // Released without destroying: count 0 in flight, never queued.
    owner_ptr_t<unit_base_t>::ret_t returned = second.release();
    EXPECT_EQ(part->get_ref_count(), 0u);
    EXPECT_FALSE(part->is_owned());
    EXPECT_TRUE(part->is_alive());
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);

    // Taking the unit over from the return value brings the count from 0 back to 1 and sets the
    // owned mark again.
    owner_ptr_t<unit_base_t> third(std::move(returned));
    EXPECT_EQ(part->get_ref_count(), 1u);
    EXPECT_TRUE(part->is_owned());
    third.reset();
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1);
}

TEST_F(unit_lifecycle_t, link_release_to_zero_queues_and_an_untaken_unit_is_never_queued)
{
    part_u* linked = make<part_u>();
    part_u* untaken = make<part_u>();
    // Two references, as two links would hold them. The first release leaves 1 and queues nothing;
    // the second reaches 0 and queues.
    linked->add_ref();
    linked->add_ref();
    linked->release_ref();
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
    linked->release_ref();
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1);
    EXPECT_TRUE(untaken->is_alive());
    // The unit never had a reference, so no release can bring it to 0 and queue it. discard is the
    // way to give up such a unit.
    unit_base_t::discard(untaken);
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 2);
}

TEST_F(unit_lifecycle_t, destroy_releases_owned_and_linked_attributes)
{
    part_u* holder = make<part_u>();
    part_u* inner = make<part_u>();
    part_u* buddy = make<part_u>();
    // Storing the pointer changes neither count nor mark; both are set by hand here, as an owning
    // attribute needs them.
    holder->inner = inner;
    inner->set_owned(true);
    inner->add_ref();
    holder->buddy = buddy;
    buddy->add_ref();
    buddy->add_ref();  // someone else links it too

    // The owned inner is destroyed and released, 1 to 0. The linked buddy is only released, 2 to
    // 1, and lives on through its other link.
    holder->destroy();
    EXPECT_EQ(holder->inner, nullptr);
    EXPECT_EQ(holder->buddy, nullptr);
    EXPECT_FALSE(inner->is_alive());
    EXPECT_EQ(inner->get_ref_count(), 0u);
    EXPECT_TRUE(inner->is_queued());
    EXPECT_TRUE(buddy->is_alive());
    EXPECT_EQ(buddy->get_ref_count(), 1u);

    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1);  // inner; the holder was never taken
    // The holder is destroyed but was never queued, since its count never fell to 0. discarding it
    // and dropping buddy's last link brings the total from 1 to 3.
    unit_base_t::discard(holder);
    buddy->release_ref();
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 3);
}

// Each owner's destroy releases the next unit as owner: a chain far longer than the call
// stack could follow by recursion.
TEST_F(unit_lifecycle_t, a_very_long_chain_of_owned_units_is_destroyed_whole)
{
    constexpr int length = 100000;
    part_u* root = make<part_u>();
    ASSERT_NE(root, nullptr);
    part_u* last = root;
    for (int i = 1; i < length; ++i) {
        part_u* next = make<part_u>();
        ASSERT_NE(next, nullptr);
        last->inner = next;
        next->set_owned(true);
        next->add_ref();
        last = next;
    }
    {
        // One owner going out of scope brings down the whole chain, since each unit owns the next.
        owner_ptr_t<unit_base_t> owner(root);
    }
    EXPECT_FALSE(root->is_alive());
    EXPECT_FALSE(last->is_alive());
    EXPECT_EQ(last->get_ref_count(), 0u);
    // The root is in the list too: the owner's release took its count from 1 to 0.
    EXPECT_EQ(unit_system_t::get_garbage_count(), unsigned(length));
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, length);
}

TEST_F(unit_lifecycle_t, destroy_of_arrays_releases_the_last_first_and_empties_value_arrays)
{
    truck_u* truck = make<truck_u>();
    part_u* parts[3];
    for (part_u*& p : parts) {
        p = make<part_u>();
        // append stores just the pointer, so the mark and the count are set by hand for each
        // element.
        truck->trailers.append(p);
        p->set_owned(true);
        p->add_ref();
    }
    part_u* shared = make<part_u>();
    // The same unit stands in two slots and needs a reference for each, or the second release in
    // destroy would find the count at 0 already.
    truck->convoy.append(shared);
    truck->convoy.append(shared);
    shared->add_ref();
    shared->add_ref();
    truck->masses.append(1.0f);
    truck->labels.append(string_dyn_t("kept"));
    ASSERT_TRUE(truck->set_name("fleet.t1"));

    truck->destroy();
    EXPECT_FALSE(truck->is_alive());
    EXPECT_EQ(truck->trailers.count, 0u);
    EXPECT_EQ(truck->convoy.count, 0u);
    EXPECT_EQ(truck->masses.count, 0u);
    EXPECT_NE(truck->masses.get_capacity(), 0u);  // the block stays
    EXPECT_EQ(truck->labels.count, 1u);            // texts stay until the destructor
    for (part_u* p : parts) EXPECT_FALSE(p->is_alive());
    // Losing the last link queues a unit but does not destroy it, so shared is alive at count 0.
    // The list holds four: three trailers and shared, not the truck, which was never taken.
    EXPECT_TRUE(shared->is_alive());
    EXPECT_EQ(unit_system_t::get_garbage_count(), 4u);
    EXPECT_EQ(unit_system_t::find_unit("fleet.t1"), nullptr);

    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 4);
    unit_base_t::discard(truck);
}


TEST_F(unit_lifecycle_t, units_released_by_destructors_are_deleted_in_the_same_pass)
{
    chain_u::deleted = 0;
    chain_u* a = static_cast<chain_u*>(system->create_unit(chain_u::unit_descriptor));
    chain_u* b = static_cast<chain_u*>(system->create_unit(chain_u::unit_descriptor));
    chain_u* c = static_cast<chain_u*>(system->create_unit(chain_u::unit_descriptor));
    a->next = b;
    b->add_ref();
    b->next = c;
    c->add_ref();
    // Going from 0 to 1 and back queues a. b and c keep count 1 from their predecessors and are
    // not in the list yet.
    a->add_ref();
    a->release_ref();
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);
    // Deleting a queues b, and deleting b queues c, so the pass has to notice entries added while
    // it runs. If it stopped at the length it began with, one unit would be deleted instead of
    // three.
    unit_system_t::clean_garbage();
    EXPECT_EQ(chain_u::deleted, 3);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
}

TEST_F(unit_lifecycle_t, a_unit_taken_again_after_queueing_is_not_deleted)
{
    part_u* part = make<part_u>();
    part->add_ref();
    part->release_ref();  // queued
    part->add_ref();      // taken again before the end of the frame
    part->release_ref();  // queued once only
    part->add_ref();
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);
    // The entry is stale because the count is 1 again: the pass drops it and clears the queued
    // mark without deleting.
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 0);
    EXPECT_FALSE(part->is_queued());
    // The cleared mark lets this release queue the unit a second time. Were it still set, the unit
    // would never be collected.
    part->release_ref();
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1);
}

TEST_F(unit_lifecycle_t, a_unit_collected_alive_is_destroyed_first_so_what_it_owns_goes_too)
{
    part_u* holder = make<part_u>();
    part_u* inner = make<part_u>();
    holder->inner = inner;
    inner->set_owned(true);
    inner->add_ref();
    holder->add_ref();
    holder->release_ref();  // the last link went; nobody destroyed it
    // The holder reaches the pass alive, so it is destroyed before it is deleted. That releases
    // inner into the list during the pass, and both go.
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 2);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
}

TEST_F(unit_lifecycle_t, releasing_without_a_reference_is_reported_and_changes_nothing)
{
    capture_log_t log;
    part_u* part = make<part_u>();
    // The count is already 0. Both kinds of release log an error and leave it there instead of
    // wrapping below zero.
    part->release_ref();
    part->release_ref_no_garbage();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_EQ(part->get_ref_count(), 0u);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
    unit_base_t::discard(part);
}

TEST_F(unit_lifecycle_t, a_saturated_count_keeps_the_unit_instead_of_wrapping)
{
    capture_log_t log;
    part_u* part = make<part_u>();
    // The 65535th reference reaches the highest count and logs the one error; the ones before it
    // are silent.
    for (unsigned i = 0; i < 65535; ++i) part->add_ref();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    part->add_ref();
    EXPECT_EQ(part->get_ref_count(), 65535u);
    // References beyond the limit were not counted, so a release can no longer tell when the last
    // holder goes. The count therefore stays at 65535 and the unit is never queued.
    part->release_ref();
    EXPECT_EQ(part->get_ref_count(), 65535u);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
    // Nothing frees such a unit; the test deletes it itself.
    unit_base_t::destroy_instance(part, system);
}

TEST_F(unit_lifecycle_t, a_unit_the_full_garbage_list_cannot_take_is_reported)
{
    part_u* part = make<part_u>();
    capture_log_t log;
    {
        refuse_vector_allocations_t refuse(0, 1);  // the list's growth only; the report may allocate
        unit_base_t::discard(part);
    }
    // The queued mark has to agree with the list: a unit that got no entry must not carry it.
    EXPECT_FALSE(part->is_queued());
    EXPECT_TRUE(log.contains("[unit] The garbage list can not grow: a unit of class 'part' is not collected.",
                             message_t::TYPE_ERROR));
    // Without an entry no pass will find the unit, so the test deletes it directly.
    unit_base_t::destroy_instance(part, system);
}

// Uses no fixture, because unit_world_t has a system of its own and the one deleted here must be
// the last.
TEST(unit_garbage, the_last_system_deletes_what_is_still_queued)
{
    unit_bank_t bank;
    register_test_units(bank);
    part_u::deleted = 0;
    auto* system = new unit_system_t(bank);
    part_u* part = static_cast<part_u*>(system->create_unit(part_u::unit_descriptor));
    ASSERT_TRUE(part->set_name("left.over"));
    part->add_ref();
    part->release_ref();
    // The unit is still queued, as nothing emptied the list. Deleting the last system does so, and
    // the unit's destructor takes its name out of the tree.
    delete system;
    EXPECT_EQ(part_u::deleted, 1);
    EXPECT_TRUE(unit_name_tree_is_empty());
    unit_system_t::clean_garbage();  // no list any more: nothing
}

}  // namespace
}  // namespace zelvo
