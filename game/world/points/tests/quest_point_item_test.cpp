// The quest point without windows: its 61 + 4N byte record (with a quest that is not found
// and the two damaged counts), the start of each quest type with the places of its nodes
// (the cargo and tutorial missions' own start, the bus missions through stand-ins that
// record what they are given), and the editor's nodes, state bit and lines.
#include <cmath>
#include <string>
#include <vector>

#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/cargo_boxes_mission_ctrl.h"
#include "game/management/missions/cargo_mission_ctrl.h"
#include "game/management/missions/tutorial_mission_ctrl.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/items/item_factory.h"
#include "game/world/points/quest_point_item.h"
#include "mission_fixture.h"
#include "zxcore/text/name_token.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

namespace quest_testing {

// What a bus mission's start was given.
struct bus_start_t {
    std::vector<vec3_t> stops;
    quat_t start_rotation;
    quat_t end_rotation;
};
// Kept outside the missions, so a start can be read without reaching into the mission. It lives
// across tests, so SetUp and each start case empty it.
std::vector<bus_start_t> bus_starts;

// The bus missions: they record their start.
class bus_mission_ctrl_u : public base_mission_ctrl_u, public bus_mission_link_t {
    ZX_UNIT(bus_mission_ctrl_u, base_mission_ctrl_u);

    // The stops come as a pointer and a count, so they are copied here and the record does not
    // depend on the caller's array after the call.
    void start_bus(quest_data_u*, const vec3_t* stops, unsigned stop_count, const quat_t& start_rotation,
                   const quat_t& end_rotation) override
    {
        bus_starts.push_back({std::vector<vec3_t>(stops, stops + stop_count), start_rotation, end_rotation});
    }
};
// Inherits the recording and differs only in its descriptor, which is how the start test tells
// which of the two bus missions was chosen.
class bus_model_mission_ctrl_u : public bus_mission_ctrl_u {
    ZX_UNIT(bus_model_mission_ctrl_u, bus_mission_ctrl_u);
};

ZX_UNIT_DEFINE(bus_mission_ctrl_u);
ZX_UNIT_DEFINE(bus_model_mission_ctrl_u);

}  // namespace quest_testing

#pragma GCC visibility pop

namespace {

uint64_t token_of(const char* text)
{
    uint64_t token = 0;
    EXPECT_TRUE(string_to_token(&token, string(text)));
    return token;
}

// Expected rotations go through the same set_cartes conversion from a direction, so the tests
// state directions and not quaternion components.
quat_t rotation_of(const vec3_t& direction)
{
    quat_t rotation;
    rotation.set_cartes(direction);
    return rotation;
}

// Compares component by component, so a quaternion and its negation count as different although
// they turn a vector the same way.
bool same(const quat_t& a, const quat_t& b)
{
    return std::abs(a.w - b.w) < 1e-5f && std::abs(a.x - b.x) < 1e-5f && std::abs(a.y - b.y) < 1e-5f &&
           std::abs(a.z - b.z) < 1e-5f;
}

class quest_point : public mission_test {
protected:
    void SetUp() override
    {
        mission_test::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be looked for here before the bank is used.
        if (HasFatalFailure()) return;
        for (auto reg : {&quest_data_u::register_class, &quest_testing::bus_mission_ctrl_u::register_class,
                         &quest_testing::bus_model_mission_ctrl_u::register_class})
            ASSERT_TRUE(reg(bank));
        quest_testing::bus_starts.clear();
    }
    // A quest point of the world on count new nodes, node i at (10 i, 0, 0) pointing along
    // its own direction.
    quest_point_item_u* point_with(unsigned count)
    {
        quest_point_item_u* point = add_point_item<quest_point_item_u>();
        for (unsigned i = 0; i < count; ++i) {
            node_item_u* node = add_node(vec3_t(10.0f * float(i), 0, 0));
            // The direction depends on the index, so a mission that takes the wrong node shows in
            // the rotation as well as in the position.
            node->direction = direction_of(i);
            point->set_node(i, node);
        }
        return point;
    }
    static vec3_t direction_of(unsigned i)
    {
        // Five different unit vectors (0.36 + 0.64 = 1 for the last). They repeat from node 5 on,
        // so up to five nodes can be told apart by direction.
        const vec3_t directions[] = {{1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {0.6f, 0, 0.8f}};
        return directions[i % 5];
    }
    quest_data_u* quest_of(int32_t type)
    {
        // The running number gives each quest of a test its own unit name: quest.q0, quest.q1 and
        // so on.
        quest_data_u* quest = named<quest_data_u>("quest.q" + std::to_string(next_quest_++));
        quest->quest_type = type;
        return quest;
    }

private:
    int next_quest_ = 0;
};

TEST_F(quest_point, is_made_by_code_13_enabled_and_its_record_reads_back)
{
    kdop_item_u* made = item_create(ITEM_TYPE_QUEST_POINT);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_descriptor(), &quest_point_item_u::unit_descriptor);
    EXPECT_STREQ(made->get_type_name(), "Quest Point");
    EXPECT_EQ(made->get_tree_index(), 1);
    EXPECT_TRUE(static_cast<quest_point_item_u*>(made)->enabled) << "a run-time point offers its conversation";
    EXPECT_EQ(made->edit_properties(1), -1);
    // This item was never appended to the world's array, so the test itself has to discard it.
    unit_base_t::discard(made);

    quest_data_u* quest = named<quest_data_u>("quest.alpha");
    // An empty point and one with three nodes: 61 bytes and 61 + 4 * 3 = 73 bytes.
    for (unsigned count : {0u, 3u}) {
        SCOPED_TRACE(count);
        quest_point_item_u* point = point_with(count);
        point->set_quest_unit(quest);
        point->item_flags = 0x77;
        const std::vector<uint8_t> bytes = save(point);
        // ASSERT, because the reads below use fixed offsets that a shorter record would not hold.
        ASSERT_EQ(bytes.size(), 61u + 4u * count);
        EXPECT_EQ(record_u32(bytes, 0), ITEM_TYPE_QUEST_POINT);
        // The record holds the token of the name without its "quest." prefix. The token takes 8
        // bytes, the node count follows at + 8 and the indices start at + 12.
        EXPECT_EQ(record_u64(bytes, POINT_FIELDS), token_of("alpha"));
        EXPECT_EQ(record_u32(bytes, POINT_FIELDS + 8), count);
        quest_point_item_u* loaded = add_point_item<quest_point_item_u>();
        // With the default index base of 0 the saved indices lead back to the same nodes of this
        // world, so the node pointers can be compared directly.
        ASSERT_TRUE(load(loaded, bytes));
        EXPECT_EQ(loaded->quest.get(), quest);
        EXPECT_TRUE(loaded->enabled);
        EXPECT_EQ(loaded->item_flags, 0x77u);
        ASSERT_EQ(loaded->get_node_count(), count);
        for (unsigned i = 0; i < count; ++i) EXPECT_EQ(loaded->get_node(i), point->get_node(i)) << i;
        // Saving the loaded item again also covers the record bytes that have no check of their
        // own above.
        EXPECT_EQ(save(loaded), bytes);
    }
}

TEST_F(quest_point, a_lost_quest_is_kept_and_disabled_and_damaged_counts_fail_the_record)
{
    quest_point_item_u* source = point_with(3);
    std::vector<uint8_t> bytes = save(source);
    // Token "lost" names no quest; the middle index is negative.
    const uint64_t lost = token_of("lost");
    // The 64-bit token is patched as two 32-bit halves, the low one first, to match the order
    // record_u64 reads.
    record_put_u32(&bytes, POINT_FIELDS, uint32_t(lost));
    record_put_u32(&bytes, POINT_FIELDS + 4, uint32_t(lost >> 32));
    // Indices are 4 bytes each from + 12, so + 16 is the second of the three.
    record_put_u32(&bytes, POINT_FIELDS + 16, 0xFFFFFFFF);
    quest_point_item_u* loaded = add_point_item<quest_point_item_u>();
    log.clear();
    ASSERT_TRUE(load(loaded, bytes)) << "a lost quest fails nothing";
    EXPECT_TRUE(log.contains("Cannot find given quest lost", message_t::TYPE_WARNING));
    EXPECT_FALSE(loaded->enabled);
    EXPECT_EQ(loaded->get_quest(), nullptr);
    EXPECT_EQ(loaded->get_node_count(), 2u) << "a negative index appends nothing";
    // The skipped index leaves no gap: the source's node 2 moves up to slot 1.
    EXPECT_EQ(loaded->get_node(1), source->get_node(2));
    // The token survives in the item although get_quest() is null, so saving a map does not lose
    // the reference to a quest that could not be found.
    EXPECT_EQ(record_u64(save(loaded), POINT_FIELDS), lost) << "written back unchanged";

    // Each case overwrites one 32-bit field. The count 0x40000000 is 2^30, and times 4 bytes that
    // is 2^32, which wraps to 0 in 32 bits, so a size check done in 32 bits would let it through;
    // the file really has 3 * 4 = 12 bytes left. Index 7 is out of range because the world has
    // three nodes.
    struct damaged_case_t {
        const char* name;
        size_t offset;
        uint32_t value;
        const char* error;
    } cases[] = {
        {"a count past the file", POINT_FIELDS + 8, 0x40000000u, "holds 1073741824 node indices, more than the 12 bytes"},
        {"an index past the nodes", POINT_FIELDS + 16, 7u, "node index 7 (base 0) lies past the"},
    };
    for (const damaged_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case keeps the damage to a single field.
        std::vector<uint8_t> damaged = save(source);
        record_put_u32(&damaged, c.offset, c.value);
        log.clear();
        EXPECT_FALSE(load(add_point_item<quest_point_item_u>(), damaged));
        EXPECT_TRUE(log.contains(c.error, message_t::TYPE_ERROR));
    }
}

// Node 0 is never among the places handed to a mission: they are taken from node 1 on. The table
// pairs each mission type with enough nodes and then with only two, which must start nothing and
// log the error. The info message starts nothing and has no error to look for.
TEST_F(quest_point, each_quest_type_starts_its_mission_with_the_places_of_its_nodes)
{
    struct start_case_t {
        int32_t type;
        unsigned nodes;
        const unit_descriptor_t* mission;  // null: none starts
        const char* error;                 // null: none
    };
    const start_case_t cases[] = {
        {QUEST_BUS, 4, &quest_testing::bus_mission_ctrl_u::unit_descriptor, nullptr},
        {QUEST_BUS_MODEL, 4, &quest_testing::bus_model_mission_ctrl_u::unit_descriptor, nullptr},
        {QUEST_CARGO, 3, &cargo_mission_ctrl_u::unit_descriptor, nullptr},
        {QUEST_DOUBLE, 3, &cargo_double_mission_ctrl_u::unit_descriptor, nullptr},
        {QUEST_CARGO_SP, 3, &cargo_special_mission_ctrl_u::unit_descriptor, nullptr},
        {QUEST_TUTORIAL, 5, &tutorial_mission_ctrl_u::unit_descriptor, nullptr},
        {QUEST_INFO_MESSAGE, 3, nullptr, nullptr},
        {QUEST_CARGO, 2, nullptr, "Un-sufficient number (2) of points for cargo mission."},
        {QUEST_DOUBLE, 2, nullptr, "Unsuficient number (2) of points for cargo mission."},
        {QUEST_CARGO_SP, 2, nullptr, "Unsuficient number (2) of points for special cargo mission."},
        {QUEST_TUTORIAL, 2, nullptr, "Unsuficient number (2) of points for tutorial."},
        {QUEST_BUS, 2, nullptr, "Unsuficient number (2) of points for bus mission."},
    };
    for (const start_case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " with " + std::to_string(c.nodes));
        missions->destroy_current_mission();
        quest_testing::bus_starts.clear();
        quest_point_item_u* point = point_with(c.nodes);
        quest_data_u* quest = quest_of(c.type);
        // Type and node count both go into the name, so the two cases of one type get separate
        // trailers.
        quest->trailer = named<trailer_vehicle_data_u>("trailer.q" + std::to_string(c.type) + std::to_string(c.nodes));
        point->set_quest_unit(quest);
        // Drops what the preparation wrote, so that the lines taken below come from start_mission
        // alone.
        journal.take();
        log.clear();
        point->start_mission();
        const std::vector<std::string> lines = journal.take();
        // The brake and the stop are expected first in all cases, including those that start no
        // mission, so a refusal for too few nodes still halts the truck.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "brake 1");
        EXPECT_EQ(lines[1], "stop");
        if (c.error) {
            EXPECT_TRUE(log.contains(c.error, message_t::TYPE_ERROR));
        }
        if (!c.mission) {
            EXPECT_EQ(missions->current_mission, nullptr);
            EXPECT_TRUE(quest_testing::bus_starts.empty());
            // This way out of the loop body skips the clearing at its end, so the trailer link is
            // dropped here as well.
            quest->trailer = nullptr;
            continue;
        }
        ASSERT_NE(missions->current_mission, nullptr);
        EXPECT_EQ(missions->current_mission->get_descriptor(), c.mission);
        // Rebuilds what point_with gave node i: for i = 2 the position (20, 0, 0) and the rotation
        // of (0, 0, -1).
        auto placement_of = [&](unsigned i) {
            return placement_t(vec3_t(10.0f * float(i), 0, 0), rotation_of(direction_of(i)));
        };
        if (c.type == QUEST_BUS || c.type == QUEST_BUS_MODEL) {
            ASSERT_EQ(quest_testing::bus_starts.size(), 1u);
            const quest_testing::bus_start_t& start = quest_testing::bus_starts[0];
            // Four nodes give three stops, nodes 1 to 3, and the first stop also supplies the
            // start rotation.
            EXPECT_EQ(start.stops, (std::vector<vec3_t>{vec3_t(10, 0, 0), vec3_t(20, 0, 0), vec3_t(30, 0, 0)}));
            EXPECT_TRUE(same(start.start_rotation, placement_of(1).rotation));
            // The end rotation differs by type: the plain bus mission takes it from node 2, the
            // model one from node 3. The two nodes point in different directions, so a mix-up
            // fails.
            EXPECT_TRUE(same(start.end_rotation, placement_of(c.type == QUEST_BUS ? 2 : 3).rotation));
        } else if (c.type == QUEST_TUTORIAL) {
            const auto* tutorial = static_cast<const tutorial_mission_ctrl_u*>(missions->current_mission);
            ASSERT_EQ(tutorial->places.count, 4u);
            for (unsigned i = 0; i < 4; ++i) {
                // Place i comes from node i + 1, so five nodes make four places.
                EXPECT_TRUE(near(tutorial->places.data[i].position, placement_of(i + 1).position)) << i;
                EXPECT_TRUE(same(tutorial->places.data[i].rotation, placement_of(i + 1).rotation)) << i;
            }
        } else {
            // The double and special missions are read through the plain cargo class too, so one
            // branch checks all three: start at node 1, target at node 2.
            const auto* cargo = static_cast<const cargo_mission_ctrl_u*>(missions->current_mission);
            EXPECT_TRUE(near(cargo->start_place.position, placement_of(1).position));
            EXPECT_TRUE(same(cargo->start_place.rotation, placement_of(1).rotation));
            EXPECT_TRUE(near(cargo->target_place.position, placement_of(2).position));
            EXPECT_TRUE(same(cargo->target_place.rotation, placement_of(2).rotation));
        }
        // The mission goes first and the garbage is cleaned before the quest lets go of its
        // trailer and the next case begins.
        missions->destroy_current_mission();
        unit_system_t::clean_garbage();
        quest->trailer = nullptr;
    }
}

TEST_F(quest_point, keeps_at_least_two_nodes_while_the_editor_adds_and_removes_them)
{
    node_item_u* first = add_node(vec3_t(1, 2, 3));
    quest_point_item_u* point = add_point_item<quest_point_item_u>();
    // With no second node given, the point makes one itself, 10 further along x: (1, 2, 3) leads
    // to (11, 2, 3).
    point->set_nodes(first, nullptr);
    ASSERT_EQ(point->get_node_count(), 2u);
    EXPECT_EQ(point->get_node(0), first);
    EXPECT_TRUE(first->node_flags & NODE_FLAG_START);
    EXPECT_EQ(first->forward_edge.get(), point);
    ASSERT_NE(point->get_node(1), nullptr);
    EXPECT_EQ(point->get_node(1)->position, vec3_t(11, 2, 3));
    EXPECT_EQ(point->get_node(1)->forward_edge.get(), point);
    EXPECT_EQ(world->nodes.count, 2u) << "a new node in the world";

    point->add_node();
    ASSERT_EQ(point->get_node_count(), 3u);
    EXPECT_EQ(point->get_node(2)->position, vec3_t(21, 2, 3));
    // Taken before the removal, since the point has no slot 2 afterwards to fetch the node from.
    node_item_u* third = point->get_node(2);
    point->remove_last_node();
    EXPECT_EQ(point->get_node_count(), 2u);
    EXPECT_FALSE(third->is_alive()) << "the controller removed it from the map";
    EXPECT_EQ(world->nodes.count, 2u);
    // At the minimum the call changes neither the point's node list nor the world's.
    point->remove_last_node();
    EXPECT_EQ(point->get_node_count(), 2u) << "two are kept";
    EXPECT_EQ(world->nodes.count, 2u);

    point->set_always_active(true, nullptr);
    EXPECT_EQ(point->item_state & ITEM_STATE_ALWAYS_ACTIVE, ITEM_STATE_ALWAYS_ACTIVE);
    point->set_always_active(false, nullptr);
    EXPECT_EQ(point->item_state & ITEM_STATE_ALWAYS_ACTIVE, 0);

    // The result is thrown away: this call empties the cache of strips queued by the edits above.
    lines();
    point->draw_debug();
    const std::vector<drawn_line_t> drawn = lines();
    ASSERT_FALSE(drawn.empty());
    size_t segments = 0;
    for (const drawn_line_t& strip : drawn) {
        EXPECT_EQ(strip.colour, QUEST_POINT_LINE_COLOUR);
        // Pins the constant's value, which the comparison with the name alone would not do.
        EXPECT_EQ(QUEST_POINT_LINE_COLOUR, 0xFF77F77Fu);
        // A strip of n points has n - 1 segments, so the total does not depend on how the lines
        // are divided into strips: 1 between the nodes + 2 for directions = 3.
        segments += strip.points.size() - 1;
    }
    EXPECT_EQ(segments, 3u) << "node to node, and both direction lines";
}

}  // namespace
}  // namespace zelvo
