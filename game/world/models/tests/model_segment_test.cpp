// The model segment: its protos in world space, its hook-ups and its collision, and the
// model item's flows with the controller's pool.
#include <string>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/physics/physics_shape.h"
#include "game/world/models/model_segment.h"
#include "game/world/models/tests/model_world.h"
#include "game/world/network/node_item.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_cache.h"
#include "game/world/segments/segment_proto.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

using model_testing::flare_blink_u;
using model_testing::flare_lamp_u;

constexpr float EPS = 1e-4f;

void expect_near(const vec3_t& got, const vec3_t& want)
{
    EXPECT_NEAR(got.x, want.x, EPS);
    EXPECT_NEAR(got.y, want.y, EPS);
    EXPECT_NEAR(got.z, want.z, EPS);
}

// In milliseconds, while a segment's last_use counts microseconds: 1000 here is stored as 1000000.
// The variable outlives a test, so SetUp sets it again.
double clock_ms = 0.0;
double test_clock()
{
    return clock_ms;
}

bool in_pool(const base_ctrl_u* world, const segment_t* segment)
{
    for (segment_t* pooled : world->segment_pool)
        if (pooled == segment) return true;
    return false;
}

// Part "vis" of two pieces: a triangle with normals (1, 0, 0), texture coordinates and a
// sphere around (1, 0, 0) of radius 2, on material 0; a quad on material 1. Part "coll"
// of two triangles and "wcoll" of one.
std::string two_piece_model(const std::string& locators = "")
{
    // The locators go between the drawn part and the collision parts. The three collision
    // triangles lie at y = 0, 1 and 2, so a shape's height tells which piece it came from.
    return "part vis\n"
           "piece 0\n"
           "  positions 1 0 0  0 0 1  0 0 0\n"
           "  normals 1 0 0  1 0 0  1 0 0\n"
           "  texcoords 0.5 0.25  1 0  0 1\n"
           "  color 255 255 255 100\n"
           "  indices 0 1 2\n"
           "  bounds 1 0 0 2\n"
           "end\n"
           "piece 1\n"
           "  quad 2 2\n"
           "end\n" +
           locators +
           "part coll\n"
           "piece 0\n"
           "  positions 0 0 0  1 0 0  0 0 1\n"
           "  indices 0 2 1\n"
           "end\n"
           "piece 0\n"
           "  positions 0 1 0  1 1 0  0 1 1\n"
           "  indices 0 2 1\n"
           "end\n"
           "part wcoll\n"
           "piece 0\n"
           "  positions 0 2 0  1 2 0  0 2 1\n"
           "  indices 0 2 1\n"
           "end\n"
           "look default /m/t0.mat /m/t1.mat\n"
           "variant default\n";
}

// Loads as a proper model but has only the part "body". The drawn build must therefore fail for
// want of "vis", while the collision build succeeds with no shapes.
const char* const BARE_MODEL = "part body\npiece 0\n  quad 1 1\nend\nlook default /m/t0.mat\nvariant default\n";

class model_segment : public model_world {
protected:
    void SetUp() override
    {
        model_world::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below could use a world that was never made.
        if (HasFatalFailure()) return;
        world->query_clock = &test_clock;
        clock_ms = 1000.0;
    }
    // A stand-alone build into a pooled segment that the item holds.
    segment_t* built(model_item_u* item, bool preview = false)
    {
        // The item's pointer is overwritten without giving back a segment it already holds, so a
        // test that builds twice must free the first one and clear the pointer.
        item->segment = world->alloc_segment();
        EXPECT_TRUE(build_model_segment(item->segment, item, preview));
        return item->segment;
    }
    bool pending(const kdop_item_u* item) const
    {
        for (kdop_item_u* waiting : main_cache()->get_pending())
            if (waiting == item) return true;
        return false;
    }
};

TEST_F(model_segment, one_proto_a_piece_in_world_space_shaded_grey)
{
    // Both entries get the same geometry and differ only in the flag, so the decal bit is the one
    // result that may change between the two cases.
    set_model(0, two_piece_model(), true);
    set_model(1, two_piece_model(), false);
    const struct {
        uint32_t model;
        bool no_decals;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        model_item_u* item = add_model(vec3_t(10, 0, 0), c.model);
        item->scale = vec3_t(2, 1, 1);
        item->rotation = vec3_t(0, 90, 0);
        segment_t* segment = built(item);
        EXPECT_EQ(segment->kind, uint32_t(SEGMENT_MODEL));
        EXPECT_EQ(segment->item.get(), item);
        EXPECT_EQ((segment->flags & SEGMENT_NO_DECALS) != 0, c.no_decals);
        expect_near(segment->centre, vec3_t(10, 0, 0));
        ASSERT_EQ(segment->proto_count, 2u);
        EXPECT_EQ(slot_material(segment, 0), material("t0")->item);
        EXPECT_EQ(slot_material(segment, 1), material("t1")->item);
        for (uint32_t p = 0; p < 2; ++p) {
            ASSERT_NE(segment->protos[p], nullptr);
            EXPECT_EQ(segment->protos[p]->parameter_packets, segment_packet_set(1));
        }
        ASSERT_EQ(segment->vertex_counts[0], 3u);
        ASSERT_EQ(segment->index_counts[0], 3u);
        const segment_vertex_t& v = segment->vertex_data[0][0];
        // The recipe's (1, 0, 0) becomes (2, 0, 0) by the scale, (0, 0, -2) by the quarter turn
        // and (10, 0, -2) by the move to the node.
        expect_near(v.position, vec3_t(10, 0, -2));
        expect_near(v.normal, vec3_t(0, 0, -1));
        EXPECT_EQ(v.colour, 0xFF808080u) << "the noise grey, opaque whatever the piece's alpha";
        EXPECT_EQ(v.u, 0.5f);
        EXPECT_EQ(v.v, 0.25f);
        // A recipe triangle a b c is stored in the model as a c b. The segment copies the stored
        // order unchanged, so the recipe's 0 1 2 arrives here as 0 2 1.
        EXPECT_EQ(segment->index_data[0][0], 0);
        EXPECT_EQ(segment->index_data[0][1], 2);
        EXPECT_EQ(segment->index_data[0][2], 1);
        expect_near(segment->sphere_centres[0], vec3_t(10, 0, -2));
        // 2 * 2.449 = 4.9. The longest stretch of the sphere is 2 * 2 = 4 along the scaled axis,
        // so the larger radius still encloses the piece.
        EXPECT_NEAR(segment->sphere_radii[0], 2.0f * 2.4494898f, EPS) << "times the scale's length";
        EXPECT_EQ(segment->vertex_counts[1], 4u);
        EXPECT_EQ(segment->index_counts[1], 6u);
        EXPECT_TRUE(pending(item));
    }
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(model_segment, builds_that_fail_and_the_preview)
{
    set_model(0, BARE_MODEL);
    model_item_u* item = add_model(vec3_t(0, 0, 0));
    // The same segment serves every failing build below. Each failure must leave it without
    // protos, which is checked before it goes back to the pool.
    segment_t* segment = world->alloc_segment();
    EXPECT_FALSE(build_model_segment(segment, item, false));
    EXPECT_TRUE(log.contains("Part 'vis' not found in model " + model_path(), message_t::TYPE_ERROR));

    // No template (an entry without a model) fails silently; an index outside the list
    // fails with one error naming it.
    log.clear();
    // Entry 2 is never given a model by this test, so its index is valid but there is nothing to
    // make a template from.
    model_item_u* empty = add_model(vec3_t(0, 0, 0), 2);
    EXPECT_FALSE(build_model_segment(segment, empty, false));
    EXPECT_EQ(log.count(), 0u);
    model_item_u* outside = add_model(vec3_t(0, 0, 0), 5);
    EXPECT_FALSE(build_model_segment(segment, outside, false));
    // The second try fails again but adds no error, because the item reports a bad index once. A
    // missing part "vis" is different and is reported at each build.
    EXPECT_FALSE(build_model_segment(segment, outside, false));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("model 5 is not in the world's model list"));
    EXPECT_EQ(segment->proto_count, 0u);
    world->free_segment(segment);

    // A preview keeps no item and queues nothing.
    set_model(1, two_piece_model());
    model_item_u* shown = add_model(vec3_t(0, 0, 0), 1);
    // The preview is built into the shared segment that segment_get_preview() answers, so the
    // item's own segment pointer stays null.
    shown->draw_preview();
    segment_t* preview = segment_get_preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->item.get(), nullptr);
    EXPECT_EQ(preview->proto_count, 2u);
    EXPECT_FALSE(pending(shown));
    EXPECT_EQ(shown->segment, nullptr);
}

TEST_F(model_segment, hookups_stand_at_the_moved_locators_with_their_own_rotation)
{
    // Locators find their hook-ups by unit name, so both units must exist under these names when
    // the segment is built. The locator "nothing" matches no unit and is passed over without a log
    // line.
    named_flare("flare_lamp", "lamp_a");
    named_flare("flare_blink", "blink_b");
    set_model(0, two_piece_model("locator lamp_a 1 2 0 rotation 0 1 0 0\n"
                                 "locator nothing 5 5 5\n"
                                 "locator blink_b 0 0 3\n"));
    model_item_u* item = add_model(vec3_t(10, 0, 0));
    item->scale = vec3_t(2, 1, 1);
    item->rotation = vec3_t(0, 90, 0);
    segment_t* segment = built(item);
    ASSERT_EQ(item->hookups.count, 2u) << "the locator without a unit gives nothing";
    EXPECT_EQ(log.count(), 0u);
    auto* lamp = dynamic_cast<flare_lamp_u*>(item->hookups[0]);
    auto* blink = dynamic_cast<flare_blink_u*>(item->hookups[1]);
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(blink, nullptr);
    EXPECT_NE(static_cast<unit_t*>(lamp), unit_system_t::find_unit(string("lamp_a"))) << "a clone";
    // The lamp's (1, 2, 0) is scaled to (2, 2, 0), turned to (0, 2, -2) and moved to (10, 2, -2).
    // The other locator's (0, 0, 3) keeps its length, as only x is scaled, and turns to (3, 0, 0),
    // which gives 13 after the move.
    expect_near(lamp->placement.position, vec3_t(10, 2, -2));
    expect_near(blink->placement.position, vec3_t(13, 0, 0));
    // The recipe writes the rotation with w first, so 0 1 0 0 sets x. The item's quarter turn is
    // not combined with it, and a locator without a rotation gets the identity, w = 1.
    EXPECT_EQ(lamp->placement.rotation.x, 1.0f) << "the locator's own rotation";
    EXPECT_EQ(blink->placement.rotation.w, 1.0f);
    EXPECT_FALSE(lamp->has_parent);
    // The flares hold addresses, not values: a change of lamps_lit is seen without attaching
    // again, whereas a new segment needs hook-ups attached anew.
    EXPECT_EQ(lamp->state, &world->lamps_lit);
    EXPECT_EQ(blink->state, segment);

    item->draw_extras();
    item->draw_extras();
    EXPECT_EQ(lamp->updates, 2);
    EXPECT_EQ(lamp->renders, 2) << "queued after its update";
    EXPECT_EQ(blink->renders, 2);

    // A rebuild destroys the previous hook-ups, the last first.
    item->scale = vec3_t(1, 1, 1);
    model_testing::destroyed.clear();
    // built() takes a fresh segment and overwrites the pointer, so the old one is given back
    // first.
    world->free_segment(segment);
    item->segment = nullptr;
    built(item);
    ASSERT_EQ(model_testing::destroyed.size(), 2u);
    // The recorded values are the x positions from the first build: 13 is the blinking flare,
    // attached second, and 10 the lamp, attached first.
    EXPECT_FLOAT_EQ(model_testing::destroyed[0], 13.0f);
    EXPECT_FLOAT_EQ(model_testing::destroyed[1], 10.0f);
    ASSERT_EQ(item->hookups.count, 2u);
}

TEST_F(model_segment, collision_shapes_of_coll_and_wcoll)
{
    set_model(0, two_piece_model());
    set_model(1, BARE_MODEL);
    const struct {
        uint32_t model;
        unsigned shapes;
    } cases[] = {{0, 3}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        model_item_u* item = add_model(vec3_t(10, 0, 0), c.model);
        segment_t* segment = world->alloc_segment();
        item->segment = segment;
        ASSERT_TRUE(build_model_collision(segment, item));
        // The flag is set even with no shapes, so a model without collision parts counts as done
        // and not as a failed build.
        EXPECT_TRUE(segment->is_built());
        ASSERT_EQ(segment->shapes.count, c.shapes);
        for (physics_shape_t* shape : segment->shapes) {
            EXPECT_EQ(shape->get_material(), MODEL_COLLISION_MATERIAL);
            EXPECT_EQ(shape->get_surface_index(), 2u);
            EXPECT_EQ(shape->get_user_data(), item);
            ASSERT_EQ(shape->get_mesh_index_count(), 3u);
            // The recipe's 0 2 1 is stored as 0 1 2, and the collision build swaps the last two
            // indices of each triangle, which brings back 0 2 1. Drawn indices go through the
            // first swap only.
            const uint32_t* indices = shape->get_mesh_indices();
            EXPECT_EQ(indices[0], 0u);
            EXPECT_EQ(indices[1], 2u);
            EXPECT_EQ(indices[2], 1u);
        }
        if (c.shapes) {
            // The first vertex of the "wcoll" piece is (0, 2, 0), moved by 10 along x. A height of
            // 0 or 1 here would mean that a "coll" piece came last.
            const float* wall = segment->shapes[2]->get_mesh_vertices();
            EXPECT_FLOAT_EQ(wall[0], 10.0f) << "moved to the node";
            EXPECT_FLOAT_EQ(wall[1], 2.0f) << "the wcoll piece last";
        }
    }
    EXPECT_FALSE(build_model_collision(world->alloc_segment(), add_model(vec3_t(0, 0, 0), 2))) << "no template";
}

TEST_F(model_segment, flows_with_the_pool)
{
    set_model(0, two_piece_model());
    model_item_u* item = add_model(vec3_t(0, 0, 0));
    item->build_segments(true);
    EXPECT_EQ(item->segment, nullptr) << "existing only";
    item->build_segments(false);
    segment_t* segment = item->segment;
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(in_pool(world, segment));
    EXPECT_TRUE(segment->is_visible());
    // Building does not stamp the time of last use; the first stamp comes from ensure_collision()
    // below, at 1000 ms.
    EXPECT_EQ(segment->last_use, 0u);
    item->build_segments(false);
    EXPECT_EQ(item->segment, segment) << "built once";
    EXPECT_EQ(segment->last_use, 0u) << "moved to the head without a touch";

    // Collision near vehicles: the shapes once, then a touch.
    item->ensure_collision();
    EXPECT_TRUE(segment->is_built());
    EXPECT_EQ(segment->shapes.count, 3u);
    EXPECT_EQ(segment->last_use, 1000000u);
    // The clock moves on so that the second call shows a new stamp, while the count of 3 shows
    // that no shapes are added again.
    clock_ms = 2000.0;
    item->ensure_collision();
    EXPECT_EQ(segment->shapes.count, 3u);
    EXPECT_EQ(segment->last_use, 2000000u);

    // Cut away: hidden, kept.
    auto* plane = static_cast<cut_plane_item_u*>(cut_plane_item_u::create_instance(unit_system_t::get_default()));
    plane->add_ref();
    plane->set_owned(true);
    // The plane is given no nodes from which its lines could be worked out, so they are filled in
    // by hand and marked as present.
    plane->has_lines = true;
    plane->wall_line = plane->start_line = plane->end_line = ground_line_t{0, 0, 1};
    plane->camera_side = -1;
    world->items.append(plane);
    world->cut_planes_in_view.append(plane);
    item->build_segments(false);
    EXPECT_FALSE(segment->is_visible());
    EXPECT_EQ(item->segment, segment);
    // Only the in-view list is emptied, so the plane no longer hides anything while it stays in
    // world->items.
    world->cut_planes_in_view.clear();

    // Refresh puts a new segment in the old one's place.
    item->refresh();
    ASSERT_NE(item->segment, nullptr);
    EXPECT_NE(item->segment, segment);
    EXPECT_TRUE(in_pool(world, item->segment));
    // A count of one shows that the replaced segment left the pool and was not kept beside the new
    // one.
    EXPECT_EQ(world->segment_pool.count, 1u);
    EXPECT_EQ(item->segment->proto_count, 2u);

    // Destroy removes the segment and the hook-ups.
    named_flare("flare_lamp", "lamp_a");
    set_model(0, two_piece_model("locator lamp_a 0 1 0\n"));
    item->refresh();
    EXPECT_EQ(item->hookups.count, 1u);
    // The reference taken in add_model outlasts destroy(), so the item's fields can still be read
    // below.
    item->destroy();
    EXPECT_EQ(world->segment_pool.count, 0u);
    EXPECT_EQ(item->segment, nullptr);
    EXPECT_EQ(item->hookups.count, 0u);
    EXPECT_EQ(item->get_node(0), nullptr);
}

TEST_F(model_segment, refresh_without_a_segment_and_a_build_that_fails_tries_again)
{
    set_model(0, two_piece_model());
    model_item_u* item = add_model(vec3_t(50, 0, 0));
    // An item without a segment does not gain one by a refresh. The model is built into the
    // preview segment instead, which is enough to work out the bounds.
    item->refresh();
    EXPECT_EQ(item->segment, nullptr);
    ASSERT_NE(segment_get_preview(), nullptr);
    EXPECT_EQ(segment_get_preview()->item.get(), nullptr);
    EXPECT_NEAR(item->bounds.max[0], 51.5f, 1e-3f) << "the quad's corner (51, 0, 1), widened by 0.5";

    set_model(1, BARE_MODEL);
    model_item_u* bare = add_model(vec3_t(0, 0, 0), 1);
    log.clear();
    bare->build_segments(false);
    EXPECT_EQ(bare->segment, nullptr);
    EXPECT_EQ(world->segment_pool.count, 0u) << "the segment back in the pool";
    // With no segment to put shapes on, this call runs the drawn build first and fails on the
    // missing "vis" as well, which accounts for the second error.
    bare->ensure_collision();
    EXPECT_EQ(bare->segment, nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u) << "every try reports";
    // The item keeps no memory of the failures, so replacing the list entry is enough and no
    // refresh is needed.
    set_model(1, two_piece_model());
    bare->build_segments(false);
    EXPECT_NE(bare->segment, nullptr) << "the model mended: built at the next call";
}

}  // namespace
}  // namespace zelvo
