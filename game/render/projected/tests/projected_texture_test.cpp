// Projected textures over test items whose segments the tests fill: which protos get
// copies by segment kind, slots and effect flags; what a copy shares and takes; ageing and
// dropping; bounds; queueing with the projection; and what destroying gives back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/projected/projected_texture.h"
#include "game/world/items/kdop_item.h"
#include "game/world/segments/segment.h"
#include "platform/os/os_library.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/tests/render_world.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// A world item that answers the render-segment query with the segment the test gives it.
class receiver_item_u : public kdop_item_u {
    ZX_UNIT(receiver_item_u, kdop_item_u);

    segment_t* get_segment() const override { return segment; }

    // Borrowed from the test_segment_t that fills it, whose destructor sets it back to null. A
    // test may null it earlier to play an item that has lost its segment.
    segment_t* segment = nullptr;
};

ZX_UNIT_DEFINE(receiver_item_u);

namespace {

// Also the number of the bit that stands for the extra proto in a slot mask, since the slots
// themselves use bits 0 to 13.
constexpr uint32_t SLOTS = 14;
// Negative so that it cannot equal a slot number; copy_slots uses -2, not this, for a copy it
// cannot match.
constexpr int EXTRA = -1;  // the extra proto among the expected sources

// A segment of 14 slots filled by the test, with its item. Every proto has a vertex packet
// of its own (so a copy shows its source); slot 1 has no index packet.
struct test_segment_t {
    segment_t segment{false};
    // The segment points into this array and the next one, so a test_segment_t must not move once
    // new_segment has filled it.
    r_proto_t* protos[SLOTS] = {};
    uint32_t index_counts[SLOTS] = {};
    // Not owned: the fixture's items_ holds the reference.
    receiver_item_u* item = nullptr;

    // Gives back the struct's references to its protos and clears the pointers before the segment
    // member is destroyed, so that the segment's own destructor finds no protos. The item is still
    // written to here, so it has to outlive this struct; TearDown therefore clears segments_
    // before it releases items_.
    ~test_segment_t()
    {
        for (r_proto_t*& proto : protos)
            if (proto) proto->release();
        if (segment.extra_proto) segment.extra_proto->release();
        segment.extra_proto = nullptr;
        segment.protos = nullptr;
        segment.index_counts = nullptr;
        segment.proto_count = 0;
        if (item) item->segment = nullptr;
    }
};

// Returns a proto whose one reference belongs to the caller. Each packet is released right after
// it is set, which leaves the proto as its holder, so the reference counts the tests read start
// from the proto alone. Without indices the ipacket stays null.
r_proto_t* slot_proto(material_u* material, bool has_indices)
{
    r_proto_t* proto = engine_api_table.gfx_alloc_proto();
    r_packet_t* vertices = engine_api_table.gfx_alloc_packet();
    proto->set_vpacket(0, vertices);
    vertices->release();
    if (has_indices) {
        r_packet_t* indices = engine_api_table.gfx_alloc_packet();
        proto->set_ipacket(indices);
        indices->release();
    }
    proto->set_material(material);
    return proto;
}

// Gives each test its own class bank and default unit system, two receiver materials whose effects
// differ in the not-ground flag, and a decal material whose effect feeds a queue the test can
// read. Tests build decals, items and segments through the new_ helpers, which record them for
// TearDown, so a test may leave without cleaning up.
class projected : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        engine_api_bind(os_library_open_program());
        // Remembered because the default system is global; TearDown puts it back after deleting
        // this one.
        previous_ = unit_system_t::get_default();
        system = new unit_system_t(bank);
        ASSERT_TRUE(system->is_usable());
        system->set_default();
        // The classes must be in the bank before the helpers create instances from the system that
        // uses it.
        ASSERT_TRUE(parameter_packet_register_classes(bank));
        ASSERT_TRUE(vek4_packet_classes_register(bank));
        ASSERT_TRUE(receiver_item_u::register_class(bank));
        ASSERT_TRUE(projected_texture_u::register_class(bank));
        ASSERT_TRUE(create_global_packets());
        ground_effect = effect_with_flags("ground", 0);
        // Slots drawn with this effect's material are the ones above_mask picks in new_segment.
        queue_1_effect = effect_with_flags("above", SEGMENT_EFFECT_NOT_GROUND);
        decal_effect = effect_with_flags("decal", 0);
        ASSERT_TRUE(ground_effect && queue_1_effect && decal_effect);
        queue = gfx_queue_alloc();
        // Copies take the decal's material, so queue_render puts them in this queue, where the
        // queueing test looks for them.
        decal_effect->queue = queue;
        // Each material names one of the three effects made above, which is how a slot's proto
        // leads to its effect's flags.
        write("/m/ground.mat", "material : \"ground\" { }");
        write("/m/above.mat", "material : \"above\" { }");
        write("/m/decal.mat", "material : \"decal\" { }");
        ground = get_material("/m/ground.mat");
        above = get_material("/m/above.mat");
        ASSERT_TRUE(ground && above);
    }
    void TearDown() override
    {
        // Order matters here. Decals go first because they hold references to items and to the
        // packets of the segments' protos; segments go next because their destructor writes to
        // their items; the items go last.
        for (projected_texture_u* decal : decals_) unit_base_t::release_owned(decal);
        decals_.clear();
        segments_.clear();
        for (receiver_item_u* item : items_) unit_base_t::release_owned(item);
        items_.clear();
        // The queue is null when SetUp stopped early. When it is set, decal_effect is set too,
        // because SetUp checks the effects before it allocates the queue. The effect must let go
        // of the queue before the queue is freed.
        if (queue) {
            gfx_queue_flush(queue);
            decal_effect->queue = nullptr;
            gfx_queue_free(queue);
        }
        ground.reset();
        above.reset();
        destroy_global_packets();
        // Has to come before the delete, while this system is still the default one.
        unit_system_t::clean_garbage();
        delete system;
        if (previous_) previous_->set_default();
        render_world::TearDown();
    }

    // The effect of "/fx/<name>.rfx" (the render world's class) with the flags.
    effect_u* effect_with_flags(const std::string& name, uint32_t flags)
    {
        write("/fx/" + name + ".rfx",
              "effect \"" + name + "\" { render { class: \"queue_effect\" flags: " + std::to_string(flags) +
                  " technique_count: 1\ntechnique { predicate { path: arb } pass_count: 1\n"
                  "pass { class: \"pass.queue\" state_setup: \"/fx/base.rs\" texture_setup: \"/fx/base.ts\" "
                  "vertex_setup: \"/fx/base.vp\" fragment_setup: \"/fx/base.fp\" }\n} } }\n");
        r_effect_register_directory("/none");  // lists the folders again on the next request
        effect_u* effect = r_effect_get(name.c_str());
        if (effect) effect->init_passes(test::test_context(), gfx_path_t(1));  // reads the flags
        return effect;
    }
    // The reference and the owned mark belong to the fixture and are given back by release_owned
    // in TearDown, even for a decal the test has destroyed. The material is set before a receiver
    // can be added, because a copy takes the material the decal has when the copy is made.
    projected_texture_u* new_decal()
    {
        auto* decal = static_cast<projected_texture_u*>(projected_texture_u::create_instance(system));
        decal->add_ref();
        decal->set_owned(true);
        decal->set_material("/m/decal.mat");
        decals_.push_back(decal);
        return decal;
    }
    receiver_item_u* new_item()
    {
        auto* item = static_cast<receiver_item_u*>(receiver_item_u::create_instance(system));
        item->add_ref();
        item->set_owned(true);
        items_.push_back(item);
        return item;
    }
    // A segment of the kind and flags with protos in the slots set in slot_mask (bit 14:
    // the extra proto), drawn with the queue-1 material in the slots of above_mask, with
    // indices in every slot but those of empty_mask.
    test_segment_t* new_segment(uint32_t kind, uint32_t flags, uint32_t slot_mask, uint32_t above_mask = 0,
                                uint32_t empty_mask = 0)
    {
        // Held by pointer so that its address stays the same when the vector grows; the segment
        // points into the struct, and tests keep the returned pointer while making more segments.
        segments_.push_back(std::make_unique<test_segment_t>());
        test_segment_t* s = segments_.back().get();
        for (uint32_t slot = 0; slot < SLOTS; ++slot) {
            if (slot_mask & (1u << slot))
                s->protos[slot] = slot_proto((above_mask & (1u << slot)) ? above.get() : ground.get(), slot != 1);
            // The tests depend only on zero against non-zero. The count is set apart from the
            // proto, so a slot can have a proto and still count as empty.
            s->index_counts[slot] = (empty_mask & (1u << slot)) ? 0 : 6;
        }
        // The extra proto has the ground material whatever above_mask says, which is why the road
        // case with queue-1 effects in slots 0 to 13 still expects EXTRA.
        if (slot_mask & (1u << SLOTS)) s->segment.extra_proto = slot_proto(ground.get(), true);
        s->segment.kind = kind;
        s->segment.flags = flags;
        s->segment.proto_count = SLOTS;
        s->segment.protos = s->protos;
        s->segment.index_counts = s->index_counts;
        s->item = new_item();
        // The link goes both ways: the decal finds the receiver through the segment's item, and
        // later asks that item whether it still has a segment.
        s->item->segment = &s->segment;
        s->segment.item.set(s->item);
        return s;
    }
    // The slot each copy came from (EXTRA for the extra proto), by its vertex packet.
    static std::vector<int> copy_slots(const projected_texture_u* decal, const test_segment_t* s)
    {
        // Keeps the order of the copies, so comparing the result with a list checks the order as
        // well as the choice. It relies on a copy sharing the vertex packet pointer of its source
        // and on no two slots sharing a packet.
        std::vector<int> slots;
        for (unsigned i = 0; i < decal->get_copy_count(); ++i) {
            const r_packet_t* packet = decal->get_copy(i)->vpacket[0];
            // Matches no slot and not EXTRA, so a copy with a foreign packet fails the comparison.
            int found = -2;
            for (uint32_t slot = 0; slot < SLOTS; ++slot)
                if (s->protos[slot] && s->protos[slot]->vpacket[0] == packet) found = int(slot);
            if (s->segment.extra_proto && s->segment.extra_proto->vpacket[0] == packet) found = EXTRA;
            slots.push_back(found);
        }
        return slots;
    }

    // A member, so it is still there when TearDown deletes the system built on it.
    unit_bank_t bank;
    unit_system_t* system = nullptr;
    effect_u* ground_effect = nullptr;
    effect_u* queue_1_effect = nullptr;
    effect_u* decal_effect = nullptr;
    r_queue_t* queue = nullptr;
    resource_tie_t<material_u> ground, above;

private:
    unit_system_t* previous_ = nullptr;
    std::vector<projected_texture_u*> decals_;
    std::vector<std::unique_ptr<test_segment_t>> segments_;
    std::vector<receiver_item_u*> items_;
};

// Bits 0 to 13, that is 0x3FFF; the next constant adds bit 14 and gives 0x7FFF.
constexpr uint32_t ALL = (1u << SLOTS) - 1;
constexpr uint32_t WITH_EXTRA = ALL | 1u << SLOTS;

// Runs a table of segments, each against a new decal, so that the counts start from zero. Being a
// receiver and having copies are checked apart, because a model without decals is the one but has
// not the other.
TEST_F(projected, the_segment_kind_slots_and_effect_flags_choose_the_copies)
{
    struct copy_case_t {
        const char* what;
        // The last three are bit masks by slot, handed to new_segment as slot_mask, above_mask and
        // empty_mask.
        uint32_t kind, flags, slots, above, empty;
        bool is_receiver;
        // The expected result of copy_slots, in the order the copies are made.
        std::vector<int> copies;
    };
    // In the first case slots 4, 9, 10 and 11 have protos yet are not expected, and 13 drops out
    // because its index count is zero. The second case shows that on a road the not-ground flag
    // matters for 5 to 8 but not for 0 to 3 or 12 on. In the prefab case slots 2 and 12 drop out
    // by that flag, while slot 5 is copied although its index count is zero.
    const copy_case_t cases[] = {
        {"road: 0-3, 5-8, the extra, 12 on with indices", SEGMENT_ROAD, 0, WITH_EXTRA, 0, 1u << 13, true,
         {0, 1, 2, 3, 5, 6, 7, 8, EXTRA, 12}},
        {"road, queue-1 effects: not on 5-8", SEGMENT_ROAD, 0, WITH_EXTRA, ALL, 0, true,
         {0, 1, 2, 3, EXTRA, 12, 13}},
        {"road, empty slots skipped", SEGMENT_ROAD, 0, (1u << 2) | (1u << 6) | (1u << 12), 0, 0, true, {2, 6, 12}},
        {"terrain: 12 on with indices only", SEGMENT_TERRAIN, 0, WITH_EXTRA, 0, 1u << 12, true, {13}},
        {"prefab: every set ground slot", SEGMENT_PREFAB, 0, WITH_EXTRA, (1u << 2) | (1u << 12), 1u << 5, true,
         {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}},
        {"model likewise", SEGMENT_MODEL, 0, (1u << 0) | (1u << 4), 1u << 4, 0, true, {0}},
        {"model without decals: a receiver without copies", SEGMENT_MODEL, SEGMENT_NO_DECALS, ALL, 0, 0, true, {}},
        {"buildings: no receiver", SEGMENT_BUILDINGS, 0, WITH_EXTRA, 0, 0, false, {}},
        {"an unknown kind: no receiver", 9, 0, WITH_EXTRA, 0, 0, false, {}},
    };
    for (const copy_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        projected_texture_u* decal = new_decal();
        test_segment_t* s = new_segment(c.kind, c.flags, c.slots, c.above, c.empty);
        decal->add_receiver(&s->segment);
        EXPECT_EQ(decal->get_receiver_count(), c.is_receiver ? 1u : 0u);
        EXPECT_EQ(copy_slots(decal, s), c.copies);
        // A second offer resets the age and makes no second copies.
        decal->update(0.5f);
        // The update before this made the age 0.5, so an age of zero afterwards can only come from
        // the offer. For the kinds that are no receivers the offer must still add no copies.
        decal->offer_segment(&s->segment);
        EXPECT_EQ(decal->get_copy_count(), c.copies.size());
        if (c.is_receiver) {
            EXPECT_EQ(decal->get_age(0), 0.0f);
        }
    }
}

// Uses road slots 0 and 1, so that one source has an index packet and the other has none, then
// compares the copies with their sources by pointer and by reference count.
TEST_F(projected, a_copy_shares_the_geometry_and_flags_and_draws_with_the_decals_material_and_packets)
{
    projected_texture_u* decal = new_decal();
    test_segment_t* s = new_segment(SEGMENT_ROAD, 0, (1u << 0) | (1u << 1));
    // The queued flag describes the source's own place in a queue. A copy that took it over would
    // pass for queued without being in one, so 0x0101 is expected below without it.
    s->protos[0]->flags = 0x0101 | R_PROTO_QUEUED;
    s->protos[1]->flags = 0x0020;
    // Both counts are read before the segment is added, so that the checks below measure just what
    // the decal takes.
    const uint32_t vertex_refs = s->protos[0]->vpacket[0]->ref_count;
    const uint32_t item_refs = s->item->get_ref_count();
    decal->add_receiver(&s->segment);
    ASSERT_EQ(decal->get_copy_count(), 2u);
    const resource_tie_t<material_u> decal_material = get_material("/m/decal.mat");
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const r_proto_t* copy = decal->get_copy(i);
        EXPECT_EQ(copy->vpacket[0], s->protos[i]->vpacket[0]);
        EXPECT_EQ(copy->vpacket[1], nullptr);
        EXPECT_EQ(copy->ipacket, s->protos[i]->ipacket);
        EXPECT_EQ(copy->material, decal_material.get()->item);
        // The address is compared, not the contents: the copies point at the decal's one packet
        // array, so a projection written there reaches them without touching the copies.
        EXPECT_EQ(copy->parameter_packets, &decal->get_packets());
        EXPECT_EQ(decal->get_copy_source(i), s->item);
    }
    EXPECT_EQ(s->protos[1]->ipacket, nullptr);
    EXPECT_EQ(decal->get_copy(0)->flags, 0x0101u) << "copied, but the copy sits in no queue";
    EXPECT_EQ(decal->get_copy(1)->flags, 0x0020u);
    // One more, not two, because the second copy comes from slot 1 and shares that slot's packet
    // instead.
    EXPECT_EQ(s->protos[0]->vpacket[0]->ref_count, vertex_refs + 1);
    EXPECT_EQ(s->item->get_ref_count(), item_refs + 3) << "the receiver and its two copies";

    pp_ref_array_t<PROJECTED_SLOT_COUNT>& packets = decal->get_packets();
    ASSERT_EQ(packets.count, PROJECTED_SLOT_COUNT);
    EXPECT_EQ(packets[PROJECTED_SLOT_CAMERA], pp_global_camera.get());
    EXPECT_EQ(packets[PROJECTED_SLOT_MODEL], pp_global_model.get());
    EXPECT_EQ(packets[PROJECTED_SLOT_FOG], pp_global_fog.get());
    EXPECT_EQ(packets[PROJECTED_SLOT_PROJECTION], decal->get_projection());
    ASSERT_NE(decal->get_projection(), nullptr);

    // A new material serves the copies made after it.
    decal->set_material("/m/ground.mat");
    // Its single copy follows the two from the road, hence index 2 below. The earlier copies keep
    // the material they were made with.
    test_segment_t* later = new_segment(SEGMENT_TERRAIN, 0, 1u << 12);
    decal->add_receiver(&later->segment);
    ASSERT_EQ(decal->get_copy_count(), 3u);
    EXPECT_EQ(decal->get_copy(2)->material, ground.get()->item);
    EXPECT_EQ(decal->get_copy(0)->material, decal_material.get()->item);
}

// Gives the camera and the projection matrices that are easy to tell apart, then checks the
// decal's packet and the contents of the queue after a single queue_render.
TEST_F(projected, queueing_gives_the_packet_its_projection_and_queues_the_copies_in_order)
{
    projected_texture_u* decal = new_decal();
    test_segment_t* a = new_segment(SEGMENT_ROAD, 0, (1u << 0) | (1u << 3));
    test_segment_t* b = new_segment(SEGMENT_TERRAIN, 0, 1u << 12);
    decal->add_receiver(&a->segment);
    decal->add_receiver(&b->segment);
    mat4_t camera_inv{};
    // The diagonal elements are 0, 5, 10 and 15, so this makes the identity. The two elements set
    // next move it away from that, so leaving the camera out of the product would show.
    for (unsigned i = 0; i < 16; ++i) camera_inv[i] = i % 5 == 0 ? 1.0f : 0.0f;
    camera_inv[3] = 4.0f;
    camera_inv[7] = -2.0f;
    pp_global_camera->matrix_inv = camera_inv;
    mat4_t projection{};
    // Runs from -1 to 2.75 in quarters: sixteen different values, so swapped elements are noticed,
    // and all exact as floats, so the matrices can be compared for equality.
    for (unsigned i = 0; i < 16; ++i) projection[i] = float(i) * 0.25f - 1.0f;
    decal->queue_render(projection);
    EXPECT_EQ(decal->get_projection()->world_projection, projection);
    mat4_t expected;
    // The order of the factors matters: the camera's inverse first, then the projection.
    mult_matrix_matrix(&expected, camera_inv, projection);
    EXPECT_EQ(decal->get_projection()->gen_matrix, expected);
    const array_dyn_t<r_proto_t*>* queued = gfx_queue_proto_array(queue);
    ASSERT_EQ(queued->count, 3u);
    // Two copies from the road segment and then one from the terrain, in the order their receivers
    // were added.
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ((*queued)[i], decal->get_copy(i)) << i;
}

// Steps a decal with one receiver and one copy through a list of times, and checks after each step
// that receiver and copy stay or go together.
TEST_F(projected, receivers_age_out_after_two_seconds_unless_offered_again)
{
    struct age_case_t {
        const char* what;
        std::vector<float> steps;
        int offer_after;  // offered again after this step (-1: never)
        std::vector<bool> kept;  // after each step
    };
    // The limit itself still counts as kept: 1 + 1 is exactly 2, and 0.001 more drops the
    // receiver. With steps of 0.75 the ages are 0.75, 1.5 and 2.25, so the third drops it. In the
    // last case the offer after the first step sets 1.5 back to 0, the next step gives 1.5, and
    // the third gives 3 and drops it.
    const age_case_t cases[] = {
        {"kept at exactly 2 s, dropped past it", {1.0f, 1.0f, 0.001f}, -1, {true, true, false}},
        {"dropped in the first update past 2 s", {0.75f, 0.75f, 0.75f}, -1, {true, true, false}},
        {"an offer resets the age", {1.5f, 1.5f, 1.5f, 0.6f}, 0, {true, true, false, false}},
    };
    for (const age_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        projected_texture_u* decal = new_decal();
        test_segment_t* s = new_segment(SEGMENT_ROAD, 0, 1u << 0);
        decal->add_receiver(&s->segment);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            decal->update(c.steps[i]);
            // Comes after the update, so the new age counts from the next step. The offer must
            // fall on a step where the receiver is still there, or it would be added afresh.
            if (int(i) == c.offer_after) decal->add_receiver(&s->segment);
            EXPECT_EQ(decal->get_receiver_count(), c.kept[i] ? 1u : 0u) << "after step " << i;
            EXPECT_EQ(decal->get_copy_count(), c.kept[i] ? 1u : 0u) << "after step " << i;
        }
    }
}

TEST_F(projected, receivers_without_a_segment_or_a_live_item_go_at_the_next_update_keeping_the_others_order)
{
    projected_texture_u* decal = new_decal();
    test_segment_t* a = new_segment(SEGMENT_ROAD, 0, 1u << 0);
    test_segment_t* b = new_segment(SEGMENT_ROAD, 0, (1u << 0) | (1u << 1));
    test_segment_t* c = new_segment(SEGMENT_ROAD, 0, 1u << 2);
    // The item of d is gone before its segment is offered: a null receiver, with copies.
    test_segment_t* d = new_segment(SEGMENT_TERRAIN, 0, 1u << 12);
    // Destroyed but not freed: the fixture still holds its reference, so the pointer stays usable
    // for the segment's destructor and for TearDown.
    d->item->destroy();
    for (test_segment_t* s : {a, b, c, d}) decal->add_receiver(&s->segment);
    ASSERT_EQ(decal->get_receiver_count(), 4u);
    EXPECT_EQ(decal->get_receiver(3), nullptr);
    // One copy each from a, c and d and two from b.
    EXPECT_EQ(decal->get_copy_count(), 5u);

    b->item->segment = nullptr;
    // A step of zero leaves the ages alone, so b and d can go only because one has no segment and
    // the other no item. With a and c left, the lists must close up without changing their order.
    decal->update(0.0f);
    ASSERT_EQ(decal->get_receiver_count(), 2u);
    EXPECT_EQ(decal->get_receiver(0), a->item);
    EXPECT_EQ(decal->get_receiver(1), c->item);
    ASSERT_EQ(decal->get_copy_count(), 2u);
    EXPECT_EQ(decal->get_copy_source(0), a->item);
    EXPECT_EQ(decal->get_copy_source(1), c->item);

    // The owner takes a receiver away; another segment is no receiver and changes nothing.
    decal->remove_receiver(&d->segment);
    decal->remove_receiver(&a->segment);
    ASSERT_EQ(decal->get_receiver_count(), 1u);
    EXPECT_EQ(decal->get_receiver(0), c->item);
    // Slot 2 is used by c alone, so this also shows that the copy taken away was the one from a.
    EXPECT_EQ(copy_slots(decal, c), std::vector<int>{2});
}

TEST_F(projected, the_bounds_are_the_union_of_the_receivers_or_empty)
{
    projected_texture_u* decal = new_decal();
    // With no receivers the minimum lies above the maximum on every axis, so extending such bounds
    // by a box gives just that box.
    const kdop_t& none = decal->update_bounds();
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        EXPECT_EQ(none.min[axis], KDOP_EMPTY);
        EXPECT_EQ(none.max[axis], -KDOP_EMPTY);
    }
    test_segment_t* a = new_segment(SEGMENT_ROAD, 0, 1u << 0);
    test_segment_t* b = new_segment(SEGMENT_ROAD, 0, 1u << 0);
    // The boxes do not overlap on x, so the union has to cover the gap: x from -4 to 1, y from 0
    // to 5 and z from 0 to 6.
    a->item->bounds.set_box(vec3_t(0.0f, 0.0f, 0.0f), vec3_t(1.0f, 2.0f, 3.0f));
    b->item->bounds.set_box(vec3_t(-4.0f, 1.0f, 2.0f), vec3_t(-3.0f, 5.0f, 6.0f));
    decal->add_receiver(&a->segment);
    decal->add_receiver(&b->segment);
    kdop_t expected = a->item->bounds;
    expected.extend(b->item->bounds);
    const kdop_t& both = decal->update_bounds();
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        EXPECT_EQ(both.min[axis], expected.min[axis]) << axis;
        EXPECT_EQ(both.max[axis], expected.max[axis]) << axis;
    }
}

// Takes the reference counts before the decal has anything, and expects the same numbers after
// destroy.
TEST_F(projected, destroying_gives_back_the_copies_the_receivers_and_the_projection_packet)
{
    projected_texture_u* decal = new_decal();
    test_segment_t* s = new_segment(SEGMENT_ROAD, 0, (1u << 0) | (1u << 5));
    const uint32_t vertex_refs = s->protos[0]->vpacket[0]->ref_count;
    const uint32_t index_refs = s->protos[0]->ipacket->ref_count;
    const uint32_t item_refs = s->item->get_ref_count();
    decal->add_receiver(&s->segment);
    pp_projection_u* packet = decal->get_projection();
    // Keeps the packet readable after the decal is destroyed, so that its state can be checked; it
    // is given back by release_link below.
    packet->add_ref();

    // A clone starts without receivers and with a projection packet of its own. Were the packet
    // shared, queueing one decal would overwrite the matrices of the other. It is discarded before
    // the counts are compared, so that it cannot affect them.
    unit_base_t* copy = decal->clone();
    ASSERT_NE(copy, nullptr);
    auto* cloned = static_cast<projected_texture_u*>(copy);
    EXPECT_EQ(cloned->get_receiver_count(), 0u);
    EXPECT_EQ(cloned->get_copy_count(), 0u);
    EXPECT_NE(cloned->get_projection(), packet);
    unit_base_t::discard(copy);

    decal->destroy();
    EXPECT_EQ(decal->get_receiver_count(), 0u);
    EXPECT_EQ(decal->get_copy_count(), 0u);
    EXPECT_EQ(s->protos[0]->vpacket[0]->ref_count, vertex_refs);
    EXPECT_EQ(s->protos[0]->ipacket->ref_count, index_refs);
    EXPECT_EQ(s->item->get_ref_count(), item_refs);
    // The decal destroys its packet as well as letting go of it, so the packet is dead even though
    // the test still holds a reference.
    EXPECT_FALSE(packet->is_alive());
    EXPECT_EQ(packet->get_ref_count(), 1) << "only the test's";
    unit_base_t::release_link(packet);
    // A destroyed decal takes no receivers.
    decal->add_receiver(&s->segment);
    EXPECT_EQ(decal->get_receiver_count(), 0u);
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
