// Prefab items and the traffic lights' clocks in a world controller over the game tests'
// world: the phase clocks, descriptors checked whole, the map record, the node
// correspondence, placement, rotation and attaching, cycling and copying, the traffic
// curves, the glow colours and the lights' choice of locators.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/render/support/debug_lines.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "game/world/prefabs/tr_light_item.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "game/world/testing/world_fixture.h"
#include "zxcore/math/rotation.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// Compares the distance between the points, not each component, and a distance equal to the
// tolerance already fails.
bool near(const vec3_t& a, const vec3_t& b, float tolerance = 1e-4f)
{
    return length(a - b) < tolerance;
}

// Adds a resource server with a test-written prefab list to the game tests' world. The suites
// below are aliases of this one class, so they share its setup and differ in name alone.
class prefab_world : public world_test {
protected:
    void SetUp() override
    {
        world_test::SetUp();
        ASSERT_TRUE(prefab_item_u::register_class(bank));
        folder_ = std::make_unique<mounted_folder_t>("/prefab");
        server_ = static_cast<resource_server_u*>(resource_server_u::create_instance(system));
        server_->add_ref();
        server_->set_owned(true);
        world->resource_server = server_;
    }
    void TearDown() override
    {
        // The prefabs go first, while the world, its nodes and the descriptors they refer to still
        // exist; the mounted folder goes last.
        for (prefab_item_u* item : items_) unit_base_t::release_owned(item);
        world_test::TearDown();
        folder_.reset();
    }
    // The world's prefab list: one descriptor file each (an empty text: no descriptor).
    void set_prefabs(const std::vector<std::string>& descriptors)
    {
        server_->prefabs.data = new prefab_def_t[descriptors.size()];
        server_->prefabs.count = int32_t(descriptors.size());
        for (size_t i = 0; i < descriptors.size(); ++i) {
            // A skipped entry still counts in the list, so its index is valid but has no
            // descriptor.
            if (descriptors[i].empty()) continue;
            // The generation keeps a second call from reusing a name: entry 0 is p0_0.pdd after
            // the first call and p0_1.pdd after the second.
            const std::string name = "p" + std::to_string(i) + "_" + std::to_string(generation_) + ".pdd";
            folder_->write(name, descriptors[i]);
            server_->prefabs[int32_t(i)].descriptor.set(prefab_desc_obtain(string(("/prefab/" + name).c_str())));
        }
        ++generation_;
    }
    // The item gets a reference and the owned mark here, and items_ remembers it so that TearDown
    // can release it. It is not added to the world's own items.
    prefab_item_u* new_prefab(uint32_t index = 0)
    {
        auto* item = static_cast<prefab_item_u*>(prefab_item_u::create_instance(system));
        item->add_ref();
        item->set_owned(true);
        item->prefab = index;
        items_.push_back(item);
        return item;
    }
    // A prefab whose n slots hold new nodes of the world.
    prefab_item_u* prefab_on_nodes(uint32_t n)
    {
        prefab_item_u* item = new_prefab();
        // Slots are filled directly rather than through set_nodes, so this does not set the nodes'
        // edges or directions. The nodes stand 1 m apart along x, which differs from the exits'
        // layout until update_placement moves them.
        for (uint32_t k = 0; k < n; ++k) item->nodes[k].set(add_node(vec3_t(float(k), 0, 0)));
        return item;
    }

    resource_server_u* server_ = nullptr;

private:
    std::unique_ptr<mounted_folder_t> folder_;
    std::vector<prefab_item_u*> items_;
    unsigned generation_ = 0;
};

using traffic_light_clock = prefab_world;
using prefab_descriptor = prefab_world;
using prefab_record = prefab_world;
using prefab_placement = prefab_world;

// A phase ends when its elapsed time exceeds the duration, and what is left over starts the next
// phase. With 9 s of green, 2 s of amber and steps of 0.5 s, green ends at 9.5 s with 0.5 s
// carried. Amber then ends at 11.5 s, when its elapsed time is 2.5 s, and again carries 0.5 s. The
// late first change therefore shifts the later ones without adding up.
TEST_F(traffic_light_clock, phases_pass_on_the_first_step_past_their_duration_and_carry_the_excess)
{
    auto* four = static_cast<traffic_light_timer_u*>(traffic_light_timer_u::create_instance(system));
    four->add_ref();
    four->set_owned(true);
    four->setup(4, 9.0f, 2.0f);
    EXPECT_EQ(four->states[0], 1u);
    // (until which running time, entry, value)
    const struct {
        float until;
        uint32_t entry, value;
    } spans[] = {{9.5f, 0, 1}, {11.5f, 0, 2}, {20.5f, 1, 1}, {22.5f, 1, 2}, {31.5f, 0, 1}};
    float time = 0.0f;
    for (const auto& span : spans) {
        // Steps of 0.5 add up exactly in a float, so the comparison with until has no rounding to
        // allow for.
        while (time < span.until) {
            EXPECT_EQ(four->states[span.entry], span.value) << time;
            // Entries 0 and 1 are the two approaches of the four-phase clock, and 1 - entry is the
            // other one, which has to show 0 meanwhile.
            EXPECT_EQ(four->states[1 - span.entry], 0u) << time;
            four->step(0.5f);
            time += 0.5f;
        }
    }

    four->setup(4, 9.0f, 2.0f);
    // One step may pass several phases. The full cycle is 9 + 2 + 9 + 2 = 22 s, so 30 s ends 8 s
    // into phase 0 of the second cycle.
    four->step(30.0f);
    EXPECT_EQ(four->phase, 0u);
    EXPECT_FLOAT_EQ(four->elapsed, 8.0f);
    four->setup(4, 9.0f, 2.0f);
    four->step(9.0f);
    EXPECT_EQ(four->phase, 0u) << "a time equal to the duration does not end the phase";

    auto* six = static_cast<traffic_light_timer_u*>(traffic_light_timer_u::create_instance(system));
    six->add_ref();
    six->set_owned(true);
    six->setup(6, 6.0f, 2.0f);
    // Holds the approaches in the order they turn green. An approach is added when it differs from
    // the last one, so a green that lasts many steps counts once.
    std::vector<uint32_t> greens;
    // The changes fall at 6.5, 8.5, 14.5, 16.5, 22.5 and 24.5 s. The fiftieth check is made at
    // 24.5 s and is the first to see approach 0 green again, so fewer steps would lose the last
    // entry.
    for (int step = 0; step < 50; ++step) {
        for (uint32_t k = 0; k < 3; ++k)
            if (six->states[k] == 1 && (greens.empty() || greens.back() != k)) greens.push_back(k);
        six->step(0.5f);
    }
    EXPECT_EQ(greens, (std::vector<uint32_t>{0, 1, 2, 0})) << "three approaches in 24 s, then the first again";
    unit_base_t::release_owned(four);
    unit_base_t::release_owned(six);

    // A started world holds both clocks and steps them with each update's frame time.
    world->start();
    ASSERT_TRUE(world->timer_a && world->timer_b);
    EXPECT_EQ(world->timer_a->phase_count, 4u);
    EXPECT_EQ(world->timer_b->phase_count, 6u);
    EXPECT_EQ(world->timer_b->time_even, 6.0f);
}

TEST_F(prefab_descriptor, only_a_whole_version_14_descriptor_of_one_to_six_exits_is_read)
{
    // The arguments give four exits of two lanes each, with a locator for each exit, as the counts
    // below confirm.
    const std::string good = prefab_desc_write(prefab_test_junction(4, 2, true));
    {
        prefab_desc_view_t view(reinterpret_cast<const uint8_t*>(good.data()), good.size());
        ASSERT_TRUE(view.is_valid()) << view.get_problem();
        EXPECT_EQ(view.exit_count(), 4u);
        EXPECT_EQ(view.curve_count(), 4u);
        EXPECT_EQ(view.locator_count(), 4u);
        EXPECT_TRUE(near(view.exit(1).position, vec3_t(0, 0, 10)));
        EXPECT_EQ(view.exit(1).lane_count(), 2u);
        EXPECT_EQ(view.locator(3).exit, 3u);
    }
    // The exits get no edge points from the junction helper's arguments, so the table and exit 1's
    // range into it are filled in by hand.
    prefab_desc_spec_t with_edges = prefab_test_junction(2, 1, false);
    with_edges.edge_points = {vec3_t(1, 2, 3), vec3_t(4, 5, 6)};
    with_edges.edge_normals = {vec3_t(0, 1, 0), vec3_t(0, 1, 0)};
    with_edges.exits[1].first_edge_point = 1;
    with_edges.exits[1].edge_point_count = 1;
    const std::string edges = prefab_desc_write(with_edges);
    // In this copy exit 1's count goes from 1 to 2 while its first point stays 1. It then covers
    // points 1 and 2, but the table holds points 0 and 1.
    std::string past_points = edges;
    // Exit 1's range ends at point 3 of a table of two.
    past_points[PREFAB_HEADER_BYTES + PREFAB_EXIT_BYTES + 4] = 2;

    // Each call starts from a fresh copy of the good bytes and replaces a single word, so a
    // refusal can be put down to that word.
    const auto broken = [&](unsigned word, uint32_t value) {
        std::string bytes = good;
        prefab_desc_set_word(&bytes, word, value);
        return bytes;
    };
    // The two valid rows guard against a reader that refuses everything. A count of 0x80000000
    // times an even record size is 0 in 32 bits, so a size check done in 32 bits would let it
    // through. An offset of the size less 100 lies inside the file but leaves 100 bytes for four
    // exits.
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"the junction", good, true},
        {"edge points", edges, true},
        {"version 13", broken(0, 13), false},
        {"no exits", broken(1, 0), false},
        {"seven exits", broken(1, 7), false},
        {"exits past the end", broken(8, uint32_t(good.size() - 100)), false},
        {"curves past the end", broken(2, 1000000), false},
        {"a curve count that wraps", broken(2, 0x80000000u), false},
        {"locators past the end", broken(11, uint32_t(good.size())), false},
        {"an edge point range past its table", past_points, false},
        {"shorter than the header", good.substr(0, 60), false},
    };
    for (const auto& c : cases) {
        prefab_desc_view_t view(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(view.is_valid(), c.valid) << c.name << ": " << view.get_problem();
    }
    prefab_desc_view_t view(reinterpret_cast<const uint8_t*>(edges.data()), edges.size());
    EXPECT_EQ(view.edge_point(1), vec3_t(4, 5, 6));
}

TEST_F(prefab_record, round_trip_layout_and_refusals)
{
    // Entry 0 has three exits and entry 1 has four. The difference matters further down, where
    // changing the stored index alone changes how long the record should be.
    set_prefabs({prefab_desc_write(prefab_test_junction(3, 1, false)), prefab_desc_write(prefab_test_junction(4, 1, false))});
    prefab_item_u* item = prefab_on_nodes(3);
    item->look = 2;
    item->light_types = 0x1234;
    item->origin = 1;
    item->rotation_y = -90;
    item->rotation_z = 12;
    // Each exit gets its own values, so exits stored in the wrong order would show. The vegetation
    // runs -1, 0, 1, which also tests that the sign survives.
    for (uint32_t e = 0; e < 3; ++e) {
        item->terrain[e] = 0x0305u + e;
        item->terrain_material[e] = int16_t(e + 4);
        item->profile_coef[e] = 0.5f + float(e);
        item->vegetation[e] = int16_t(e) - 1;
    }
    memory_file_t out;
    ASSERT_TRUE(item->save(&out));
    memory_file_t common;
    ASSERT_TRUE(item->kdop_item_u::save(&common));
    // save puts four bytes ahead of the common part, which the base class's own save does not
    // write.
    EXPECT_EQ(out.bytes.size(), 4 + common.bytes.size() + 64) << "3 exits: 64 bytes after the common part";

    memory_file_t in;
    // load expects the stream to stand after those first four bytes, so they are left out here.
    in.bytes.assign(out.bytes.begin() + 4, out.bytes.end());
    // Index 9 is not in the list, so the load works only if the index from the record replaces it
    // before the descriptor is looked up.
    prefab_item_u* back = new_prefab(9);
    ASSERT_TRUE(back->load(&in, 0));
    EXPECT_EQ(back->look, 2u);
    EXPECT_EQ(back->light_types, 0x1234);
    EXPECT_EQ(back->origin, 1);
    EXPECT_EQ(back->rotation_y, -90);
    EXPECT_EQ(back->rotation_z, 12);
    for (uint32_t e = 0; e < 3; ++e) {
        // The record holds node indices, and load turns them back into pointers to the same nodes
        // of this world.
        EXPECT_EQ(back->nodes[e].get(), item->nodes[e].get()) << e;
        EXPECT_EQ(back->terrain[e], item->terrain[e]);
        EXPECT_EQ(back->terrain_material[e], item->terrain_material[e]);
        EXPECT_EQ(back->profile_coef[e], item->profile_coef[e]);
        EXPECT_EQ(back->vegetation[e], item->vegetation[e]);
    }
    memory_file_t again;
    ASSERT_TRUE(back->save(&again));
    // Equal bytes also cover the stored fields that are not compared one by one above, such as the
    // prefab index.
    EXPECT_EQ(again.bytes, out.bytes);

    // The node count is the prefab's just read: prefab 1 has four exits.
    std::vector<uint8_t> four = in.bytes;
    // The prefab index is the first field after the common part. Writing its lowest byte is enough
    // to change it to another small index.
    const size_t prefab_at = common.bytes.size();
    four[prefab_at] = 1;
    memory_file_t short_four;
    short_four.bytes = four;
    prefab_item_u* reading = new_prefab();
    EXPECT_FALSE(reading->load(&short_four, 0)) << "the record has three nodes' worth, not four";

    // A record cut inside the last exit's profile coefficient stores 0 there.
    memory_file_t cut;
    cut.bytes.assign(in.bytes.begin(), in.bytes.end() - 4);
    prefab_item_u* partial = new_prefab();
    EXPECT_FALSE(partial->load(&cut, 0));
    EXPECT_EQ(partial->profile_coef[2], 0.0f);

    // An index past the list and a node index past the array fail, naming them.
    std::vector<uint8_t> far = in.bytes;
    far[prefab_at] = 7;
    memory_file_t past_list;
    past_list.bytes = far;
    // Cleared so that the message looked for below comes from this load and not from the refusals
    // above.
    log.clear();
    EXPECT_FALSE(new_prefab()->load(&past_list, 0));
    EXPECT_TRUE(log.contains("prefab 7 cannot be used: it is not in the world data's prefab list"));
    memory_file_t past_nodes;
    past_nodes.bytes = in.bytes;
    // The second argument is a base for the stored node indices. With 100 they all miss the map's
    // three nodes, though the record itself is unchanged.
    EXPECT_FALSE(new_prefab()->load(&past_nodes, 100));
    EXPECT_TRUE(log.contains("lies past the 3 nodes of the map"));
}

TEST_F(prefab_placement, exits_live_in_slots_from_the_origin_and_the_origin_exit_lies_on_slot_0)
{
    set_prefabs({prefab_desc_write(prefab_test_junction(4, 1, false))});
    prefab_item_u* item = prefab_on_nodes(4);
    item->origin = 2;
    node_item_u* first = item->get_node(0);
    // Slot 0 is the anchor: its node is moved by hand, and update_placement derives the prefab's
    // position from it.
    first->position = vec3_t(100, 5, 50);
    item->update_placement();
    // Exit 2 lies at (-10, 0, 0): the prefab's origin is 10 m further along x.
    EXPECT_TRUE(near(item->position, vec3_t(110, 5, 50)));
    prefab_desc_view_t view(server_->prefabs[0].descriptor->item);
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t exit = (2 + k) % 4;  // slots 0-3 hold exits 2, 3, 0, 1
        // Both rotations are still 0, so the directions are the descriptor's own and can be
        // compared exactly.
        EXPECT_EQ(item->get_node_direction(item->get_node(k)), view.exit(exit).direction) << k;
    }
    EXPECT_EQ(item->get_node_direction(add_node(vec3_t(0, 0, 0))), vec3_t(-1, 0, 0)) << "another node";

    // Rotation: z first, then about the vertical axis.
    item->origin = 0;
    item->rotation_y = 90;
    EXPECT_TRUE(near(normal_rotate(vec3_t(10, 0, 0), item->get_rotation()), vec3_t(0, 0, -10)));
    item->rotation_z = 90;
    // The order shows here. Turning about z first takes +x to +y, which the turn about y leaves
    // alone. The other way round, +x would go to -z, which the turn about z leaves alone, and the
    // result would be (0, 0, -10).
    EXPECT_TRUE(near(normal_rotate(vec3_t(10, 0, 0), item->get_rotation()), vec3_t(0, 10, 0)));

    // Angles are rounded to whole degrees with halves going to the even number, so 10.5 gives 10
    // and 11.5 gives 12. The 5 about x has no effect, as the item keeps angles about y and z
    // alone.
    const struct {
        vec3_t angles;
        int16_t y, z;
    } turns[] = {
        {vec3_t(0, 10.4f, -3.6f), 10, -4},
        {vec3_t(5, 10.5f, 0), 10, 0},
        {vec3_t(0, 11.5f, 0), 12, 0},
    };
    for (const auto& turn : turns) {
        item->rotation_y = 0;
        item->rotation_z = 0;
        item->rotate_by(turn.angles, nullptr);
        EXPECT_EQ(item->rotation_y, turn.y);
        EXPECT_EQ(item->rotation_z, turn.z);
    }
    item->rotation_y = 32767;
    item->rotate_by(vec3_t(0, 1, 0), nullptr);
    EXPECT_EQ(item->rotation_y, -32768) << "16-bit wrap";

    // Turning re-places the nodes about slot 0, which stays.
    item->rotation_y = 0;
    item->rotation_z = 0;
    // A copy of the position, not a reference, so it can show that slot 0's node did not move.
    const vec3_t kept = first->position;
    item->rotate_by(vec3_t(0, 90, 0), nullptr);
    EXPECT_EQ(first->position, kept);
    item->update_placement();
    // The origin was set back to 0 above, so slot k holds exit k and the descriptor's exits can be
    // used by slot number.
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_TRUE(near(item->get_node(k)->position,
                         item->position + normal_rotate(view.exit(k).position, item->orientation)))
            << k;
}

TEST_F(prefab_placement, attaching_takes_the_node_and_finds_or_makes_the_others)
{
    set_prefabs({prefab_desc_write(prefab_test_junction(3, 1, false))});
    node_item_u* at = add_node(vec3_t(0, 0, 0));
    test_item_u* taken = add_item();
    // Occupies the forward edge of the node to attach to. Slot 0 has to replace this item, whereas
    // the other slots respect a taken edge.
    at->forward_edge.set(taken);
    // A node already standing where exit 1 lands, its forward edge taken.
    prefab_desc_view_t view(server_->prefabs[0].descriptor->item);
    // Where the prefab's own origin lands: with no rotation it is the node's position less that of
    // exit 0.
    const vec3_t base = at->position - view.exit(0).position;
    // Set 0.05 m off the exact spot, inside the 0.1 m within which an existing node is reused.
    node_item_u* existing = add_node(base + view.exit(1).position + vec3_t(0.05f, 0, 0));
    existing->forward_edge.set(add_item());
    // Counted after both nodes exist, so a rise of one means that exit 2 alone made a new node.
    const unsigned nodes_before = world->nodes.count;

    prefab_item_u* item = new_prefab();
    item->set_nodes(at, nullptr);
    EXPECT_EQ(item->get_node(0), at);
    EXPECT_EQ(at->forward_edge.get(), item) << "slot 0 is always set";
    EXPECT_TRUE(at->node_flags & NODE_FLAG_START);
    EXPECT_TRUE(near(at->direction, view.exit(0).direction));
    EXPECT_EQ(item->get_node(1), existing) << "found within 0.1 m";
    EXPECT_EQ(existing->backward_edge.get(), item);
    EXPECT_TRUE(near(existing->direction, -view.exit(1).direction)) << "a taken forward edge: the negated direction";
    node_item_u* made = item->get_node(2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(world->nodes.count, nodes_before + 1);
    EXPECT_EQ(made->forward_edge.get(), item);
    EXPECT_TRUE(near(made->direction, view.exit(2).direction));
}

TEST_F(prefab_placement, cycling_copying_empty_slots_and_a_missing_descriptor)
{
    // The empty text gives entry 2 no descriptor. Cycling still stops at it, since choosing an
    // entry does not depend on its having one.
    set_prefabs({prefab_desc_write(prefab_test_junction(3, 1, false)), prefab_desc_write(prefab_test_junction(4, 1, false)),
                 ""});
    prefab_item_u* item = new_prefab(2);
    // The result tells how the step went: 2 for a wrap from the last entry to the first, 0 for a
    // wrap from the first to the last, and 1 for no wrap.
    EXPECT_EQ(item->cycle_model(true), 2) << "forward past the last";
    EXPECT_EQ(item->prefab, 0u);
    EXPECT_EQ(item->cycle_model(false), 0) << "back past the first";
    EXPECT_EQ(item->prefab, 2u);
    EXPECT_EQ(item->cycle_model(false), 1);
    EXPECT_EQ(item->prefab, 1u);

    prefab_item_u* source = new_prefab(1);
    source->look = 3;
    source->origin = 2;
    source->rotation_y = 45;
    source->rotation_z = -5;
    source->light_types = 0x4321;
    source->item_flags = PREFAB_FLAG_TRAFFIC_LIGHTS;
    source->lod_class = 2;
    // All six slots are filled although prefab 1 has four exits, so the copy can be checked in
    // slots the current prefab does not use.
    for (uint32_t e = 0; e < PREFAB_SLOTS; ++e) {
        source->terrain[e] = 10 + e;
        source->profile_coef[e] = float(e);
        source->vegetation[e] = int16_t(e);
        source->terrain_material[e] = int16_t(20 + e);
    }
    prefab_item_u* copy = new_prefab(0);
    copy->copy_properties(source);
    EXPECT_EQ(copy->prefab, 1u);
    EXPECT_EQ(copy->look, 3u);
    EXPECT_EQ(copy->origin, 2);
    EXPECT_EQ(copy->rotation_y, 45);
    EXPECT_EQ(copy->rotation_z, -5);
    EXPECT_EQ(copy->light_types, 0x4321);
    EXPECT_EQ(copy->item_flags, PREFAB_FLAG_TRAFFIC_LIGHTS);
    EXPECT_EQ(copy->lod_class, 2u);
    EXPECT_EQ(copy->terrain[5], 15u) << "all six exits";
    EXPECT_EQ(copy->terrain_material[5], 25);
    copy->copy_properties(add_item());
    EXPECT_EQ(copy->prefab, 1u) << "nothing from another class";

    // Empty slots are skipped; with slot 0 empty nothing is placed.
    prefab_item_u* holes = new_prefab(0);
    // Slot 1 alone is filled. Slot 0 is the anchor, so without it there is no position to derive
    // and this node must stay where it is.
    holes->nodes[1].set(add_node(vec3_t(1, 2, 3)));
    holes->rotate_by(vec3_t(0, 30, 0), nullptr);
    holes->update_placement();
    EXPECT_EQ(holes->position, vec3_t(0, 0, 0));
    EXPECT_EQ(holes->get_node(1)->position, vec3_t(1, 2, 3));

    // A prefab without a descriptor: no nodes, reported once.
    prefab_item_u* bare = new_prefab(2);
    log.clear();
    EXPECT_EQ(bare->get_node_count(), 0u);
    // The repeated call gives the same answer without a second message, as the count of one error
    // below requires.
    EXPECT_EQ(bare->get_node_count(), 0u);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("prefab 2 cannot be used: it has no prefab descriptor"));

    // An empty list: cycling changes nothing.
    delete[] server_->prefabs.data;
    // Pointer and count are reset together, so the server does not go on referring to the freed
    // array.
    server_->prefabs.data = nullptr;
    server_->prefabs.count = 0;
    EXPECT_EQ(bare->cycle_model(true), 1);
    EXPECT_EQ(bare->prefab, 2u);
}

TEST_F(prefab_placement, every_traffic_curve_shows_as_sixteen_lifted_segments_fading_green)
{
    set_prefabs({prefab_desc_write(prefab_test_junction(3, 1, false))});
    prefab_item_u* item = prefab_on_nodes(3);
    item->update_placement();
    // The debug lines are kept outside the item, so lines drawn earlier would spoil the count.
    debug_lines_clear();
    item->draw_debug();
    struct seen_t {
        std::vector<uint32_t> colours;
        std::vector<vec3_t> starts;
    } seen;
    // The callback takes a plain user pointer, so the lambda captures nothing and collects into
    // seen through that pointer.
    debug_lines_visit(
        [](void* user, const vec3_t* points, unsigned count, uint32_t colour) {
            auto* s = static_cast<seen_t*>(user);
            s->colours.push_back(colour);
            if (count > 0) s->starts.push_back(points[0]);
        },
        &seen);
    ASSERT_EQ(seen.colours.size(), 3u * 16u);
    EXPECT_EQ(seen.colours[0], 0xFF40FF40u);
    // Green falls from 255 to 105 over the 15 steps between the first and sixteenth segments,
    // which is 10 a step on average.
    EXPECT_EQ(seen.colours[15], 0xFF406940u) << "green 105 for the sixteenth";
    EXPECT_EQ(seen.colours[16], 0xFF40FF40u) << "the next curve starts opaque green again";
    prefab_desc_view_t view(server_->prefabs[0].descriptor->item);
    EXPECT_TRUE(near(seen.starts[0], item->position + view.curve(0).start + vec3_t(0, 1, 0))) << "lifted by 1 m";
    debug_lines_clear();
}

// The fade is linear in the squared distance, not in the distance. At 150 m the factor is (40000 -
// 22500) / (40000 - 10000) = 0.583, and 143 times that is 83, or 0x53; a fade linear in distance
// would give half, about 71. Red sits in the lowest byte and green in the next, and amber uses
// both.
TEST(traffic_light_glow, fades_from_the_full_colour_at_100_m_to_nothing_at_200_m)
{
    const struct {
        float distance;
        uint32_t red, green, amber;
    } cases[] = {
        {80.0f, 0xFF00008Fu, 0xFF008F00u, 0xFF008F8Fu},
        {100.0f, 0xFF00008Fu, 0xFF008F00u, 0xFF008F8Fu},
        {150.0f, 0xFF000053u, 0xFF005300u, 0xFF005353u},
    };
    for (const auto& c : cases) {
        // The function takes the distance squared, so the table's metres are squared first.
        const float d2 = c.distance * c.distance;
        EXPECT_EQ(tr_light_glow_colour(TRAFFIC_LIGHT_RED, d2), c.red) << c.distance;
        EXPECT_EQ(tr_light_glow_colour(TRAFFIC_LIGHT_GREEN, d2), c.green) << c.distance;
        EXPECT_EQ(tr_light_glow_colour(TRAFFIC_LIGHT_AMBER, d2), c.amber) << c.distance;
    }
}

}  // namespace
}  // namespace zelvo
