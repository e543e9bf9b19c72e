/*
 * Drives the profiler through real scoped samples and then reads its nodes, chains and zones
 * directly. Exact checks are made on call counts, links and slots, while times are compared with
 * each other or with loose bounds, because measured durations vary. The profiler is shared module
 * state, so the fixture rebuilds it before each test and slot 0 is where each test starts
 * recording. Inner braces in the tests matter: a sample is recorded in full only when its scope
 * ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/os/os_time.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/timing/profiler.h"

using namespace zelvo;

namespace {

// One constant string per sample name: the profiler compares names by pointer.
const char name_a[] = "a";
const char name_b[] = "b";
const char name_c[] = "c";
const char name_work[] = "work";
// Zones are matched by pointer as well, so tests must pass these constants and not equal literals.
const char zone_physics[] = "physics";
const char zone_render[] = "render";

// Gives each test a fresh profiler: the library's start-up created one, and the test
// replaces it.
class profiler : public testing::Test {
protected:
    void SetUp() override
    {
        // This frees the old tree only while a single creation is in force, so a test that adds a
        // creation must also withdraw it.
        profiler_root_destroy();
        profiler_root_create();
        root = profiler_tree();
        ASSERT_NE(root, nullptr);
    }

    // Ends the current frame: a request, then the end of a top-level sample.
    static void end_frame()
    {
        profiler_advance_frame();
        // The tick's own end triggers the switch, so no other sample may be open when this is
        // called. It also leaves a name_c child under the root, which matters to tests that count
        // children.
        profiler_sample_t tick(name_c);
    }

    static const profiler_node_t* child(const profiler_node_t* node, const char* name)
    {
        for (const profiler_node_t* c = node->first_child; c; c = c->next_sibling)
            if (c->name == name) return c;
        return nullptr;
    }

    static unsigned child_count(const profiler_node_t* node)
    {
        unsigned count = 0;
        for (const profiler_node_t* c = node->first_child; c; c = c->next_sibling) ++count;
        return count;
    }

    profiler_node_t* root = nullptr;
};

void recurse(int levels)
{
    // Each level opens the same name inside itself, and the calls close from the innermost
    // outwards as the recursion returns.
    profiler_sample_t sample(name_a);
    if (levels > 1) recurse(levels - 1);
}

}  // namespace

TEST_F(profiler, starts_with_the_root_entered_and_the_default_zone)
{
    EXPECT_STREQ(root->name, "PROFILED_CODE");
    EXPECT_EQ(root->calls[0], 1u);
    // The root stays open between frame switches, so its depth is 1 whenever no switch is in
    // progress.
    EXPECT_EQ(root->depth, 1u);
    EXPECT_EQ(root->frame, 0u);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->first_child, nullptr);

    const profiler_zone_t* zones = profiler_zones();
    ASSERT_NE(zones, nullptr);
    EXPECT_STREQ(zones->name, "?");
    EXPECT_EQ(zones->next, nullptr);
    EXPECT_EQ(zones->first_chain, nullptr);
}

TEST_F(profiler, samples_nest_as_their_scopes)
{
    {
        profiler_sample_t a(name_a);
        { profiler_sample_t b(name_b); }
        { profiler_sample_t c(name_c); }
    }
    ASSERT_EQ(child_count(root), 1u);
    const profiler_node_t* a = child(root, name_a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent, root);
    ASSERT_EQ(child_count(a), 2u);
    EXPECT_EQ(a->first_child->name, name_c);  // new children go to the head
    const profiler_node_t* b = child(a, name_b);
    const profiler_node_t* c = child(a, name_c);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(a->depth, 0u);
    EXPECT_EQ(b->depth, 0u);

    // A parent's child time is exactly what its children's calls added.
    EXPECT_EQ(a->child_time[0], b->total_time[0] + c->total_time[0]);
    EXPECT_EQ(root->child_time[0], a->total_time[0]);
    EXPECT_GE(a->total_time[0], a->child_time[0]);
    // One call each for the root, a, b and c.
    EXPECT_EQ(root->tree_calls(0), 4u);
}

TEST_F(profiler, repeated_passes_accumulate_in_one_node)
{
    for (int i = 0; i < 3; ++i) {
        profiler_sample_t a(name_a);
        // Locals are destroyed in reverse order, so b closes before a, as the profiler requires.
        profiler_sample_t b(name_b);
    }
    ASSERT_EQ(child_count(root), 1u);
    const profiler_node_t* a = child(root, name_a);
    EXPECT_EQ(a->calls[0], 3u);
    EXPECT_EQ(child(a, name_b)->calls[0], 3u);
    EXPECT_EQ(a->child_time[0], child(a, name_b)->total_time[0]);
}

TEST_F(profiler, recursion_counts_calls_in_one_node_and_time_once)
{
    recurse(5);
    ASSERT_EQ(child_count(root), 1u);
    const profiler_node_t* a = child(root, name_a);
    EXPECT_EQ(a->calls[0], 5u);
    EXPECT_EQ(a->first_child, nullptr);
    EXPECT_EQ(a->depth, 0u);
    // The inner calls add no time to a as their own parent; otherwise its self time would shrink
    // with each level.
    EXPECT_EQ(a->child_time[0], 0u);
    EXPECT_EQ(root->child_time[0], a->total_time[0]);  // only the outermost call added time

    // Back at the root: the next sample is a sibling, not a child of a.
    { profiler_sample_t b(name_b); }
    EXPECT_EQ(child_count(root), 2u);
}

TEST_F(profiler, a_name_under_two_parents_forms_one_chain)
{
    {
        profiler_sample_t a(name_a, zone_physics);
        profiler_sample_t work(name_work, zone_physics);
    }
    {
        profiler_sample_t b(name_b, zone_physics);
        profiler_sample_t work(name_work, zone_physics);
        profiler_sample_t work_again(name_work, zone_physics);  // recursion: same node
    }
    const profiler_node_t* under_a = child(child(root, name_a), name_work);
    const profiler_node_t* under_b = child(child(root, name_b), name_work);
    ASSERT_NE(under_a, nullptr);
    ASSERT_NE(under_b, nullptr);
    EXPECT_NE(under_a, under_b);

    const profiler_zone_t* zones = profiler_zones();
    const profiler_zone_t* physics = zones->next;
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->name, zone_physics);
    EXPECT_EQ(physics->next, nullptr);

    // Chains of the zone: b, then work, then a (new chains go to the head).
    const profiler_node_t* chain = physics->first_chain;
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->name, name_b);
    const profiler_node_t* work_chain = chain->next_chain;
    ASSERT_NE(work_chain, nullptr);
    EXPECT_EQ(work_chain, under_a);  // the chain's first node stays first
    EXPECT_EQ(work_chain->next_in_chain, under_b);
    EXPECT_EQ(work_chain->next_chain->name, name_a);
    EXPECT_EQ(work_chain->next_chain->next_chain, nullptr);

    // One call under a and two under b, the second being the recursive one.
    EXPECT_EQ(work_chain->chain_calls(0), 3u);
    EXPECT_EQ(work_chain->chain_total_time(0), under_a->total_time[0] + under_b->total_time[0]);
    // The chains add up to 1 for b, 3 for work and 1 for a.
    EXPECT_EQ(physics->subtree_calls(0), 5u);
}

TEST_F(profiler, zones_are_found_by_name_pointer)
{
    { profiler_sample_t a(name_a, zone_physics); }
    { profiler_sample_t b(name_b, zone_render); }
    { profiler_sample_t c(name_c); }
    const profiler_zone_t* zones = profiler_zones();
    // New zones are linked right after the default zone.
    ASSERT_NE(zones->next, nullptr);
    EXPECT_EQ(zones->next->name, zone_render);
    ASSERT_NE(zones->next->next, nullptr);
    EXPECT_EQ(zones->next->next->name, zone_physics);
    EXPECT_EQ(zones->next->next->next, nullptr);
    EXPECT_EQ(zones->first_chain->name, name_c);
    // The root is not linked into any zone, so its own call is missing here and only c is counted.
    EXPECT_EQ(zones->subtree_calls(0), 1u);
}

TEST_F(profiler, self_times_subtract_the_children)
{
    {
        profiler_sample_t a(name_a, zone_physics);
        // The sample is the whole loop body, so it opens and closes on each pass and gives two
        // separate calls, not recursion.
        for (int i = 0; i < 2; ++i) profiler_sample_t b(name_b, zone_render);
    }
    const profiler_node_t* a = child(root, name_a);
    const profiler_node_t* b = child(a, name_b);
    // The chain of a holds one node, so its chain self time equals that node's own self time.
    EXPECT_EQ(a->chain_self_time(0), a->total_time[0] - b->total_time[0]);
    EXPECT_EQ(b->chain_self_time(0), b->total_time[0]);
    const profiler_zone_t* render = profiler_zones()->next;
    ASSERT_EQ(render->name, zone_render);
    EXPECT_EQ(render->self_time(0), b->total_time[0]);
    EXPECT_EQ(render->subtree_calls(0), 2u);
}

TEST_F(profiler, a_self_time_never_wraps_below_zero)
{
    { profiler_sample_t a(name_a, zone_physics); }
    profiler_node_t* a = root->first_child;
    ASSERT_NE(a, nullptr);
    // The times are set by hand because a real run cannot be made to produce this case on demand.
    // An unsigned 100 - 250 would wrap to a huge value.
    a->total_time[0] = 100;
    a->child_time[0] = 250;  // children recorded longer than the node, as in a frame cut short
    EXPECT_EQ(a->self_time(0), 0u);
    EXPECT_EQ(a->chain_self_time(0), 0u);
    EXPECT_EQ(profiler_zones()->next->self_time(0), 0u);
    a->child_time[0] = 40;
    // Index 64 falls on slot 0, which now holds 100 - 40 = 60.
    EXPECT_EQ(a->self_time(PROFILER_FRAMES), 60u) << "frame indices are taken modulo the ring";
}

TEST_F(profiler, advance_takes_effect_when_a_top_level_sample_ends)
{
    {
        profiler_sample_t a(name_a);
        // The request stays pending while a is open; b's end returns to a and not to the root, so
        // it cannot trigger the switch.
        profiler_advance_frame();
        { profiler_sample_t b(name_b); }
        EXPECT_EQ(root->frame, 0u);  // b ended inside a: still frame 0
    }
    EXPECT_EQ(root->frame, 1u);
    // The switch enters the root again in the new slot, which counts as one call there.
    EXPECT_EQ(root->calls[1], 1u);
    EXPECT_EQ(root->depth, 1u);
    EXPECT_EQ(root->calls[0], 1u);  // frame 0 keeps what it recorded
    EXPECT_GE(root->total_time[0], root->child_time[0]);

    const profiler_node_t* a = child(root, name_a);
    EXPECT_EQ(a->calls[0], 1u);
    // The call of a was closed before the switch, so it belongs wholly to slot 0, and slot 1
    // starts empty.
    EXPECT_EQ(a->calls[1], 0u);
    { profiler_sample_t again(name_a); }
    EXPECT_EQ(a->calls[1], 1u);
    EXPECT_EQ(a->frame, 1u);

    // Without a request nothing switches.
    { profiler_sample_t again(name_a); }
    // The earlier switch used up the request, so a further top-level sample stays in slot 1.
    EXPECT_EQ(root->frame, 1u);
}

TEST_F(profiler, the_ring_reuses_slots_after_64_frames)
{
    { profiler_sample_t a(name_a); }
    const profiler_node_t* a = child(root, name_a);
    ASSERT_EQ(a->calls[0], 1u);
    // Sixty-three switches move from slot 0 to slot 63 and use each slot once, so the first
    // frame's data is still there.
    for (unsigned f = 1; f < PROFILER_FRAMES; ++f) end_frame();
    EXPECT_EQ(root->frame, PROFILER_FRAMES - 1);
    EXPECT_EQ(a->calls[0], 1u);
    // The 64th switch wraps to slot 0 and clears it, then counts the root's new entry.
    end_frame();
    EXPECT_EQ(root->frame, 0u);
    EXPECT_EQ(a->calls[0], 0u);  // the reused slot was cleared
    EXPECT_EQ(root->calls[0], 1u);
    // Frame indices of the queries are taken modulo the ring.
    EXPECT_EQ(root->tree_calls(PROFILER_FRAMES + 5), root->tree_calls(5));
}

TEST_F(profiler, pause_keeps_recording_into_one_slot)
{
    // Two switches put the recording in slot 2, which leaves slot 1 as the earlier frame that a
    // pause must not touch.
    end_frame();
    end_frame();
    { profiler_sample_t a(name_a); }
    const profiler_node_t* a = child(root, name_a);
    const unsigned earlier_calls = a->calls[1];

    // The reference stays bound to the profiler's own position, so the later checks see its
    // current value without another call.
    const profiler_frame_iterator_t& position = profiler_pause();
    EXPECT_EQ(position.position, 2u);
    EXPECT_EQ(position.shown, 2u);
    for (int i = 0; i < 5; ++i) {
        end_frame();
        { profiler_sample_t again(name_a); }
        EXPECT_EQ(root->frame, 2u);
        // Each end_frame clears slot 2 and the sample after it adds one call, so five rounds still
        // leave a count of 1.
        EXPECT_EQ(a->calls[2], 1u);  // cleared and refilled, never summed
        EXPECT_EQ(position.position, 2u);
    }
    EXPECT_EQ(a->calls[1], earlier_calls);
    EXPECT_EQ(a->calls[3], 0u);

    profiler_unpause();
    // Unpausing alone moves nothing; this switch is what takes the recording from slot 2 to slot
    // 3.
    end_frame();
    EXPECT_EQ(root->frame, 3u);
    EXPECT_EQ(position.position, 3u);
}

TEST_F(profiler, elapsed_time_counts_from_the_frame_start)
{
    const uint64_t spin_start = os_time_us();
    // A busy wait of 20 ms. The lower bound below is 15 ms because the wait and the profiler read
    // different clocks, which need not agree exactly.
    while (os_time_us() - spin_start < 20000) {
    }
    const uint64_t before_switch = profiler_elapsed_time();
    EXPECT_GE(before_switch, 15000u);
    end_frame();
    // The switch restarted the count, so the new frame's elapsed time is far below the 20 ms spent
    // before it.
    EXPECT_LT(profiler_elapsed_time(), before_switch);
    // The root's total of a frame is the frame's length.
    EXPECT_GE(root->total_time[0], before_switch);
}

TEST_F(profiler, creations_nest_so_a_repeated_start_up_keeps_the_tree)
{
    { profiler_sample_t a(name_a); }
    // A repeated start-up creates its profiler before taking down the previous one.
    profiler_root_create();
    // The count goes from 1 to 2 and back to 1, so nothing is freed and the root keeps its
    // address.
    profiler_root_destroy();
    ASSERT_EQ(profiler_tree(), root);
    EXPECT_NE(child(root, name_a), nullptr);
}

TEST_F(profiler, without_a_profiler_samples_record_nothing)
{
    profiler_root_destroy();
    EXPECT_EQ(profiler_tree(), nullptr);
    EXPECT_EQ(profiler_zones(), nullptr);
    EXPECT_EQ(profiler_elapsed_time(), 0u);
    {
        profiler_sample_t a(name_a);
        // A request without a profiler just sets the flag, and the next creation clears it, so the
        // new profiler does not start with a switch pending.
        profiler_advance_frame();
    }
    profiler_root_destroy();  // one too many changes nothing
    profiler_root_create();
    ASSERT_NE(profiler_tree(), nullptr);
    // The rebuilt tree is empty: the sample taken in between left nothing behind.
    EXPECT_EQ(profiler_tree()->first_child, nullptr);
}

TEST_F(profiler, sample_open_across_a_rebuild_is_ignored)
{
    // Declared outside the inner scope, so that it is still there when the sample's destructor
    // reports the error.
    capture_log_t log;
    {
        // After the rebuild this sample still holds the address of a freed node, so its end may
        // compare that address but must not read through it.
        profiler_sample_t a(name_a);
        profiler_root_destroy();
        profiler_root_create();
    }
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);  // ended out of order
    // The refused end must not close the new root, whose one open call is still counted.
    EXPECT_EQ(profiler_tree()->depth, 1u);
}

TEST_F(profiler, null_name_records_nothing)
{
    { profiler_sample_t nameless(nullptr); }
    EXPECT_EQ(root->first_child, nullptr);
}
