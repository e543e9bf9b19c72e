/*
 * Feeds small item sets to the tree builder and checks the block it returns: shape, node order,
 * exact size and hulls. A build goes in order through set_params, the items from add_boxes and
 * then build, which calls back for splits, leaf sizes and leaves. Ranges are split and sized
 * first; leaf writers then fill the block, and the result is walked from offset 0. A build uses up
 * the items but keeps the parameters, so a builder can be fed and run again. Callbacks reach a
 * test's own records through the user pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/engine_api.h"
#include "game/render/kdop/kdop_tree_builder.h"
#include "kdop_test_support.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

struct box_t {
    vec3_t lo, hi;
};

// A leaf of the item ids whose planes are the union of the items' boxes.
kdop_t* emit_box_leaf(const kdop_build_node_t* node, void*, kdop_tree_builder_t* builder)
{
    // The builder grants one node for each call of the leaf writer. The extends below rely on that
    // node starting as an empty hull.
    kdop_t* leaf = builder->take_leaf_node();
    if (!leaf) return nullptr;
    // The count is stored in 16 bits, so the cast relies on the builder having split any range
    // above 65535 items.
    kdop_set_leaf_count(leaf, static_cast<uint16_t>(node->count));
    uint32_t* ids = kdop_leaf_ids(leaf);
    // The iteration covers just the range that becomes this leaf, so it yields node->count ids,
    // the number the leaf's id area was sized for.
    for (const kdop_item_t* item = builder->first_item(); item; item = builder->next_item(item)) {
        kdop_t box;
        box.set_box(item->min, item->max);
        leaf->extend(box);
        *ids++ = item->id;
    }
    return leaf;
}

void add_boxes(kdop_tree_builder_t& builder, const std::vector<box_t>& boxes)
{
    uint32_t id = 0;
    for (const box_t& b : boxes) {
        kdop_item_t* item = builder.add_item();
        // ASSERT_NE can only be used in a function returning void, so this helper fills the
        // builder and answers nothing.
        ASSERT_NE(item, nullptr);
        item->id = id++;
        item->min = b.lo;
        item->max = b.hi;
        // Splits are decided on the centres, extents and hulls on min and max, so an item needs
        // all three filled in.
        for (unsigned i = 0; i < 3; ++i) item->centre[i] = (b.lo[i] + b.hi[i]) * 0.5f;
    }
}

box_t unit_box_at(float x, float y, float z)
{
    // Sides of 1 keep a range's extent above a minimum of 0 even when the centres coincide, so
    // such items still split.
    return {{x - 0.5f, y - 0.5f, z - 0.5f}, {x + 0.5f, y + 0.5f, z + 0.5f}};
}

box_t point_at(float x, float y, float z)
{
    // A point has no extent at all, so points at one place stay within even a minimum of 0.
    return {{x, y, z}, {x, y, z}};
}

// A built tree whose block goes back to the host's heap with it.
struct built_t {
    kdop_t* root = nullptr;
    size_t size = 0;
    // unique_ptr skips the deleter for null, so a failed build needs no special case. The free
    // function comes from the table bound in the fixture's SetUp, so this type belongs in tests
    // that use the fixture.
    std::unique_ptr<void, void (*)(void*)> block{nullptr, [](void* b) { engine_api_table.mem_sys_free(b); }};
};

built_t build(kdop_tree_builder_t& builder)
{
    built_t built;
    void* block = nullptr;
    built.root = builder.build(&built.size, &block);
    // Ownership passes here whether or not the build succeeded. root points into the same block
    // and is invalid once the block is freed.
    built.block.reset(block);
    return built;
}

class kdop_tree_builder : public kdop_world {};

// A split that records what the centroid split chose for the whole range.
struct split_record_t {
    int axis = -1;
    float value = 0;
    unsigned calls = 0;
    bool counts_match = true;  // the items offered are the range's
    int state = 0;
};

bool recording_split(float* value, int* axis, unsigned count, const vec3_t& lo, const vec3_t& hi, void* user,
                     kdop_tree_builder_t* builder)
{
    split_record_t& record = *static_cast<split_record_t*>(user);
    unsigned offered = 0;
    for (const kdop_item_t* item = builder->first_item(); item; item = builder->next_item(item)) ++offered;
    if (offered != count) record.counts_match = false;
    // The real split has to run before the recording, as it writes the axis and the value.
    const bool is_split = kdop_centroid_split(value, axis, count, lo, hi, user, builder);
    // The first call covers the whole range and later ones its parts, so only the first may fill
    // the record.
    if (record.calls++ == 0) {
        record.axis = *axis;
        record.value = *value;
        record.state = builder->get_state();
    }
    return is_split;
}

TEST_F(kdop_tree_builder, item_sets_become_trees_of_the_expected_shape)
{
    std::vector<box_t> eight_around_one;
    for (int i = 0; i < 8; ++i) eight_around_one.push_back(unit_box_at(1, 2, 3));
    std::vector<box_t> small_in_a_cube;
    for (int i = 0; i < 8; ++i) {
        // Eight boxes of side 0.5 climb the diagonal x = z from 0 to 4, so the whole range
        // measures 4 by 0.5 by 4.
        const float t = float(i) * 0.5f;
        small_in_a_cube.push_back({{t, 0, t}, {t + 0.5f, 0.5f, t + 0.5f}});
    }
    std::vector<box_t> row;
    for (int i = 0; i < 5; ++i) row.push_back(unit_box_at(float(i) * 10, 0, 0));
    const std::vector<box_t> three_points = {point_at(1, 1, 1), point_at(1, 1, 1), point_at(1, 1, 1)};

    struct tree_case_t {
        const char* name;
        const std::vector<box_t>* boxes;
        float min_extent;
        uint16_t leaf_limit;
        const char* shape;
        unsigned depth;
    };
    // The row's centres 0 to 40 have the mean 20, and the item on the mean joins the first half:
    // {0, 10, 20} and {30, 40}. The mean 10 then parts {0, 10} from {20}, which gives [[[1 1] 1]
    // [1 1]]. For the small boxes an extent of 4 is within a minimum of 4 but exceeds 3.5; the
    // halves then measure 2 and become leaves.
    const tree_case_t cases[] = {
        {"eight at one centre, limit 1: halves by count", &eight_around_one, 0, 1, "[[[1 1] [1 1]] [[1 1] [1 1]]]", 3},
        {"eight at one centre, limit 4", &eight_around_one, 0, 4, "[4 4]", 1},
        {"small boxes within the minimum extent", &small_in_a_cube, 4, 1, "8", 0},
        {"the same beyond a smaller one", &small_in_a_cube, 3.5f, 1, "[4 4]", 1},
        {"a row split at its mean", &row, 0, 1, "[[[1 1] 1] [1 1]]", 3},
        {"leaf limit 0 counts as 1", &row, 0, 0, "[[[1 1] 1] [1 1]]", 3},
        {"negative minimum extent counts as 0", &three_points, -1, 1, "3", 0},
    };
    for (const tree_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        kdop_tree_builder_t builder(512, 128);
        builder.set_params(nullptr, c.min_extent, c.leaf_limit, emit_box_leaf, nullptr, nullptr);
        add_boxes(builder, *c.boxes);
        built_t built = build(builder);
        ASSERT_NE(built.root, nullptr);
        EXPECT_EQ(static_cast<void*>(built.root), built.block.get()) << "the root is the block's first node";
        const tree_walk_t walk = walk_tree(built.block.get());
        EXPECT_EQ(walk.shape, c.shape);
        EXPECT_EQ(walk.depth, c.depth);
        EXPECT_EQ(walk.node_bytes, built.size) << "the block is exactly the nodes";
        EXPECT_TRUE(walk.is_union);
        EXPECT_TRUE(walk.is_second_next);
        // The expected hull is gathered box by box, since one box around everything is looser on
        // the diagonals: for the small boxes (x - z) / 2 stays within 0.25 of 0, whereas their
        // common box reaches 2.
        kdop_t all;
        for (const box_t& b : *c.boxes) {
            kdop_t box;
            box.set_box(b.lo, b.hi);
            all.extend(box);
        }
        EXPECT_EQ(planes_of(*built.root), planes_of(all));
    }
}

TEST_F(kdop_tree_builder, the_centroid_split_takes_the_mean_on_the_axis_of_largest_variance)
{
    struct split_case_t {
        const char* name;
        std::vector<vec3_t> centres;
        int axis;
        float value;
    };
    // Ties go to the later axis: equal spread on x and y gives y, and a tie with z gives z. The
    // value is the mean centre on the chosen axis, such as (0 + 6) / 2 = 3 where y is largest.
    const split_case_t cases[] = {
        {"x = y > z: y", {{0, 0, 0}, {2, 2, 0}}, 1, 1},
        {"all equal: z", {{0, 0, 0}, {2, 2, 2}}, 2, 1},
        {"x largest", {{0, 0, 0}, {4, 2, 1}, {2, 1, 0}}, 0, 2},
        {"y largest", {{0, 0, 0}, {1, 6, 1}}, 1, 3},
        {"z largest", {{0, 0, 0}, {1, 1, 8}}, 2, 4},
        {"x = z > y: z", {{0, 0, 0}, {2, 1, 2}}, 2, 1},
        {"all centres alike: z", {{3, 3, 3}, {3, 3, 3}}, 2, 3},
    };
    for (const split_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<box_t> boxes;
        for (const vec3_t& p : c.centres) boxes.push_back(unit_box_at(p.x, p.y, p.z));
        split_record_t record;
        kdop_tree_builder_t builder(512, 128);
        // A leaf limit of 1 and a minimum extent of 0 make sure that two or three unit boxes reach
        // the split at all.
        builder.set_params(&record, 0, 1, emit_box_leaf, nullptr, recording_split);
        add_boxes(builder, boxes);
        built_t built = build(builder);
        ASSERT_NE(built.root, nullptr);
        EXPECT_EQ(record.axis, c.axis);
        EXPECT_EQ(record.value, c.value);
        EXPECT_TRUE(record.counts_match);
        EXPECT_EQ(record.state, kdop_tree_builder_t::STATE_SPLITTING);
    }
}

TEST_F(kdop_tree_builder, the_second_child_follows_its_parent_and_child_a_holds_the_first_half)
{
    kdop_tree_builder_t builder(0, 0);
    builder.set_params(nullptr, 0, 1, emit_box_leaf, nullptr, nullptr);
    // Item 0 lies above the mean on x, item 1 below it: the partition moves item 1 first.
    add_boxes(builder, {unit_box_at(10, 0, 0), unit_box_at(0, 0, 0)});
    built_t built = build(builder);
    ASSERT_NE(built.root, nullptr);
    // The root takes 48 bytes and a one-item leaf 56, so child_b lies at 48, child_a at 104, and
    // the block ends at 160.
    EXPECT_EQ(built.root->child_b, 48u);
    EXPECT_EQ(built.root->child_a, 48u + kdop_leaf_size(1));
    const kdop_t* a = kdop_node_at(built.block.get(), built.root->child_a);
    const kdop_t* b = kdop_node_at(built.block.get(), built.root->child_b);
    EXPECT_EQ(kdop_leaf_ids(a)[0], 1u);
    EXPECT_EQ(kdop_leaf_ids(b)[0], 0u);
    EXPECT_EQ(built.size, 48u + 2 * kdop_leaf_size(1));
}

TEST_F(kdop_tree_builder, no_items_build_no_tree)
{
    kdop_tree_builder_t builder(512, 128);
    builder.set_params(nullptr, 0, 1, emit_box_leaf, nullptr, nullptr);
    // Both outputs start with other values, so the checks below show that build itself clears
    // them.
    size_t size = 99;
    void* block = &size;
    EXPECT_EQ(builder.build(&size, &block), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(builder.get_state(), kdop_tree_builder_t::STATE_IDLE);
}

bool refusing_split(float*, int*, unsigned, const vec3_t&, const vec3_t&, void*, kdop_tree_builder_t*)
{
    // The axis and the value stay unwritten; the answer false alone carries the decision.
    return false;
}

size_t padded_leaf_size(const kdop_build_node_t* node, void*)
{
    // For one item this asks for 56 + 6 = 62 bytes. The builder rounds that up to 64, which keeps
    // the next node aligned for its floats, and padded_leaf_bytes states the rounded size.
    return kdop_leaf_size(node->count) + 6;
}

size_t padded_leaf_bytes(unsigned count)
{
    return kdop_leaf_size(count) + 8;
}

TEST_F(kdop_tree_builder, callbacks_of_the_callers_own_decide_leaves_and_sizes)
{
    std::vector<box_t> row;
    for (int i = 0; i < 4; ++i) row.push_back(unit_box_at(float(i) * 10, 0, 0));
    {
        SCOPED_TRACE("a split answering false keeps the range a leaf");
        kdop_tree_builder_t builder(512, 128);
        builder.set_params(nullptr, 0, 1, emit_box_leaf, nullptr, refusing_split);
        add_boxes(builder, row);
        built_t built = build(builder);
        ASSERT_NE(built.root, nullptr);
        EXPECT_EQ(walk_tree(built.block.get()).shape, "4");
    }
    {
        SCOPED_TRACE("leaf sizes from the callback, each rounded up to 4 bytes");
        kdop_tree_builder_t builder(512, 128);
        builder.set_params(nullptr, 0, 1, emit_box_leaf, padded_leaf_size, nullptr);
        add_boxes(builder, row);
        built_t built = build(builder);
        ASSERT_NE(built.root, nullptr);
        const tree_walk_t walk = walk_tree(built.block.get(), padded_leaf_bytes);
        EXPECT_EQ(walk.shape, "[[1 1] [1 1]]");
        // Three inner nodes of 48 bytes and four leaves of 64 come to 400.
        EXPECT_EQ(built.size, 3 * 48 + 4 * padded_leaf_bytes(1));
        EXPECT_EQ(walk.node_bytes, built.size);
        EXPECT_TRUE(walk.is_second_next) << "each leaf's padding follows it";
    }
}

// Writes the first leaf and answers it for every later one.
kdop_t* emit_shared_leaf(const kdop_build_node_t* node, void* user, kdop_tree_builder_t* builder)
{
    // This refers to the test's own pointer, which must start null: the first call stores its node
    // there, and later calls answer it without taking memory of their own.
    kdop_t*& shared = *static_cast<kdop_t**>(user);
    if (!shared) shared = emit_box_leaf(node, user, builder);
    return shared;
}

TEST_F(kdop_tree_builder, a_leaf_writer_may_answer_another_node_of_the_block)
{
    kdop_t* shared = nullptr;
    kdop_tree_builder_t builder(512, 128);
    builder.set_params(&shared, 0, 1, emit_shared_leaf, nullptr, nullptr);
    add_boxes(builder, {unit_box_at(0, 0, 0), unit_box_at(10, 0, 0)});
    built_t built = build(builder);
    ASSERT_NE(built.root, nullptr);
    EXPECT_EQ(built.root->child_a, built.root->child_b);
    EXPECT_EQ(kdop_node_at(built.block.get(), built.root->child_b), shared);
    EXPECT_EQ(built.size, 48u + 2 * kdop_leaf_size(1)) << "the block was sized for both leaves";
}

kdop_t outside_node;

kdop_t* emit_outside(const kdop_build_node_t*, void*, kdop_tree_builder_t*) { return &outside_node; }
kdop_t* emit_nothing(const kdop_build_node_t*, void*, kdop_tree_builder_t*) { return nullptr; }
kdop_t* emit_block_start(const kdop_build_node_t*, void*, kdop_tree_builder_t* builder)
{
    return static_cast<kdop_t*>(builder->get_block());
}
kdop_t* emit_past_the_end(const kdop_build_node_t*, void*, kdop_tree_builder_t* builder)
{
    // A start 44 bytes before the end lies inside the block, but a 48-byte node there runs 4 bytes
    // over. A check of the start address alone would let it through.
    return reinterpret_cast<kdop_t*>(static_cast<char*>(builder->get_block()) + builder->get_block_size() - 44);
}
kdop_t* emit_twice(const kdop_build_node_t*, void*, kdop_tree_builder_t* builder)
{
    // The first node is taken and dropped; the second request gets null, which the builder reports
    // as no leaf written.
    builder->take_leaf_node();
    return builder->take_leaf_node();
}

TEST_F(kdop_tree_builder, a_leaf_outside_the_block_fails_the_build_and_frees_it)
{
    const struct {
        const char* name;
        kdop_leaf_emit_fn emit;
        const char* message;
    } cases[] = {
        {"a node elsewhere", emit_outside, "outside the hull tree's block"},
        {"no node", emit_nothing, "wrote no leaf"},
        {"the root's place, which names no child", emit_block_start, "outside the hull tree's block"},
        {"a node running past the block's end", emit_past_the_end, "outside the hull tree's block"},
        {"the leaf's memory taken twice", emit_twice, "wrote no leaf"},
        {"no leaf writer", nullptr, "without a leaf writer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kdop_tree_builder_t builder(512, 128);
        builder.set_params(nullptr, 0, 1, c.emit, nullptr, nullptr);
        // Two items make the root an inner node. With one item the leaf would be the root itself,
        // and the block's start would be its proper place.
        add_boxes(builder, {unit_box_at(0, 0, 0), unit_box_at(10, 0, 0)});
        capture_log_t log;
        size_t size = 1;
        void* block = &size;
        EXPECT_EQ(builder.build(&size, &block), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(block, nullptr);
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR));
        // A failed build resets the builder just as a finished one does. The freeing of the block
        // is checked by the fixture's TearDown, as the caller gets no pointer to it.
        EXPECT_EQ(builder.get_state(), kdop_tree_builder_t::STATE_IDLE);
        EXPECT_EQ(builder.get_item_count(), 0u);
    }
}

TEST_F(kdop_tree_builder, a_block_copied_elsewhere_walks_alike)
{
    std::vector<box_t> grid;
    for (int i = 0; i < 20; ++i) grid.push_back(unit_box_at(float(i % 5) * 3, 0, float(i / 5) * 7));
    kdop_tree_builder_t builder(512, 128);
    builder.set_params(nullptr, 0, 2, emit_box_leaf, nullptr, nullptr);
    add_boxes(builder, grid);
    built_t built = build(builder);
    ASSERT_NE(built.root, nullptr);
    // Four-byte elements give the copy the alignment the nodes need, and adding 3 rounds the size
    // up to whole elements.
    std::vector<uint32_t> copy((built.size + 3) / 4);
    std::memcpy(copy.data(), built.block.get(), built.size);
    const tree_walk_t here = walk_tree(built.block.get());
    // The original is freed before the second walk, so the copy has to stand on its offsets alone.
    // built.root must not be used from here on.
    built.block.reset();
    const tree_walk_t there = walk_tree(copy.data());
    EXPECT_EQ(there.shape, here.shape);
    EXPECT_EQ(there.ids, here.ids);
    EXPECT_EQ(there.ids.size(), 20u);
    EXPECT_TRUE(there.is_union);
}

struct state_record_t {
    std::vector<int> emit_states;
};

kdop_t* emit_recording_state(const kdop_build_node_t* node, void* user, kdop_tree_builder_t* builder)
{
    static_cast<state_record_t*>(user)->emit_states.push_back(builder->get_state());
    return emit_box_leaf(node, user, builder);
}

TEST_F(kdop_tree_builder, one_builder_builds_twice_and_is_idle_with_empty_lists_after_each)
{
    kdop_tree_builder_t builder(4, 2);
    EXPECT_EQ(builder.get_state(), kdop_tree_builder_t::STATE_IDLE);
    state_record_t record;
    builder.set_params(&record, 0, 1, emit_recording_state, nullptr, nullptr);
    EXPECT_EQ(builder.get_state(), kdop_tree_builder_t::STATE_PARAMS);

    add_boxes(builder, {unit_box_at(0, 0, 0), unit_box_at(5, 0, 0), unit_box_at(9, 0, 0)});
    built_t first = build(builder);
    ASSERT_NE(first.root, nullptr);
    EXPECT_EQ(builder.get_state(), kdop_tree_builder_t::STATE_IDLE);
    EXPECT_EQ(builder.get_item_count(), 0u);
    EXPECT_EQ(builder.get_build_node_count(), 0u);
    // There is one entry for each of the three leaves, all written in the same state. The second
    // build appends to this vector too, so the check has to come before it.
    EXPECT_EQ(record.emit_states, (std::vector<int>{4, 4, 4}));

    // set_params is not called again: the second build runs with the parameters of the first.
    add_boxes(builder, {unit_box_at(0, 0, 0), unit_box_at(0, 8, 0)});
    built_t second = build(builder);
    ASSERT_NE(second.root, nullptr);
    EXPECT_EQ(walk_tree(second.block.get()).shape, "[1 1]");
    // The first tree lives on in its own block after the second build. Its centres 0, 5 and 9 have
    // a mean of about 4.67, which parts 0 from 5 and 9.
    EXPECT_EQ(walk_tree(first.block.get()).shape, "[1 [1 1]]");
    EXPECT_EQ(builder.get_item_count(), 0u);
}

TEST_F(kdop_tree_builder, no_leaf_holds_more_items_than_its_16_bit_count)
{
    std::vector<box_t> cluster;
    for (int i = 0; i < 70000; ++i) {
        // All boxes fit in a cube of side 1, within the minimum extent of 4, so extent alone would
        // make one leaf. 70000 items exceed 65535 and force a split; the halves of 35000 fit and
        // stay leaves.
        const float t = float(i % 100) * 0.01f;
        cluster.push_back({{t, t, t}, {t + 0.01f, t + 0.01f, t + 0.01f}});
    }
    kdop_tree_builder_t builder(512, 128);
    builder.set_params(nullptr, 4, 4, emit_box_leaf, nullptr, nullptr);
    add_boxes(builder, cluster);
    built_t built = build(builder);
    ASSERT_NE(built.root, nullptr);
    const tree_walk_t walk = walk_tree(built.block.get());
    EXPECT_EQ(walk.shape, "[35000 35000]");
    EXPECT_EQ(walk.ids.size(), 70000u);
}

TEST_F(kdop_tree_builder, a_split_refusing_a_range_too_large_for_one_leaf_splits_it_by_count)
{
    std::vector<box_t> row;
    for (int i = 0; i < 70000; ++i) row.push_back(unit_box_at(float(i), 0, 0));
    kdop_tree_builder_t builder(512, 128);
    // The refusal is overruled for 70000 items and then accepted for each half of 35000, although
    // the leaf limit is 1.
    builder.set_params(nullptr, 0, 1, emit_box_leaf, nullptr, refusing_split);
    add_boxes(builder, row);
    built_t built = build(builder);
    ASSERT_NE(built.root, nullptr);
    EXPECT_EQ(walk_tree(built.block.get()).shape, "[35000 35000]");
}

}  // namespace
}  // namespace zelvo
