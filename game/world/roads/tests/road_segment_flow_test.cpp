// The road's segment with the controller's pool: building, showing and hiding, giving back,
// releasing, refreshing, and the roadside generated with each surface build.
#include <vector>

#include "game/render/kdop/kdop_tree.h"
#include "game/world/network/node_item.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/roadside_ground.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/tests/road_segment_world.h"

namespace zelvo {
namespace {

// Tolerance for the bounds; the positions and lengths measured along a road use the wider 1e-3
// instead.
constexpr float EPS = 1e-5f;

// Adds to the shared road world a plane that cuts a road out of view and a pool lookup. The tests
// go through the road's own calls (build_segments, refresh) rather than the surface builder, so
// what they check is who holds the segment afterwards.
class road_segment_flow : public road_segment_world {
protected:
    // A cut plane in view that cuts every point away.
    void cut_everything()
    {
        // The plane gets its reference and owned mark before it is appended, in the same way as
        // the fixture's nodes and roads. It then goes into both the items and the planes in view;
        // the second list stands in for a visibility pass, which the test does not run.
        auto* plane = static_cast<cut_plane_item_u*>(cut_plane_item_u::create_instance(unit_system_t::get_default()));
        plane->add_ref();
        plane->set_owned(true);
        plane->has_lines = true;
        // All three lines are the same constant line, so the result does not depend on where a
        // road lies, and the camera side of -1 has the opposite sign to that constant.
        plane->wall_line = plane->start_line = plane->end_line = ground_line_t{0, 0, 1};
        plane->camera_side = -1;
        world->items.append(plane);
        world->cut_planes_in_view.append(plane);
    }
    // Compares addresses only, so it can be asked about a segment outside the pool without reading
    // from it.
    bool in_pool(const segment_t* segment) const
    {
        for (segment_t* pooled : world->segment_pool)
            if (pooled == segment) return true;
        return false;
    }
};

TEST_F(road_segment_flow, a_visible_road_builds_once_and_moves_to_the_head_on_later_frames)
{
    road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(29, 0, 0));
    // A road without a segment still answers with the full factor of 1, the same value it gives
    // once the visible segment is built.
    EXPECT_FLOAT_EQ(road->get_segment_factor(vec3_t(1, 0, 1)), 1.0f) << "without a segment";
    EXPECT_FALSE(road->is_segment_ready());

    road->build_segments(true);
    EXPECT_EQ(road->segment, nullptr) << "existing only builds nothing new";
    road->build_segments(false);
    segment_t* segment = road->segment;
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(in_pool(segment));
    EXPECT_TRUE(segment->is_visible());
    EXPECT_TRUE(road->is_segment_ready());
    EXPECT_EQ(road->get_segment(), segment);
    EXPECT_FLOAT_EQ(road->get_segment_factor(vec3_t(1, 0, 1)), 1.0f);

    // The second build pushes the first road's segment to the tail. Building the first road again
    // must then only move it back to the head, which shows as the other road's segment becoming
    // the tail while the pool stays at two.
    road_item_u* other = straight(vec3_t(0, 0, 50), vec3_t(29, 0, 50));
    other->build_segments(false);
    EXPECT_EQ(segment_lru_tail(), segment);
    road->build_segments(false);
    EXPECT_EQ(road->segment, segment) << "built once";
    EXPECT_EQ(world->segment_pool.count, 2u);
    EXPECT_EQ(segment_lru_tail(), other->segment) << "the road moved to the head";

    // The plane comes after both builds so that one road already has a segment to hide, while the
    // road added below has none. The first keeps its hidden segment; the second takes nothing from
    // the pool.
    cut_everything();
    road->build_segments(false);
    EXPECT_FALSE(segment->is_visible()) << "cut away hides it";
    EXPECT_EQ(road->segment, segment);
    road_item_u* cut = straight(vec3_t(0, 0, 100), vec3_t(29, 0, 100));
    cut->build_segments(false);
    EXPECT_EQ(cut->segment, nullptr) << "a road cut away builds nothing";
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(road_segment_flow, a_failed_build_gives_the_segment_back)
{
    struct case_t {
        float length;
        uint32_t flags;
    };
    // 7.4 m without the half step and 2.4 m with it have no steps.
    for (const case_t& c : {case_t{7.4f, 0}, case_t{2.4f, ROAD_HALF_STEP}}) {
        // Each case adds a fresh road, since a result left on an earlier one would hide what this
        // build does. The pool count of 0 shows that the segment taken for the attempt went back
        // instead of staying behind empty.
        road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(c.length, 0, 0));
        road->item_flags = c.flags;
        road->build_segments(false);
        EXPECT_EQ(road->segment, nullptr) << c.length;
        EXPECT_EQ(world->segment_pool.count, 0u) << c.length;
    }
    road_item_u* terrain = straight(vec3_t(0, 0, 50), vec3_t(29, 0, 50));
    terrain->item_flags = ROAD_TERRAIN;
    terrain->build_segments(false);
    EXPECT_EQ(terrain->segment, nullptr) << "terrain strips are not built here";
    // Too short a road and a terrain strip are ordinary refusals: unlike a road type outside the
    // looks, they write nothing to the log.
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(road_segment_flow, release_drops_the_generated_signs_and_releases_the_placed_ones)
{
    road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(200, 0, 0));
    // Only the end node lies in the city, so the road crosses a city boundary, and that is what
    // brings the generated speed signs. The next test leaves both nodes unflagged and gets none.
    road->get_node(1)->node_flags |= NODE_FLAG_IN_CITY;
    road->sides[0].model = 7;
    // A sign in the road's own list, to set against the generated ones in auto_signs: freeing the
    // segment empties that list but must leave this entry in place.
    auto* placed = static_cast<sign_item_u*>(sign_item_u::create_instance(unit_system_t::get_default()));
    placed->add_ref();
    placed->set_owned(true);
    road->signs.append(placed);
    road->build_segments(false);
    ASSERT_NE(road->segment, nullptr);
    EXPECT_EQ(road->auto_signs.count, 2u) << "a speed sign at each end";
    EXPECT_EQ(road->side_models.count, 5u);

    // Freed through the world, not the road, so the world has to clear the road's pointer to the
    // segment as well as the roadside made with it.
    world->free_segment(road->segment);
    EXPECT_EQ(road->segment, nullptr);
    EXPECT_EQ(road->auto_signs.count, 0u);
    EXPECT_EQ(road->side_models.count, 0u);
    ASSERT_EQ(road->signs.count, 1u) << "placed signs stay with the road";
    EXPECT_EQ(road->signs.data[0]->model, nullptr);
    EXPECT_EQ(road->signs.data[0]->actor, nullptr);
}

TEST_F(road_segment_flow, the_roadside_models_stand_every_model_distance_from_the_middle)
{
    // Three roads joined by shared nodes: the previous one ends where this one starts, and the
    // next starts where it ends. Only the next is built beforehand, so the tree at the end meets a
    // neighbour with its own segment and one without.
    road_item_u* previous = straight(vec3_t(-29, 0, 0), vec3_t(0, 0, 0));
    road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(200, 0, 0), previous->get_node(1));
    road_item_u* next = straight(vec3_t(200, 0, 0), vec3_t(229, 0, 0), road->get_node(1));
    next->build_segments(false);
    road->sides[0].model = 7;
    // The distance is in hundredths of a metre: 4000 gives the 40 m spacing expected below.
    road->sides[0].model_distance = 4000;
    road->build_segments(false);
    ASSERT_EQ(road->side_models.count, 5u);
    // The order is that of generation: the middle at 100, then back by 40 to 60 and 20, then
    // forward to 140 and 180. The next steps, -20 and 220, would fall off the 200 m road.
    const float expected[5] = {100, 60, 20, 140, 180};
    for (unsigned i = 0; i < 5; ++i) {
        // The stored position is a fraction of the road's length, so 0.5 is the model at 100 m.
        EXPECT_NEAR(road->side_models.data[i]->position * 200.0f, expected[i], 1e-3f) << i;
        EXPECT_EQ(road->side_models.data[i]->model_index, 7u);
    }
    EXPECT_EQ(road->auto_signs.count, 0u) << "no city boundary, no city road";
    EXPECT_EQ(previous->segment, nullptr) << "the neighbour's temporary segment is not its own";

    // The ground: three ground slots of each road, the previous one built stand-alone.
    road_roadside_segments_t neighbours;
    kdop_tree_t tree;
    road_roadside_tree(road, &tree, &neighbours);
    EXPECT_EQ(tree.get_mesh_count(), 9u);
    // Entry 0 belongs to the next road and entry 1 to the previous one; an entry is filled only
    // where the neighbour had no segment to lend.
    EXPECT_EQ(neighbours.temporary[0], nullptr) << "the next road has its own segment";
    ASSERT_NE(neighbours.temporary[1], nullptr);
    EXPECT_EQ(neighbours.temporary[1]->item.get(), nullptr) << "stand-alone";
    EXPECT_FALSE(in_pool(neighbours.temporary[1]));
    EXPECT_NE(tree.get_top_root(), nullptr);
}

TEST_F(road_segment_flow, refresh_rebuilds_into_the_preview_or_the_pooled_segment)
{
    road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(29, 0, 0));
    // A wrong length on purpose: only a fresh measurement between the nodes brings back 29.
    road->length = 0;
    road->refresh();
    EXPECT_NEAR(road->length, 29.0f, 1e-3f) << "the length is measured again";
    segment_t* preview = segment_get_preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->lru_node, nullptr) << "outside the list";
    // Two halves, each with three rows of two vertices: 2 x 3 x 2 = 12.
    EXPECT_EQ(preview->vertex_counts[3], 12u);
    EXPECT_EQ(road->segment, nullptr);
    // The bounds reach half a metre past each end of the road, from 0 to -0.5 and from 29 to 29.5.
    EXPECT_NEAR(road->bounds.min[0], -0.5f, EPS);
    EXPECT_NEAR(road->bounds.max[0], 29.5f, EPS);
    // A second refresh, now with a preview already present, must again end with a preview and
    // leave the pool untouched.
    road->refresh();
    EXPECT_NE(segment_get_preview(), nullptr);
    EXPECT_EQ(world->segment_pool.count, 0u);

    road->build_segments(false);
    segment_t* old = road->segment;
    ASSERT_NE(old, nullptr);
    // From here the road owns a pooled segment, so the refresh takes the other path. Only the node
    // moves; the new end shows in the bounds as 40 + 0.5 = 40.5, and the pool must still hold just
    // one segment, now the road's new one and linked in the list.
    road->get_node(1)->position = vec3_t(40, 0, 0);
    road->refresh();
    ASSERT_NE(road->segment, nullptr);
    EXPECT_EQ(world->segment_pool.count, 1u);
    EXPECT_EQ(world->segment_pool.data[0], road->segment) << "the new segment takes the old one's place";
    EXPECT_NE(road->segment->lru_node, nullptr);
    EXPECT_NEAR(road->bounds.max[0], 40.5f, EPS);
    EXPECT_EQ(log.count(), 0u);
}

}  // namespace
}  // namespace zelvo
