// Cloning: values copied, owned units cloned deep, links shared, failures cleaned up.
#include <gtest/gtest.h>

#include <cstring>

#include "zxcore/testing/capture_log.h"
#include "zxcore/units/tests/refuse_alloc.h"
#include "zxcore/units/tests/unit_world.h"

namespace zelvo {
namespace {

// Fixture whose helpers put units into the state the tests count on. A unit pointer written
// straight into a member or array carries no reference, so each such store is paired with own or
// link; without that the counts compared after a clone would be wrong.
class unit_clone_t : public unit_world_t {
protected:
    // Takes unit as the owner would.
    static void own(unit_base_t* unit)
    {
        // The flag and the reference belong together. Owned clones are later expected to report
        // is_owned() with a count of exactly 1, which is the state this builds for the originals.
        unit->set_owned(true);
        unit->add_ref();
    }
    // A link takes a reference but leaves the owned flag alone, so one unit can be linked from
    // several places at once.
    static void link(unit_base_t* unit) { unit->add_ref(); }

    // Sets the value attributes and leaves the unit pointers and unit arrays as they were, so a
    // filled truck can be cloned and discarded without other units. Each value array gets one
    // element, except labels and lights, which get two.
    void fill(truck_u* t)
    {
        t->serial = 77;
        t->label.assign("abc");
        t->code = 12345;
        t->mass = 0.5f;
        t->size = vec2_t(1, 2);
        t->offset = vec3_t(0.1f, 0.2f, 0.3f);
        t->colour = vec4_t(1, 0, 1, 0.5f);
        // Sixteen different values, 0 to 15, so an element that is dropped or moved shows up in
        // the byte comparison.
        for (unsigned i = 0; i < 16; ++i) t->frame.m[i] = float(i);
        t->turn = quat_t(0, 1, 0, 0);
        t->place = placement_t(vec3_t(1, 2, 3), quat_t(0, 0, 1, 0));
        t->place_scaled = placement_scale_t(vec3_t(4, 5, 6), 2.0f, quat_t(0, 0, 0, 1));
        t->place_stretched = placement_nonuniform_t(vec3_t(7, 8, 9), vec3_t(1, 2, 3), quat_t());
        t->ground = plane_t(0, 1, 0, -2);
        t->reach = sphere_t(vec3_t(1, 1, 1), 5);
        t->bounds = aabox_t(vec3_t(-1, -2, -3), vec3_t(1, 2, 3));
        t->gear = -1;
        t->wheels = 18;
        t->lane = -4;
        t->colour_id = 200;
        // Needs more than 32 bits: the low 32 bits of -(2^40) are all zero, so a copy cut to that
        // width would give 0.
        t->distance = -(int64_t(1) << 40);
        // All 64 bits set, the largest value the type holds.
        t->odometer = ~uint64_t(0);
        t->flags = 0xF00F;
        t->running = true;
        t->fuel = 2;
        t->labels.append(string_dyn_t("one"));
        t->labels.append(string_dyn_t("two"));
        t->codes.append(1);
        t->masses.append(0.25f);
        t->sizes.append(vec2_t(3, 4));
        t->points.append(vec3_t(5, 6, 7));
        t->colours.append(vec4_t(8, 9, 10, 11));
        // The arrays that reuse a field, here and for the placements, reach and bounds, must be
        // appended after that field is assigned above, or they would store what it held before.
        t->frames.append(t->frame);
        t->turns.append(quat_t(0.5f, 0.5f, 0.5f, 0.5f));
        t->places.append(t->place);
        t->places_scaled.append(t->place_scaled);
        t->places_stretched.append(t->place_stretched);
        t->grounds.append(plane_t(1, 0, 0, 1));
        t->reaches.append(t->reach);
        t->boxes.append(t->bounds);
        t->gears.append(3);
        t->axles.append(4);
        t->lanes.append(-5);
        t->colour_ids.append(6);
        t->distances.append(-7);
        t->odometers.append(8);
        t->masks.append(9);
        // Two different values in a fixed order, so a clone that repeats the first element or
        // swaps the two fails the check on lights.
        t->lights.append(true);
        t->lights.append(false);
        t->fuels.append(-3);
    }
};

// The clone is checked in three steps: its state as a new unit, then its plain fields, then its
// arrays through a table. It shares class and system with the original but has no references and
// no name.
TEST_F(unit_clone_t, a_clone_copies_every_value_type_of_every_class_level)
{
    truck_u* truck = make<truck_u>();
    fill(truck);
    // Without a name on the original, the nameless check below would pass even if clone carried
    // names over.
    ASSERT_TRUE(truck->set_name("fleet.original"));

    truck_u* copy = static_cast<truck_u*>(truck->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_descriptor(), &truck_u::unit_descriptor);
    // Nobody holds the clone yet. The caller must take a reference or, as at the end of this test,
    // discard it.
    EXPECT_EQ(copy->get_ref_count(), 0u);
    EXPECT_TRUE(copy->is_alive());
    EXPECT_TRUE(copy->is_nameless());
    EXPECT_EQ(copy->get_system(), system);

    EXPECT_EQ(copy->serial, 77u);
    EXPECT_STREQ(copy->label.c_str(), "abc");
    // Equal text at a different address: each string has its own buffer, so changing or freeing
    // one cannot reach the other.
    EXPECT_NE(copy->label.c_str(), truck->label.c_str());
    EXPECT_EQ(copy->code, 12345u);
    EXPECT_EQ(copy->mass, 0.5f);
    // memcmp asks for identical bits rather than equal numbers: 0.0f and -0.0f would count as
    // different here, though == calls them equal.
    EXPECT_EQ(std::memcmp(&copy->size, &truck->size, sizeof(vec2_t)), 0);
    EXPECT_EQ(std::memcmp(&copy->offset, &truck->offset, sizeof(vec3_t)), 0);
    EXPECT_EQ(std::memcmp(&copy->colour, &truck->colour, sizeof(vec4_t)), 0);
    EXPECT_EQ(std::memcmp(&copy->frame, &truck->frame, sizeof(mat4_t)), 0);
    EXPECT_EQ(copy->turn, truck->turn);
    EXPECT_EQ(std::memcmp(&copy->place, &truck->place, sizeof(placement_t)), 0);
    EXPECT_EQ(std::memcmp(&copy->place_scaled, &truck->place_scaled, sizeof(placement_scale_t)), 0);
    EXPECT_EQ(std::memcmp(&copy->place_stretched, &truck->place_stretched, sizeof(placement_nonuniform_t)), 0);
    EXPECT_EQ(std::memcmp(&copy->ground, &truck->ground, sizeof(plane_t)), 0);
    EXPECT_EQ(std::memcmp(&copy->reach, &truck->reach, sizeof(sphere_t)), 0);
    EXPECT_EQ(std::memcmp(&copy->bounds, &truck->bounds, sizeof(aabox_t)), 0);
    EXPECT_EQ(copy->gear, -1);
    EXPECT_EQ(copy->wheels, 18u);
    EXPECT_EQ(copy->lane, -4);
    EXPECT_EQ(copy->colour_id, 200u);
    EXPECT_EQ(copy->distance, -(int64_t(1) << 40));
    EXPECT_EQ(copy->odometer, ~uint64_t(0));
    EXPECT_EQ(copy->flags, 0xF00Fu);
    EXPECT_TRUE(copy->running);
    EXPECT_EQ(copy->fuel, 2);

    ASSERT_EQ(copy->labels.count, 2u);
    EXPECT_STREQ(copy->labels[1].c_str(), "two");
    EXPECT_NE(copy->labels[1].c_str(), truck->labels[1].c_str());
    // The table below compares counts and contents only and would pass if both trucks shared one
    // buffer, so separate storage has to be checked here.
    EXPECT_NE(copy->masses.data, truck->masses.data);
    // One row for each value array other than labels, which is checked above. same_bytes is worked
    // out while the table is built and looks at the first element, which is enough because fill
    // appends just one; the lights row looks at both of its two.
    struct array_case_t {
        const char* name;
        unsigned copied, original;
        bool same_bytes;
    };
    const array_case_t arrays[] = {
        {"codes", copy->codes.count, truck->codes.count, copy->codes[0] == truck->codes[0]},
        {"masses", copy->masses.count, truck->masses.count, copy->masses[0] == truck->masses[0]},
        {"sizes", copy->sizes.count, truck->sizes.count, !std::memcmp(copy->sizes.data, truck->sizes.data, sizeof(vec2_t))},
        {"points", copy->points.count, truck->points.count, !std::memcmp(copy->points.data, truck->points.data, sizeof(vec3_t))},
        {"colours", copy->colours.count, truck->colours.count, !std::memcmp(copy->colours.data, truck->colours.data, sizeof(vec4_t))},
        {"frames", copy->frames.count, truck->frames.count, !std::memcmp(copy->frames.data, truck->frames.data, sizeof(mat4_t))},
        {"turns", copy->turns.count, truck->turns.count, copy->turns[0] == truck->turns[0]},
        {"places", copy->places.count, truck->places.count, !std::memcmp(copy->places.data, truck->places.data, sizeof(placement_t))},
        {"places_scaled", copy->places_scaled.count, truck->places_scaled.count,
         !std::memcmp(copy->places_scaled.data, truck->places_scaled.data, sizeof(placement_scale_t))},
        {"places_stretched", copy->places_stretched.count, truck->places_stretched.count,
         !std::memcmp(copy->places_stretched.data, truck->places_stretched.data, sizeof(placement_nonuniform_t))},
        {"grounds", copy->grounds.count, truck->grounds.count, !std::memcmp(copy->grounds.data, truck->grounds.data, sizeof(plane_t))},
        {"reaches", copy->reaches.count, truck->reaches.count, !std::memcmp(copy->reaches.data, truck->reaches.data, sizeof(sphere_t))},
        {"boxes", copy->boxes.count, truck->boxes.count, !std::memcmp(copy->boxes.data, truck->boxes.data, sizeof(aabox_t))},
        {"gears", copy->gears.count, truck->gears.count, copy->gears[0] == 3},
        {"axles", copy->axles.count, truck->axles.count, copy->axles[0] == 4u},
        {"lanes", copy->lanes.count, truck->lanes.count, copy->lanes[0] == -5},
        {"colour_ids", copy->colour_ids.count, truck->colour_ids.count, copy->colour_ids[0] == 6u},
        {"distances", copy->distances.count, truck->distances.count, copy->distances[0] == -7},
        {"odometers", copy->odometers.count, truck->odometers.count, copy->odometers[0] == 8u},
        {"masks", copy->masks.count, truck->masks.count, copy->masks[0] == 9u},
        {"lights", copy->lights.count, truck->lights.count, copy->lights[0] && !copy->lights[1]},
        {"fuels", copy->fuels.count, truck->fuels.count, copy->fuels[0] == -3},
    };
    for (const array_case_t& a : arrays) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.copied, a.original);
        // Two empty arrays would also have equal counts. This makes the test fail if fill stops
        // appending to one of them.
        EXPECT_NE(a.copied, 0u);
        EXPECT_TRUE(a.same_bytes);
    }
    unit_base_t::discard(copy);
    unit_base_t::discard(truck);
}

// Builds a truck owning an engine that owns a piston, plus one leader linked from three places,
// then follows pointers and reference counts through the clone, its disposal and the disposal of
// the original.
TEST_F(unit_clone_t, owned_units_are_cloned_deep_and_linked_units_are_shared)
{
    truck_u* truck = make<truck_u>();
    part_u* engine = make<part_u>();
    part_u* piston = make<part_u>();
    part_u* leader = make<part_u>();
    part_u* trailer = make<part_u>();
    engine->weight = 3;
    piston->weight = 4;
    engine->inner = piston;
    own(piston);
    engine->buddy = leader;
    link(leader);
    truck->engine = engine;
    own(engine);
    truck->leader = leader;
    link(leader);
    truck->trailers.append(trailer);
    own(trailer);
    truck->convoy.append(leader);
    link(leader);
    // One reference each from the engine's buddy, the truck's leader and the convoy. Nobody owns
    // the leader, so these links are all that hold it.
    EXPECT_EQ(leader->get_ref_count(), 3u);

    truck_u* copy = static_cast<truck_u*>(truck->clone());
    ASSERT_NE(copy, nullptr);
    part_u* engine_copy = static_cast<part_u*>(copy->engine);
    ASSERT_NE(engine_copy, nullptr);
    EXPECT_NE(engine_copy, engine);
    EXPECT_EQ(engine_copy->get_descriptor(), &part_u::unit_descriptor);
    EXPECT_EQ(engine_copy->weight, 3.0f);
    EXPECT_TRUE(engine_copy->is_owned());
    // The cloned truck is the only holder. Its engine pointer carries this one reference, just as
    // own() arranged for the original.
    EXPECT_EQ(engine_copy->get_ref_count(), 1u);
    // Two levels deep: the engine's own owned unit is cloned too.
    ASSERT_NE(engine_copy->inner, nullptr);
    EXPECT_NE(engine_copy->inner, piston);
    EXPECT_EQ(static_cast<part_u*>(engine_copy->inner)->weight, 4.0f);
    // A link inside a cloned unit still points at the original target: being reached through an
    // owned unit does not turn a link into a deep copy.
    EXPECT_EQ(engine_copy->buddy, leader);

    ASSERT_EQ(copy->trailers.count, 1u);
    EXPECT_NE(copy->trailers[0], trailer);
    EXPECT_TRUE(copy->trailers[0]->is_owned());
    EXPECT_EQ(copy->leader, leader);
    ASSERT_EQ(copy->convoy.count, 1u);
    EXPECT_EQ(copy->convoy[0], leader);
    // Three more links: the truck's, the convoy's and the cloned engine's.
    EXPECT_EQ(leader->get_ref_count(), 6u);
    // Owned originals gain nothing, because the clone refers to its own copies of them.
    EXPECT_EQ(trailer->get_ref_count(), 1u);
    EXPECT_EQ(engine->get_ref_count(), 1u);

    unit_base_t::discard(copy);
    // Discarding the copy gives its three links back at once, 6 - 3 = 3, before the garbage is
    // collected. The memory of its parts goes only with clean_garbage below.
    EXPECT_EQ(leader->get_ref_count(), 3u);
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 3);  // the engine, piston and trailer clones
    unit_base_t::discard(truck);
    // The leader's last link went with the truck: it is collected with the originals.
    unit_system_t::clean_garbage();
    // The three clones counted before plus four originals: engine, piston, trailer and leader.
    EXPECT_EQ(part_u::deleted, 7);
}

// Clones a truck whose pointers lead to destroyed units, both owned and linked, single and in
// arrays.
TEST_F(unit_clone_t, dead_units_become_null_in_the_clone)
{
    truck_u* truck = make<truck_u>();
    part_u* dead_engine = make<part_u>();
    part_u* dead_leader = make<part_u>();
    part_u* live = make<part_u>();
    part_u* dead_trailer = make<part_u>();
    truck->engine = dead_engine;
    own(dead_engine);
    truck->leader = dead_leader;
    link(dead_leader);
    truck->trailers.append(live);
    own(live);
    truck->trailers.append(dead_trailer);
    own(dead_trailer);
    truck->convoy.append(dead_leader);
    link(dead_leader);
    // The units are destroyed after being attached. The truck's references keep their memory, so
    // its pointers are still set when it is cloned, and it is clone that has to notice the units
    // are dead.
    dead_engine->destroy();
    dead_leader->destroy();
    dead_trailer->destroy();

    truck_u* copy = static_cast<truck_u*>(truck->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->engine, nullptr);
    EXPECT_EQ(copy->leader, nullptr);
    // A dead element leaves a null in its slot instead of being dropped, so the count stays 2 and
    // the other elements keep their index.
    ASSERT_EQ(copy->trailers.count, 2u);
    EXPECT_NE(copy->trailers[0], nullptr);
    EXPECT_EQ(copy->trailers[1], nullptr);
    ASSERT_EQ(copy->convoy.count, 1u);
    EXPECT_EQ(copy->convoy[0], nullptr);
    EXPECT_EQ(dead_leader->get_ref_count(), 2u);  // no reference for the clone
    unit_base_t::discard(copy);
    unit_base_t::discard(truck);
}

// Clones onto a unit that already holds others. The source's inner and buddy are null, so both of
// the target's pointers must be released and cleared, not merely left alone.
TEST_F(unit_clone_t, cloning_onto_a_target_replaces_what_it_held)
{
    part_u* source = make<part_u>();
    part_u* target = make<part_u>();
    part_u* old_inner = make<part_u>();
    part_u* old_buddy = make<part_u>();
    target->inner = old_inner;
    own(old_inner);
    target->buddy = old_buddy;
    link(old_buddy);
    source->weight = 9;

    ASSERT_TRUE(source->_clone_to(target));
    EXPECT_EQ(target->weight, 9.0f);
    EXPECT_EQ(target->inner, nullptr);
    EXPECT_EQ(target->buddy, nullptr);
    // Losing its owner kills an owned unit, while a linked one only loses a reference and stays
    // alive.
    EXPECT_FALSE(old_inner->is_alive());
    EXPECT_TRUE(old_buddy->is_alive());
    // Both old units have no references left and are queued, the living buddy as well as the dead
    // inner. Being on the garbage list does not mean a unit has been destroyed.
    EXPECT_EQ(unit_system_t::get_garbage_count(), 2u);
    unit_base_t::discard(source);
    unit_base_t::discard(target);
}

TEST_F(unit_clone_t, a_tie_under_the_default_handler_fails_the_clone_and_the_new_unit_is_collected)
{
    capture_log_t log;
    tied_u* tied = make<tied_u>();
    // The name is given so that the failure message can be matched in full, with attribute, unit
    // name and type.
    ASSERT_TRUE(tied->set_name("shop.sign"));
    EXPECT_EQ(tied->clone(), nullptr);
    // Two errors are expected for one failure: the first gives the reason, the second says which
    // attribute of which unit it struck.
    EXPECT_TRUE(log.contains("[unit] Resource tie is unable to clone itself.", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[unit] Failed to clone the the attribute 'material' of unit 'shop.sign' (type 'tied').",
                             message_t::TYPE_ERROR));
    // The half-made clone is dead and queued rather than lost.
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);
    unit_base_t::discard(tied);  // its destroy refuses the ties as well
    EXPECT_TRUE(log.contains("[unit] Resource tie is unable to destroy itself.", message_t::TYPE_ERROR));
}

TEST_F(unit_clone_t, a_failure_inside_an_owned_array_empties_the_clones_array)
{
    capture_log_t log;
    truck_u* truck = make<truck_u>();
    part_u* first = make<part_u>();
    tied_u* second = make<tied_u>();
    part_u* linked = make<part_u>();
    // The unit that can be cloned goes first, so the clone's array already holds a finished copy
    // when the second element fails. In the other order there would be nothing to clean up.
    truck->trailers.append(first);
    own(first);
    truck->trailers.append(second);
    own(second);
    truck->convoy.append(linked);
    link(linked);

    EXPECT_EQ(truck->clone(), nullptr);
    // The truck was given no name, so the message shows a generated one. Only its '_nameless.'
    // beginning is matched.
    EXPECT_TRUE(log.contains("the attribute 'trailers' of unit '_nameless.", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("(type 'truck')", message_t::TYPE_ERROR));
    // Rows after the failing one were not copied: the link gained nothing.
    EXPECT_EQ(linked->get_ref_count(), 1u);
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1);  // the clone of the first trailer
    EXPECT_TRUE(first->is_alive());
    unit_base_t::discard(truck);
    // clean_garbage must not run between these two calls: the truck's discard drops the last
    // reference to linked, and a collection would delete it before this line uses it.
    unit_base_t::discard(linked);
}

TEST_F(unit_clone_t, an_array_that_cannot_grow_fails_the_clone)
{
    truck_u* truck = make<truck_u>();
    // One element is enough to make the clone allocate; an empty array would have nothing to copy.
    truck->masses.append(0.5f);
    part_u* linked = make<part_u>();
    truck->convoy.append(linked);
    link(linked);
    // Room on the garbage list first: queueing must not need memory either.
    for (int i = 0; i < 3; ++i) unit_base_t::discard(make<part_u>());
    // Collecting empties the list but is relied on to leave its room in place, so the half-made
    // clone can be queued while allocations are refused.
    unit_system_t::clean_garbage();
    unit_base_t* copy;
    {
        // The inner scope limits the refusal to the clone call. Allocation works again before the
        // checks run, and copy is declared outside so that they can see it.
        refuse_vector_allocations_t refuse;
        copy = truck->clone();
    }
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(linked->get_ref_count(), 1u);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);  // the half-made clone
    unit_system_t::clean_garbage();
    EXPECT_EQ(truck->masses.count, 1u);
    unit_base_t::discard(truck);
}

TEST_F(unit_clone_t, anonymous_units_clone_and_units_of_a_gone_system_do_not)
{
    cargo_u* cargo = make<cargo_u>();
    cargo->load = 2;
    cargo_u* copy = static_cast<cargo_u*>(cargo->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->load, 2.0f);
    EXPECT_TRUE(copy->is_anonymous());

    // A second system on the same bank is deleted while its unit still exists. The unit outlives
    // it with a null system and so has nothing to create a clone in.
    auto* other = new unit_system_t(bank);
    unit_base_t* stray = other->create_unit(part_u::unit_descriptor);
    ASSERT_NE(stray, nullptr);
    delete other;
    EXPECT_EQ(stray->get_system(), nullptr);
    EXPECT_EQ(stray->clone(), nullptr);

    // Deleting the system did not delete stray, so the test still has to discard it.
    unit_base_t::discard(stray);
    unit_base_t::discard(copy);
    unit_base_t::discard(cargo);
}

TEST_F(unit_clone_t, abstract_classes_refuse_to_clone)
{
    capture_log_t log;
    unit_system_t* none = nullptr;
    // Built directly by its constructor and with no system. A missing system alone also makes
    // clone return null, as in the test before, so the logged message is what shows that the
    // abstract class was the reason.
    machine_u abstract_one(none);
    EXPECT_EQ(abstract_one.clone(), nullptr);
    EXPECT_TRUE(log.contains("Attempt to instantiate abstract unit type.", message_t::TYPE_ERROR));
}

}  // namespace
}  // namespace zelvo
