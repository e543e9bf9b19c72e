// Showing, hiding and drawing segments; their protos reading the slots through the
// packets; the preview segment; the band walls and the ground triangles of the mesh sets.
#include <algorithm>

#include "game/management/resource_server_unit.h"
#include "game/model/model_template.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/render/support/debug_lines.h"
#include "game/world/segments/tests/segment_world.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// A vegetation model of one triangle drawn with the test's material.
class segment_plant_u : public model_template_u {
    // The name under which the unit system creates this model; the fixture's set-up makes it with
    // create_instance and then calls set_up by hand.
    ZX_UNIT(segment_plant_u, model_template_u);

    // Call it once for each unit: every call appends another piece and material, while the piece
    // count stays at 1.
    void set_up(material_u* m)
    {
        model_piece_data_t piece;
        // The piece is given the unit's own arrays, not copies made here, so the unit has to stay
        // alive as long as anything reads the piece.
        piece.positions = positions_;
        piece.stream_b = texcoords_;
        piece.indices = indices_;
        piece.vertex_count = 3;
        piece.index_count = 3;
        pieces_.append(piece);
        piece_count_ = 1;
        materials_.append(resource_tie_t<material_u>(m));
    }

    // A right triangle in the plane z = 0. Its three indices are what each vegetation instance
    // adds to a batch, so two instances make 6.
    float positions_[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    float texcoords_[6] = {0, 0, 1, 0, 0, 1};
    uint16_t indices_[3] = {0, 1, 2};
};

ZX_UNIT_DEFINE(segment_plant_u);

namespace {

class segment_draw : public segment_world {
protected:
    // The base set-up runs first because the world and material_a used below come from it.
    // Clearing the log comes last, so that tests see only the messages they cause themselves.
    void SetUp() override
    {
        segment_world::SetUp();
        unit_system_t* system = unit_system_t::get_default();
        auto* server = static_cast<resource_server_u*>(resource_server_u::create_instance(system));
        server->add_ref();
        server->set_owned(true);
        world->resource_server = server;
        // The server's list is replaced with an array from new[], matching the delete[] used on
        // the old one. It has one entry, so 0 is the only valid model number for an instance.
        delete[] server->vegetation_models.data;
        server->vegetation_models.data = new vegetation_model_t[1];
        server->vegetation_models.count = 1;
        auto* plant = static_cast<segment_plant_u*>(segment_plant_u::create_instance(system));
        plant->add_ref();
        plant->set_owned(true);
        plant->set_up(material_a.get());
        server->vegetation_models[0].cache_unit = plant;
        log.clear();
    }

    // Compares addresses: another proto of the same slot and material does not count as held.
    static bool holds(const std::vector<r_proto_t*>& protos, const r_proto_t* proto)
    {
        return std::find(protos.begin(), protos.end(), proto) != protos.end();
    }
};

TEST_F(segment_draw, visibility_registers_the_vegetation_and_the_cache_only_on_a_change)
{
    segment_item_u* item = new_item();
    segment_t* s = build(item, {{4, 6, material_a.get()}});
    s->vegetation.append(vegetation_instance_t{vec3_t(0, 0, -5), vec3_t(0, 1, 0), 0, 0xFFFFFFFF, nullptr});
    s->vegetation.append(vegetation_instance_t{vec3_t(1, 0, -5), vec3_t(0, 1, 0), 0, 0xFFFFFFFF, nullptr});
    // Adding only puts the item in line; the segment counts as cached after the update, which the
    // next check relies on.
    main_cache()->add_pending(item);
    main_cache()->update();
    ASSERT_TRUE(s->is_cached());
    segment_batch_t* batch = main_cache()->get_batches()[0];
    batch_vertices(batch);  // the renderer fills the vertices: the batch is no longer changed
    const struct {
        const char* what;
        bool on;
        uint32_t instances;
        uint32_t indices_filled;
        // Whether the step has to write the batch's index count again. It is false where the
        // visibility asked for is the one already set.
        bool refilled;
    } steps[] = {
        {"shown", true, 2, 6, true},
        {"shown again: nothing", true, 2, 6, false},
        {"hidden", false, 0, 0, true},
        {"hidden again: nothing", false, 0, 0, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // No step expects 99, so it serves as a mark: a refill overwrites it, and a call that does
        // nothing leaves it standing.
        batch->indices_filled = 99;
        s->set_visible(step.on);
        EXPECT_EQ(s->is_visible(), step.on);
        // Showing twice must leave 2 instances, not 4, and hiding twice must not take away
        // instances that are already gone.
        EXPECT_EQ(world->vegetation.instances.count, step.instances);
        EXPECT_EQ(batch->indices_filled, step.refilled ? step.indices_filled : 99u);
        // Puts the true count back, since a step without a refill would otherwise leave 99 for the
        // next one to work from.
        batch->indices_filled = step.indices_filled;
    }
    EXPECT_TRUE(messages(log).empty());
}

TEST_F(segment_draw, a_forced_draw_queues_every_visible_proto_and_an_unforced_one_only_the_extra)
{
    segment_item_u* item = new_item();
    // Only slots 0 and 3 can be queued: slot 1 has its sphere at x = 50 while the view reaches
    // from -10 to 10, and slot 2 has no material and so no proto.
    segment_t* s = build(item, {{3, 3, material_a.get()},
                                {3, 3, material_b.get(), 0, vec3_t(50, 0, -50)},  // out of view
                                {3, 3, nullptr},
                                {3, 3, material_b.get(), 1}});
    // The extra proto reads slot 0 as well but stands outside the protos array, so it is a
    // different object from protos[0].
    s->extra_proto = make_segment_proto(s, 0, material_b.get(), 0);
    s->flags |= SEGMENT_CACHED;
    const struct {
        const char* what;
        bool cached, force;
        std::vector<uint32_t> slots;
    } cases[] = {
        {"cached, forced", true, true, {0, 3}},
        {"cached, not forced", true, false, {}},
        {"uncached", false, false, {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s->flags = c.cached ? uint32_t(SEGMENT_CACHED) : 0u;
        // The item's counter runs on through all cases, so each one compares with the value before
        // its own draw.
        const int extras = item->extras_drawn;
        s->draw(c.force);
        const std::vector<r_proto_t*> protos = queued();
        EXPECT_TRUE(holds(protos, s->extra_proto));
        // One more than the listed slots, for the extra proto: 3 when slots 0 and 3 are drawn, 1
        // when none is.
        EXPECT_EQ(protos.size(), c.slots.size() + 1);
        for (uint32_t slot : c.slots) EXPECT_TRUE(holds(protos, s->protos[slot])) << slot;
        EXPECT_EQ(item->extras_drawn, extras + 1);
        // Empties the queue, so that the next case does not count this one's protos.
        flush();
    }
    // The cached flag was set by hand and no cache holds this segment, so it is cleared before the
    // tear-down deletes the segment.
    s->flags = 0;
}

TEST_F(segment_draw, a_segment_without_protos_reports_its_item_and_draws_no_extras)
{
    segment_item_u* item = new_item();
    // Replaces the number given by new_item, so that the 7 in the message can only come from this
    // field.
    item->save_index = 7;
    segment_t* s = build(item, {});
    // The array lies inside the segment's block, so dropping the pointer loses no memory.
    s->protos = nullptr;
    s->draw(true);
    EXPECT_EQ(messages(log), std::vector<std::string>{"Empty segment ! (edge 7)"});
    EXPECT_EQ(item->extras_drawn, 0);
    EXPECT_TRUE(queued().empty());
    log.clear();
    EXPECT_FALSE(s->can_draw_debug(item));
    EXPECT_EQ(messages(log), std::vector<std::string>{"Empty segment ! (edge 7)"});
    EXPECT_FALSE(s->can_draw_debug(nullptr)) << "without an item nothing is drawn";
}

TEST_F(segment_draw, the_packets_read_the_slot_in_place_and_the_sets_choose_the_parameters)
{
    // The sets stay empty; only their addresses matter, as the protos are compared with them by
    // pointer.
    array_dyn_t<unit_base_t*> set0, set1, set2;
    ASSERT_TRUE(segment_install_packet_set(0, &set0));
    ASSERT_TRUE(segment_install_packet_set(1, &set1));
    ASSERT_TRUE(segment_install_packet_set(2, &set2));
    EXPECT_FALSE(segment_install_packet_set(3, &set2));
    segment_t* s = build(new_item(), {{5, 9, material_a.get(), 1}, {4, 6, material_a.get(), 2},
                                      {3, 3, material_a.get(), 7}});
    // In slot order: slot 0 asks for set 1, slot 1 for set 2, and slot 2 for set 7, which does not
    // exist and falls back to set 0.
    const array_t<unit_base_t*>* sets[] = {&set1, &set2, &set0};
    for (uint32_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        r_proto_t* proto = s->protos[slot];
        ASSERT_NE(proto, nullptr);
        EXPECT_EQ(proto->parameter_packets, sets[slot]);
        EXPECT_EQ(proto->material, material_a.get()->item);
        r_packet_t* vertices = proto->vpacket[0];
        r_packet_t* indices = proto->ipacket;
        EXPECT_EQ(vertices->ref_count, 1u) << "the proto's reference only";
        EXPECT_EQ(indices->ref_count, 1u);
        uintptr_t word = 0;
        EXPECT_EQ(*vertices->vertex_fibres->fibres[0].fetch(&word, vertices), reinterpret_cast<uintptr_t>(s->vertex_data[slot]));
        // Byte 24 of a vertex is its colour, after 12 bytes of position and 12 of normal; byte 28
        // is the first field after the colour.
        EXPECT_EQ(*vertices->vertex_fibres->fibres[3].fetch(&word, vertices),
                  reinterpret_cast<uintptr_t>(s->vertex_data[slot]) + 24);
        EXPECT_EQ(*vertices->vertex_fibres->fibres[9].fetch(&word, vertices),
                  reinterpret_cast<uintptr_t>(s->vertex_data[slot]) + 28);
        EXPECT_EQ(*indices->index_fibres->fibres[0].fetch(&word, indices), reinterpret_cast<uintptr_t>(s->index_data[slot]));
        EXPECT_EQ(vertices->vertex_fibres->count(vertices), s->vertex_counts[slot]);
        EXPECT_EQ(indices->index_fibres->count(indices), s->index_counts[slot]);
        // Changed after the proto was made, so a count copied into the packet at that time would
        // fail the next check.
        s->vertex_counts[slot] = 2;
        EXPECT_EQ(vertices->vertex_fibres->count(vertices), 2u) << "read at the time of the call";
    }
    r_proto_t* kept = s->protos[0];
    kept->add_ref();  // as a render queue would
    // Takes the segment off the fixture's list; otherwise the tear-down would delete it a second
    // time.
    forget(s);
    delete s;
    // Starts at 1, so that a fetch which merely handed the word back untouched would not pass for
    // the 0 expected.
    uintptr_t word = 1;
    EXPECT_EQ(kept->vpacket[0]->vertex_fibres->count(kept->vpacket[0]), 0u) << "a proto outliving its segment reads nothing";
    EXPECT_EQ(*kept->ipacket->index_fibres->fibres[0].fetch(&word, kept->ipacket), 0u);
    kept->release();
    // The sets are locals of this test and are gone before the tear-down runs, so their addresses
    // must be uninstalled here.
    for (uint32_t set = 0; set < 3; ++set) segment_install_packet_set(set, nullptr);
}

TEST_F(segment_draw, the_preview_replaces_and_deletes_the_one_before)
{
    segment_item_u* first_item = new_item();
    // Made without build, so the fixture does not delete it; from here on the preview owns it.
    auto* first = new segment_t(false);
    first->item.set(first_item);
    segment_set_preview(first);
    EXPECT_EQ(segment_get_preview(), first);
    // The old preview's deletion shows in its item's released count. The new one has no item and
    // is deleted by the null call below.
    segment_set_preview(new segment_t(false));
    EXPECT_EQ(first_item->released, 1);
    segment_set_preview(nullptr);
    EXPECT_EQ(segment_get_preview(), nullptr);
}

TEST_F(segment_draw, a_band_wall_draws_six_lines_a_step)
{
    segment_t* s = build(new_item(), {{3, 3, material_a.get()}}, 8);
    // The band's vertices follow the slots in vertex_data; with one slot they are entry 1.
    segment_vertex_t* band = s->vertex_data[1];
    // Vertices come in pairs, one at y = 0 and one at y = 1: 0 and 1 stand at x = 0, 2 and 3 at x
    // = 1, up to x = 3.
    for (uint32_t v = 0; v < 8; ++v) band[v].position = vec3_t(float(v / 2), float(v % 2), 0);
    const unsigned before = debug_lines_get_count();
    s->draw_band_wall(2, 2, 0xFF0000FF);
    // Two steps of six lines give 12. The difference is used because the line counter may already
    // hold lines from before.
    EXPECT_EQ(debug_lines_get_count() - before, 12u);
}

TEST_F(segment_draw, the_ground_of_each_kind_goes_into_the_mesh_set)
{
    const struct {
        const char* what;
        uint32_t kind;
        uint32_t slots;
        std::vector<uint32_t> without_proto;
        // Road: slots 0 to 3 and 5 to 8 make 4 + 4 = 8. Prefab: 5 slots less the one without a
        // proto, 4. Terrain: 12, 13 and 14 less 13, 2.
        unsigned meshes;
    } cases[] = {
        {"road surface: slots 0 to 3 and 5 to 8", SEGMENT_ROAD, 14, {}, 8},
        {"prefab: every slot with a proto", SEGMENT_PREFAB, 5, {1}, 4},
        {"terrain: slots from 12 with a proto", SEGMENT_TERRAIN, 15, {13}, 2},
        {"model: none", SEGMENT_MODEL, 3, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<slot_spec_t> slots(c.slots, slot_spec_t{3, 3, material_a.get()});
        // Without a material build makes no proto, though the slot keeps its vertices and indices.
        for (uint32_t slot : c.without_proto) slots[slot].material = nullptr;
        segment_t* s = build(new_item(), slots);
        s->kind = c.kind;
        kdop_tree_t tree;
        s->add_to_kdop_tree(&tree);
        EXPECT_EQ(tree.get_mesh_count(), c.meshes);
        if (c.meshes) {
            // The stride is the size of a whole segment vertex, 36 bytes, so the tree steps over
            // the fields that follow each position.
            EXPECT_EQ(tree.get_mesh(0).stride, 36u);
        }
    }
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
