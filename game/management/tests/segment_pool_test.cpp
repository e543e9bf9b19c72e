// The segment pool: its reserved capacity, recycling of the least recently used record,
// the pass over the pool in the frame's visibility pass, the near view and the gathering
// for reflection maps, and the light refresh pass.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/world/segments/segment.h"
#include "world_map_fixture.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {
namespace {

// Exercises the world's pool of segments: how it grows and recycles records, and how the
// visibility pass, near view, gathering and light refresh walk it. The fixture pushes one view
// onto a reset view stack and clears the pool before the base world is torn down. Tests that need
// geometry create linked pairs of item and segment through pooled, then rebuild the item trees
// before running a pass. Results are read from the pool itself, from the events recorded for an
// item and from the log, where drawing an empty segment leaves a message with its item index.
class segment_pool : public world_map_test {
protected:
    void SetUp() override
    {
        world_map_test::SetUp();
        gfx_view_reset();
        viewport_t view;
        view.rect = rect_t{0.0f, 800.0f, 600.0f, 0.0f};
        view.fov = 90.0f;
        gfx_view_push(&view);
    }
    void TearDown() override
    {
        world->clear_segment_pool();
        gfx_view_reset();
        world_map_test::TearDown();
    }
    // A pooled segment of a new geometry item (a cube of half size 1 around centre).
    segment_t* pooled(const vec3_t& centre, uint32_t flags = 0)
    {
        // Item and segment point at each other, and both links are set here. The item is added
        // before the segment is requested, so it stays in the map even when the pool is full and
        // null is returned.
        map_test_item_u* item =
            add_box_item(ITEM_TYPE_ROAD, centre - vec3_t(1, 1, 1), centre + vec3_t(1, 1, 1));
        segment_t* segment = world->alloc_segment();
        if (!segment) return nullptr;
        segment->item.set(item);
        segment->centre = centre;
        segment->flags = flags;
        item->segment = segment;
        return segment;
    }
    // Compares addresses only and never reads through the pointer, so it can be asked about a
    // segment that a pass may have deleted.
    bool in_pool(const segment_t* segment) const
    {
        return std::find(world->segment_pool.data, world->segment_pool.data + world->segment_pool.count, segment) !=
               world->segment_pool.data + world->segment_pool.count;
    }
    // Whether the segment of the item at index was drawn (an empty segment says so).
    bool was_drawn(unsigned item_index) const
    {
        return log.contains("Empty segment ! (edge " + std::to_string(item_index) + ")");
    }
};

TEST_F(segment_pool, the_capacity_grows_by_c_to_2c_plus_2_until_the_request_fits)
{
    // From 0 the capacities run 2, 6, 14, 30, 62, 126, 254, 510, 1022, 2046, 4094. A request for
    // 512 passes 510 and so gets 1022. The cases share one world, and the drop from 4094 to 0
    // shows that a smaller request also shrinks the capacity.
    const struct {
        uint32_t requested, capacity;
    } cases[] = {{1022, 1022}, {512, 1022}, {4000, 4094}, {0, 0}, {1, 2}};
    for (const auto& c : cases) {
        world->reserve_segment_pool(c.requested);
        EXPECT_EQ(world->segment_pool_capacity, c.capacity) << c.requested;
    }
}

TEST_F(segment_pool, a_full_pool_recycles_its_least_recently_used_record_once_it_has_expired)
{
    world->reserve_segment_pool(1022);
    segment_t* first = nullptr;
    for (unsigned i = 0; i < 1022; ++i) {
        segment_t* segment = world->alloc_segment();
        ASSERT_NE(segment, nullptr) << i;
        // A built record counts as in use until it expires, so marking all of them leaves nothing
        // to recycle.
        segment->flags |= SEGMENT_BUILT;
        if (i == 0) first = segment;
    }
    ASSERT_EQ(segment_lru_tail(), first);
    log.clear();
    EXPECT_EQ(world->alloc_segment(), nullptr);
    EXPECT_TRUE(log.contains("Segment pool exhausted !"));
    EXPECT_EQ(world->segment_pool.count, 1022u);

    // Without the built flag the tail counts as expired. The next allocation deletes it and puts
    // the new record in the last slot, 1021, so the count stays at 1022.
    first->flags &= ~SEGMENT_BUILT;
    segment_t* fresh = world->alloc_segment();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(world->segment_pool.count, 1022u);
    EXPECT_FALSE(in_pool(first)) << "the expired record was deleted";
    EXPECT_EQ(world->segment_pool.data[1021], fresh);

    // This segment lives on the stack and was never pooled, so free_segment must leave both it and
    // the pool alone.
    segment_t stranger(false);
    world->free_segment(&stranger);
    EXPECT_EQ(world->segment_pool.count, 1022u);
    world->free_segment(fresh);
    EXPECT_EQ(world->segment_pool.count, 1021u);
    EXPECT_FALSE(in_pool(fresh));
}

TEST_F(segment_pool, the_pass_deletes_far_unbuilt_hidden_segments_and_hides_the_visible_ones_out_of_view)
{
    world->reserve_segment_pool(16);
    // The first two differ only in distance and bracket the deletion limit. The third is further
    // off but built, and the fourth is further still but starts visible, so this pass hides it
    // instead of deleting it.
    segment_t* near_enough = pooled({0, 0, -1999});
    segment_t* too_far = pooled({0, 0, -2001});
    segment_t* built_far = pooled({0, 0, 2500}, SEGMENT_BUILT);
    segment_t* behind = pooled({0, 0, 3000}, SEGMENT_VISIBLE);
    segment_t* in_view = pooled({0, 0, -30}, SEGMENT_VISIBLE);
    built_far->last_use = 0;
    clock_ms = 1.0;  // 1 ms: the built segment has not expired
    world->rebuild_item_trees();
    world->update();
    world->update_visibility();
    EXPECT_TRUE(in_pool(near_enough));
    EXPECT_FALSE(in_pool(too_far));
    EXPECT_TRUE(in_pool(built_far));
    EXPECT_TRUE(in_pool(behind));
    EXPECT_FALSE(behind->is_visible()) << "outside outer volume 0";
    EXPECT_TRUE(in_view->is_visible());
    EXPECT_TRUE(was_drawn(4));
    EXPECT_FALSE(was_drawn(3));
    ASSERT_EQ(world->segment_pool.count, 4u);
    // Slot 1 held too_far. Its removal moves the later records down by one without swapping the
    // last into the gap.
    EXPECT_EQ(world->segment_pool.data[1], built_far) << "the others keep their order";
}

TEST_F(segment_pool, the_near_view_and_the_gathering_reach_only_what_lies_within_their_radius)
{
    world->reserve_segment_pool(16);
    segment_t* near_segment = pooled({0, 0, -250});
    segment_t* far_segment = pooled({0, 0, -350});
    map_test_item_u* marker_in = add_box_item(ITEM_TYPE_SERVICES, {-1, -1, -251}, {1, 1, -249});
    map_test_item_u* marker_out = add_box_item(ITEM_TYPE_SERVICES, {-1, -1, -351}, {1, 1, -349});
    world->rebuild_item_trees();
    world->draw_near_view();
    EXPECT_EQ(events_of(near_segment->item.get()), std::vector<std::string>{"build"});
    EXPECT_TRUE(events_of(far_segment->item.get()).empty());
    EXPECT_EQ(events_of(marker_in), (std::vector<std::string>{"build", "extras"}));
    EXPECT_TRUE(events_of(marker_out).empty());
    EXPECT_TRUE(was_drawn(0)) << "forced, though hidden";
    EXPECT_FALSE(was_drawn(1));

    events.clear();
    array_dyn_t<kdop_item_u*> gathered;
    r_proto_t* extra = nullptr;
    // From z = -340 the far segment is 10 units away and the near one 90. The outer marker is just
    // as close as the far segment, yet only the segment's item is gathered.
    world->gather_segments_near({0, 0, -340}, nullptr, &extra, &gathered);
    EXPECT_EQ(events_of(far_segment->item.get()), std::vector<std::string>{"build"});
    EXPECT_TRUE(events_of(near_segment->item.get()).empty()) << "more than 80 units away";
    ASSERT_EQ(gathered.count, 1u);
    EXPECT_EQ(gathered.data[0], far_segment->item.get());
    EXPECT_EQ(extra, nullptr);
}

TEST_F(segment_pool, the_light_refresh_pass_spends_a_second_on_each_buildings_segment)
{
    // Other kinds take one frame each. In the first case the position stays at 2 for two frames
    // after the buildings segment at index 1, since 0.6 s is less than a second and 1.2 s is more.
    const struct {
        std::vector<uint32_t> kinds;
        std::vector<uint32_t> positions;  // after each 0.6 s frame; the pass ends at 0
    } cases[] = {
        {{SEGMENT_TERRAIN, SEGMENT_BUILDINGS, SEGMENT_TERRAIN, SEGMENT_BUILDINGS}, {0, 1, 2, 2, 3, 0}},
        {{SEGMENT_TERRAIN, SEGMENT_ROAD, SEGMENT_MODEL}, {0, 1, 2, 0}},
    };
    world->reserve_segment_pool(16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds.size());
        // The pool is reserved once, before the loop, so clearing has to keep the capacity for the
        // allocations that follow, whose results are used without a null check.
        world->clear_segment_pool();
        for (uint32_t kind : c.kinds) world->alloc_segment()->kind = kind;
        world->light_refresh_running = true;
        world->light_refresh_position = 0;
        for (size_t frame = 0; frame < c.positions.size(); ++frame) {
            world->step_light_refresh(0.6f);
            EXPECT_EQ(world->light_refresh_position, c.positions[frame]) << "frame " << frame;
            // Position 0 occurs both in the first frame and at the end, so only the running flag
            // tells them apart.
            EXPECT_EQ(world->light_refresh_running, frame + 1 < c.positions.size()) << "frame " << frame;
        }
    }
}

}  // namespace
}  // namespace zelvo
