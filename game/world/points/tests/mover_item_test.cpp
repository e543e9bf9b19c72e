// The mover item without a model: its record, its motion over time, straight and curved,
// its edits, its refresh and its editor lines, and the movers whose nodes, lengths or
// directions do not fit together.
#include "game/world/points/mover_item.h"

#include <cmath>

#include "game/world/network/edge_linking.h"
#include "points_fixture.h"

namespace zelvo {
namespace {

// Adds one builder to the points fixture, which supplies the world, its nodes, the save and load
// helpers, the log and the drawn lines. Tests go through mover() when they need a path that is
// ready to step, and take a bare item from add_point_item when loading or the editor calls are to
// fill it.
class mover_item : public points_test {
protected:
    // A mover through nodes at the points with the lengths given (the segment lengths of
    // the straight lines between them when none are given), its flags and speed.
    mover_item_u* mover(std::initializer_list<vec3_t> points, uint32_t flags = 0, float speed = 5.0f,
                        std::initializer_list<float> segment_lengths = {})
    {
        mover_item_u* item = add_point_item<mover_item_u>();
        item->item_flags = flags;
        item->speed = speed;
        // Setting the node at index nodes.count grows the list by one, so the path keeps the order
        // of the points given. Each point also adds a new node to the world, even when two points
        // are equal.
        for (const vec3_t& p : points) item->set_node(item->nodes.count, add_node(p));
        if (segment_lengths.size()) {
            // Given lengths are taken as they are, with no check against the nodes: two nodes with
            // {10, 10, 10} give a mover with three lengths and one segment, which the misfit test
            // needs.
            for (float length : segment_lengths) item->lengths.append(length);
        } else {
            // The test is i + 1 < count because the count is unsigned and count - 1 would wrap
            // round for an empty path. Points at x = 0, 10 and 30 give the lengths 10 and 20.
            for (uint32_t i = 0; i + 1 < item->nodes.count; ++i)
                item->lengths.append(length(item->nodes.data[i + 1]->position - item->nodes.data[i]->position));
        }
        // Comes last because it works from the nodes: it already turns a mover with
        // MOVER_FOLLOW_DIR to node 1, without a refresh.
        item->after_load();
        return item;
    }
};

TEST_F(mover_item, records_hold_model_speed_delay_lengths_and_nodes_and_read_back_the_same)
{
    // This node is not on the path. It takes world index 0, so the mover's nodes have the indices
    // 1, 2 and 3 and a record that held places in the path instead of world indices would show.
    add_node(vec3_t(0, 0, 0));
    // The second length is 12 although its nodes are 10 apart, so the record must hold the stored
    // length and not one measured anew.
    mover_item_u* item = mover({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, MOVER_BOUNCE, 2.5f, {10, 12});
    item->mover_model = 0x0102;
    item->delay = 3;
    const std::vector<uint8_t> bytes = save(item);
    // After the common fields come the model (2), speed (4), delay (4), length count (4), two
    // lengths (8), node count (4) and three node indices (12), 38 bytes in all. The offsets below
    // follow from this order.
    ASSERT_EQ(bytes.size(), POINT_FIELDS + 2 + 4 + 4 + 4 + 8 + 4 + 12);
    const size_t f = POINT_FIELDS;
    EXPECT_EQ(record_u32(bytes, 0), uint32_t(ITEM_TYPE_MOVER));
    // The model is stored low byte first, as 02 01; with the bytes swapped this would read 0x0201.
    EXPECT_EQ(bytes[f] | bytes[f + 1] << 8, 0x0102);
    EXPECT_EQ(record_f32(bytes, f + 2), 2.5f);
    EXPECT_EQ(record_f32(bytes, f + 6), 3.0f);
    EXPECT_EQ(record_u32(bytes, f + 10), 2u);
    EXPECT_EQ(record_f32(bytes, f + 14), 10.0f);
    EXPECT_EQ(record_f32(bytes, f + 18), 12.0f);
    EXPECT_EQ(record_u32(bytes, f + 22), 3u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(record_u32(bytes, f + 26 + 4 * i), i + 1) << i;

    mover_item_u* loaded = add_point_item<mover_item_u>();
    // The motion is not in the record, so loading has to reset it. The item starts out backwards
    // on segment 1 to make a value left over visible.
    loaded->motion = MOVER_BACKWARDS | 1;
    ASSERT_TRUE(load(loaded, bytes));
    EXPECT_EQ(save(loaded), bytes);
    EXPECT_EQ(loaded->motion, 0u) << "a loaded mover starts at node 0, forwards";
    EXPECT_EQ(loaded->get_node_count(), 3u);
    EXPECT_EQ(loaded->get_node(2), node_at(3));

    std::vector<uint8_t> skipping = bytes;
    // Offset 30 is the second of the three node indices, 26 + 4. Skipping it closes the gap, so
    // the node that was at place 2 of the path is found at place 1.
    record_put_u32(&skipping, f + 30, WORLD_INDEX_NONE);
    mover_item_u* partial = add_point_item<mover_item_u>();
    ASSERT_TRUE(load(partial, skipping));
    ASSERT_EQ(partial->get_node_count(), 2u) << "-1 is skipped";
    EXPECT_EQ(partial->get_node(1), node_at(3));
}

TEST_F(mover_item, a_read_failing_in_any_field_or_a_count_past_the_file_answers_false)
{
    mover_item_u* item = mover({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    const std::vector<uint8_t> whole = save(item);
    // The cuts fall at the start and within each field: model at 0, speed at 2, delay at 6, length
    // count at 10, lengths at 14, node count at 22, node indices at 26. The last, 37, is one byte
    // short of the whole 38.
    for (size_t cut : {0, 1, 2, 5, 6, 9, 10, 13, 14, 21, 22, 25, 26, 37}) {
        SCOPED_TRACE(cut);
        mover_item_u* loaded = add_point_item<mover_item_u>();
        EXPECT_FALSE(load(loaded, std::vector<uint8_t>(whole.begin(), whole.begin() + POINT_FIELDS + cut)));
    }
    const struct {
        const char* what;
        size_t offset;
        // The small counts are the first that cannot fit: 24 bytes follow the length count, room
        // for 6 floats and not 7, and 12 bytes follow the node count, room for 3 indices and not
        // 4. Of the large ones, 0x40000000 times 4 bytes is 2^32, which is 0 in 32 bits and would
        // slip through a size check done in that width.
        uint32_t count;
    } counts[] = {
        {"segment lengths", 10, 0x40000000}, {"segment lengths", 10, 0xFFFFFFFF}, {"segment lengths", 10, 7},
        {"nodes", 22, 0x40000000},           {"nodes", 22, 4},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.what);
        // Without this an error logged for an earlier row could satisfy the check of this one.
        log.clear();
        std::vector<uint8_t> bytes = whole;
        record_put_u32(&bytes, POINT_FIELDS + c.offset, c.count);
        mover_item_u* loaded = add_point_item<mover_item_u>();
        EXPECT_FALSE(load(loaded, bytes));
        EXPECT_TRUE(log.contains(std::to_string(c.count) + " " + c.what)) << "the error names the count";
        // A refused length count must not have sized the array. In the node rows the two real
        // lengths were read before the failure, hence 2 and not 0.
        EXPECT_LE(loaded->lengths.count, 2u);
    }
    std::vector<uint8_t> far = whole;
    // Offset 34 is the third node index. The world has three nodes here, so 99 lies past them.
    record_put_u32(&far, POINT_FIELDS + 34, 99);
    EXPECT_FALSE(load(add_point_item<mover_item_u>(), far));
    EXPECT_TRUE(log.contains("node index 99"));
}

// x of the mover on the x axis after each 0.5-s step; NAN while it waits.
void expect_path(mover_item_u* item, const std::vector<float>& xs)
{
    // The steps go on from wherever the mover stands, with no reset. At speed 5 on a segment of
    // length 10, one step moves it by 0.5 * 5 / 10 = 0.25 of the segment, or 2.5 in x.
    for (size_t k = 0; k < xs.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "after " << 0.5 * double(k + 1) << " s");
        item->step(0.5);
        // NAN is unequal to everything, itself included, so it has to be found with isnan and not
        // by comparison.
        if (std::isnan(xs[k])) {
            EXPECT_TRUE(item->motion & MOVER_WAITING);
        } else {
            EXPECT_FALSE(item->motion & MOVER_WAITING);
            EXPECT_NEAR(item->placement.position.x, xs[k], 1e-4);
        }
    }
}

TEST_F(mover_item, the_mover_runs_its_nodes_around_or_bouncing_and_waits_at_the_ends)
{
    const float W = NAN;
    const struct {
        const char* what;
        uint32_t flags;
        float delay;
        // Without bounce the mover jumps from the last node to node 0, so x goes from 17.5 to 0
        // and 20 is not seen. With a 3-s delay the step that reaches the end is the first of six
        // waiting ones, after 4.0 to 6.5 s, and the step to 7.0 s already moves by 2.5.
        std::vector<float> xs;
    } cases[] = {
        {"no flags: 2 s a segment, back at node 0 after 4 s", 0, 0,
         {2.5, 5, 7.5, 10, 12.5, 15, 17.5, 0, 2.5, 5}},
        {"bounce: 0, 2, 0", MOVER_BOUNCE, 0,
         {2.5, 5, 7.5, 10, 12.5, 15, 17.5, 20, 17.5, 15, 12.5, 10, 7.5, 5, 2.5, 0, 2.5}},
        {"bounce with a 3-s wait at each end", MOVER_BOUNCE, 3,
         {2.5, 5, 7.5, 10, 12.5, 15, 17.5, W, W, W, W, W, W, 17.5, 15, 12.5, 10, 7.5, 5, 2.5, W, W, W, W, W, W,
          2.5}},
        {"around with a 3-s wait", 0, 3, {2.5, 5, 7.5, 10, 12.5, 15, 17.5, W, W, W, W, W, W, 2.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mover_item_u* item = mover({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, c.flags);
        item->delay = c.delay;
        expect_path(item, c.xs);
    }
}

TEST_F(mover_item, an_overshoot_carries_its_remainder_as_a_fraction_of_the_old_segment)
{
    mover_item_u* item = mover({{0, 0, 0}, {10, 0, 0}, {30, 0, 0}});
    ASSERT_EQ(item->lengths.data[1], 20.0f);
    // The step adds 0.4 * 5 / 10 = 0.2, giving 1.1 of the first segment. The 0.1 left over is kept
    // as a fraction, so on the second segment, of length 20, it becomes 2 and x is 12; carried as
    // a distance it would be 1 and x would be 11.
    item->segment_position = 0.9f;
    item->step(0.4);
    EXPECT_EQ(item->get_path_segment(), 1u);
    EXPECT_NEAR(item->segment_position, 0.1f, 1e-5);
    EXPECT_NEAR(item->placement.position.x, 12.0f, 1e-4) << "2 m into the second segment";
}

TEST_F(mover_item, with_speed_0_the_mover_stands_at_node_0_facing_node_1)
{
    mover_item_u* item = mover({{4, 0, 4}, {4, 0, 14}, {20, 0, 14}}, MOVER_FOLLOW_DIR, 0.0f);
    // A position far off the path shows that refresh puts the mover back on it even when it cannot
    // move.
    item->placement.position = vec3_t(99, 99, 99);
    item->refresh();
    EXPECT_TRUE(near(item->placement.position, vec3_t(4, 0, 4)));
    EXPECT_TRUE(near(item->placement.rotation.get_cartes(), vec3_t(0, 0, 1)));
    item->step(10.0);
    EXPECT_TRUE(near(item->placement.position, vec3_t(4, 0, 4)));
    EXPECT_EQ(item->segment_position, 0.0f);
}

TEST_F(mover_item, following_the_direction_turns_the_mover_both_ways)
{
    mover_item_u* item = mover({{0, 0, 0}, {0, 0, -10}}, MOVER_FOLLOW_DIR | MOVER_BOUNCE);
    EXPECT_TRUE(near(item->placement.rotation.get_cartes(), vec3_t(0, 0, -1))) << "after_load faces node 1";
    item->step(1.0);
    EXPECT_TRUE(near(item->placement.rotation.get_cartes(), vec3_t(0, 0, -1)));
    // The segment takes 2 s. After 1.0 s the mover is halfway, and 2.5 s in all puts it half a
    // second past the turn, on its way back.
    item->step(1.5);
    EXPECT_TRUE(item->motion & MOVER_BACKWARDS);
    EXPECT_TRUE(near(item->placement.rotation.get_cartes(), vec3_t(0, 0, 1)));
    // The mover is still going backwards, facing +z, so facing -z after the refresh proves that
    // the rotation was set to the identity and not merely left alone.
    item->item_flags &= ~MOVER_FOLLOW_DIR;
    item->refresh();
    EXPECT_TRUE(near(item->placement.rotation.get_cartes(), vec3_t(0, 0, -1))) << "the identity without it";
}

TEST_F(mover_item, a_curved_path_runs_through_the_cubic_of_the_node_directions)
{
    mover_item_u* item = mover({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, MOVER_CURVED | MOVER_FOLLOW_DIR);
    // Needed before anything is read from the item: it sets the node directions and measures the
    // lengths that the expected values below are built from.
    item->refresh();
    const vec3_t d1 = item->nodes.data[1]->direction;
    // The middle node takes the normalized sum of the directions of its two segments, (1, 0, 0)
    // and (0, 0, 1).
    EXPECT_TRUE(near(d1, normalized(vec3_t(1, 0, 1))));
    // The Bezier point at t = 0.5: (P0 + 3 P1 + 3 P2 + P3) / 8 with the handles a third of
    // the segment's length along the node directions.
    const float handle = item->lengths.data[0] / 3.0f;
    const vec3_t p0(0, 0, 0), p3(10, 0, 0);
    const vec3_t p1 = p0 + item->nodes.data[0]->direction * handle, p2 = p3 - d1 * handle;
    const vec3_t middle = (p0 + p1 * 3.0f + p2 * 3.0f + p3) * 0.125f;
    // The time for half the segment comes from the stored length, which refresh has measured and
    // which need not be the 10 between the nodes.
    const float step_s = 0.5f * item->lengths.data[0] / item->speed;
    item->step(step_s);
    EXPECT_NEAR(item->segment_position, 0.5f, 1e-5);
    EXPECT_TRUE(near(item->placement.position, middle, 1e-3f));
    // The second handle is p3 - d1 * handle, which lies at negative z because d1 points towards
    // +z. With a handle of 10 / 3 its z is about -2.36, and 3/8 of that gives about -0.88 at the
    // middle.
    EXPECT_LT(item->placement.position.z, -0.1f) << "the curve bends away from the chord";
    // The derivative there is 3/4 of this sum; normalizing drops the factor.
    const vec3_t tangent = normalized(p2 + p3 - p0 - p1);  // the Bezier tangent at t = 0.5
    EXPECT_TRUE(near(item->placement.rotation.get_cartes(), tangent, 1e-3f));
}

TEST_F(mover_item, nodes_lengths_and_directions_that_do_not_fit_never_read_past_the_path)
{
    // More lengths than segments: the mover uses the one segment its nodes give.
    mover_item_u* short_of_nodes = mover({{0, 0, 0}, {10, 0, 0}}, MOVER_CURVED, 5.0f, {10, 10, 10});
    EXPECT_EQ(short_of_nodes->get_path_segment_count(), 1u);
    // The path is curved, yet x grows evenly: on a straight segment the handles lie at 1/3 and 2/3
    // of it, which makes the cubic linear. The fourth step ends the single segment and goes back
    // to node 0.
    expect_path(short_of_nodes, {2.5, 5, 7.5, 0});
    short_of_nodes->refresh();
    short_of_nodes->draw_debug();
    EXPECT_EQ(lines().size(), 1u + MOVER_CURVE_LINES);

    // One node: it stands there; none: nothing happens.
    mover_item_u* lonely = mover({{3, 0, 3}}, MOVER_FOLLOW_DIR, 5.0f, {10});
    lonely->step(1.0);
    lonely->refresh();
    lonely->draw_debug();
    EXPECT_TRUE(near(lonely->placement.position, vec3_t(3, 0, 3)));
    mover_item_u* empty = mover({}, MOVER_CURVED, 5.0f, {10});
    empty->step(1.0);
    empty->refresh();
    empty->draw_debug();
    // lines() gives what was drawn since its last call, so this covers both the single node and
    // the empty path.
    EXPECT_TRUE(lines().empty());

    // A segment of length 0 is passed as if at its end; the node on it keeps its direction.
    mover_item_u* stalled = mover({{0, 0, 0}, {0, 0, 0}, {10, 0, 0}}, 0, 5.0f, {0, 10});
    stalled->nodes.data[0]->direction = vec3_t(0, 0, 1);
    stalled->step(0.5);
    EXPECT_EQ(stalled->get_path_segment(), 1u);
    EXPECT_TRUE(near(stalled->placement.position, vec3_t(0, 0, 0)));
    stalled->step(0.5);
    EXPECT_NEAR(stalled->placement.position.x, 2.5f, 1e-4);
    stalled->item_flags = MOVER_BOUNCE;
    // From x = 2.5, three steps reach the end at x = 10, four more come back to x = 0, and the
    // eighth crosses the empty segment to node 0, where the mover turns forwards again.
    for (int k = 0; k < 8; ++k) stalled->step(0.5);
    EXPECT_EQ(stalled->get_path_segment(), 0u);
    EXPECT_EQ(stalled->motion & MOVER_BACKWARDS, 0u) << "back over the empty segment to node 0";
    EXPECT_FALSE(std::isnan(stalled->segment_position));
    stalled->refresh();
    // Node 1 touches the empty segment and the real one. The empty one has no direction to add, so
    // the real one alone decides.
    EXPECT_TRUE(near(stalled->nodes.data[1]->direction, vec3_t(1, 0, 0)));
    EXPECT_TRUE(near(stalled->nodes.data[0]->direction, vec3_t(0, 0, 1))) << "node 0 lies on the empty segment only";

    // Segments that turn back cancel at the middle node: it keeps its direction.
    mover_item_u* folded = mover({{0, 0, 0}, {10, 0, 0}, {0, 0, 0}});
    // The directions (1, 0, 0) and (-1, 0, 0) add up to zero, which cannot be normalized. The
    // preset points along y, which no segment here does, so it can be found afterwards only if
    // refresh left it.
    folded->nodes.data[1]->direction = vec3_t(0, 1, 0);
    folded->refresh();
    EXPECT_TRUE(near(folded->nodes.data[1]->direction, vec3_t(0, 1, 0)));
    EXPECT_TRUE(near(folded->nodes.data[0]->direction, vec3_t(1, 0, 0)));
    EXPECT_TRUE(near(folded->nodes.data[2]->direction, vec3_t(-1, 0, 0)));
}

TEST_F(mover_item, editor_edits_append_and_remove_nodes_and_refresh_measures_the_segments)
{
    add_node(vec3_t(0, 0, 0));
    node_item_u* first = add_node(vec3_t(5, 1, 5));
    mover_item_u* item = add_point_item<mover_item_u>();
    EXPECT_EQ(item->item_flags, MOVER_DEFAULT_FLAGS);
    // With no second node given, the mover makes one itself, 10 further along x from the first,
    // and marks the first as its start.
    item->set_nodes(first, nullptr);
    ASSERT_EQ(item->get_node_count(), 2u);
    EXPECT_EQ(first->forward_edge.get(), item);
    EXPECT_TRUE(first->node_flags & NODE_FLAG_START);
    EXPECT_TRUE(near(item->get_node(1)->position, vec3_t(15, 1, 5)));
    EXPECT_EQ(item->get_node(1), node_at(2)) << "appended to the world's nodes";
    item->append_node();
    ASSERT_EQ(item->get_node_count(), 3u);
    EXPECT_TRUE(near(item->get_node(2)->position, vec3_t(25, 1, 5)));
    ASSERT_EQ(item->lengths.count, 2u);
    EXPECT_EQ(item->lengths.data[1], 10.0f);

    // Moving the last node bends the path, so the middle node's direction and the second length
    // both have to change at the refresh.
    item->get_node(2)->position = vec3_t(25, 1, 15);
    item->refresh();
    EXPECT_TRUE(near(item->get_node(1)->direction, normalized(vec3_t(1, 0, 0) + normalized(vec3_t(1, 0, 1)))));
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(item->lengths.data[i], edge_length_estimate(item, item->get_node(i), item->get_node(i + 1))) << i;
    // The nodes span x 5 to 25, y 1 and z 5 to 15, widened by 5 on each side. The last two axes
    // are (x + z) / 2, here 5 to 20, and (x - z) / 2, here 0 to 5, with the same margin.
    const float lo[5] = {0, -4, 0, 5 - 5, 0 - 5};
    const float hi[5] = {30, 6, 20, 20 + 5, 5 + 5};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_FLOAT_EQ(item->bounds.min[axis], lo[axis]);
        EXPECT_FLOAT_EQ(item->bounds.max[axis], hi[axis]);
    }

    // Puts the mover on the second segment, the one that goes with the last node. Left there, it
    // would index a node that is gone.
    item->motion = 1;
    item->remove_last_node();
    EXPECT_EQ(item->get_node_count(), 2u);
    EXPECT_EQ(item->lengths.count, 1u);
    EXPECT_EQ(world->nodes.count, 3u) << "the node left the world";
    EXPECT_EQ(item->get_path_segment(), 0u) << "the mover is back on a segment it has";
    item->remove_last_node();
    EXPECT_EQ(item->get_node_count(), 2u) << "two nodes stay";
    EXPECT_EQ(item->lengths.count, 1u);

    EXPECT_EQ(item->edit_properties(1), -1);
    EXPECT_EQ(item->edit_properties(0x101), -1);
    EXPECT_EQ(item->get_tree_index(), 1);
    EXPECT_STREQ(item->get_type_name(), "Mover");

    mover_item_u* copy = add_point_item<mover_item_u>();
    // The copy already holds a length of its own, which shows that copying adds to the list and
    // does not replace it: 7 stays at index 0 and the source's length follows at 1.
    copy->lengths.append(7);
    item->item_flags = MOVER_CURVED;
    item->lod_class = 2;
    copy->copy_properties(item);
    ASSERT_EQ(copy->lengths.count, 2u) << "the source's lengths are appended";
    EXPECT_EQ(copy->lengths.data[1], item->lengths.data[0]);
    EXPECT_EQ(copy->item_flags, MOVER_CURVED);
    EXPECT_EQ(copy->lod_class, 2u);
    // The nodes are not copied, so the count is 0 nodes less one; it must come out as 0 and not
    // wrap round. The step after it must then do nothing.
    EXPECT_EQ(copy->get_path_segment_count(), 0u) << "lengths without nodes give no segment";
    copy->step(1.0);
}

TEST_F(mover_item, editor_lines_draw_the_straight_or_the_curved_path)
{
    mover_item_u* item = mover({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    item->refresh();
    item->draw_debug();
    std::vector<drawn_line_t> drawn = lines();
    ASSERT_EQ(drawn.size(), 2u);
    for (const drawn_line_t& line : drawn) EXPECT_EQ(line.colour, 0xFFF7777Fu);
    EXPECT_TRUE(near(drawn[1].points[0], vec3_t(10, 0, 0)));
    EXPECT_TRUE(near(drawn[1].points[1], vec3_t(10, 0, 10)));

    item->item_flags = MOVER_CURVED;
    item->draw_debug();
    drawn = lines();
    ASSERT_EQ(drawn.size(), 2 * (1 + MOVER_CURVE_LINES));
    for (uint32_t segment = 0; segment < 2; ++segment) {
        SCOPED_TRACE(segment);
        // Each segment has a block of 1 + MOVER_CURVE_LINES lines: first the white line along the
        // direction of its start node, then the pieces of the curve. Index 0 is therefore the
        // direction line, and the pieces count from 1.
        const drawn_line_t* at = &drawn[segment * (1 + MOVER_CURVE_LINES)];
        const node_item_u* a = item->get_node(segment);
        EXPECT_EQ(at[0].colour, 0xFFFFFFFFu);
        EXPECT_TRUE(near(at[0].points[0], a->position));
        EXPECT_TRUE(near(at[0].points[1], a->position + a->direction * 3.0f));
        EXPECT_TRUE(near(at[1].points[0], a->position));
        for (unsigned k = 1; k <= MOVER_CURVE_LINES; ++k) {
            EXPECT_EQ(at[k].colour, 0xFFF7777Fu);
            // Each piece has to begin where the one before it ended. The first has the direction
            // line before it and is checked against the node above instead.
            if (k > 1) {
                EXPECT_TRUE(near(at[k].points[0], at[k - 1].points[1]));
            }
        }
        EXPECT_TRUE(near(at[MOVER_CURVE_LINES].points[1], item->get_node(segment + 1)->position, 1e-3f));
    }
}

}  // namespace
}  // namespace zelvo
