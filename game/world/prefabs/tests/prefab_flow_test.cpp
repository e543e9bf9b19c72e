// The prefab's segment with the controller's pool (built, shown, hidden, refreshed, given
// back, destroyed), its collision, the vegetation on its strips and the seams with the
// roads at its exits.
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/management/scatter_points.h"
#include "game/physics/physics_shape.h"
#include "game/world/network/node_item.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/prefabs/prefab_collision.h"
#include "game/world/prefabs/prefab_segment.h"
#include "game/world/prefabs/tests/prefab_segment_world.h"
#include "game/world/roads/road_flags.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"

namespace zelvo {
namespace {

constexpr float EPS = 1e-4f;

// Held at namespace scope because the world takes a plain function pointer as its clock. SetUp
// puts it back to 1000, so no test depends on the time another one left behind.
double clock_ms = 0.0;
double test_clock()
{
    return clock_ms;
}

// Compares addresses without reading the segment, so it can also be asked about one that has
// already been replaced.
bool in_pool(const base_ctrl_u* world, const segment_t* segment)
{
    for (segment_t* pooled : world->segment_pool)
        if (pooled == segment) return true;
    return false;
}

class prefab_flow : public prefab_segment_world {
protected:
    void SetUp() override
    {
        prefab_segment_world::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked before the world and its data are used here.
        if (HasFatalFailure()) return;
        world->query_clock = &test_clock;
        clock_ms = 1000.0;
        data()->tr_lights.data = new tr_light_def_t[1];
        data()->tr_lights.count = 1;
        for (const char* glow : {"/material/decal/trlight1.mat", "/material/decal/trlight3.mat"})
            write(glow, "material : \"segfx\" { }");
    }
    // The standard prefab whose descriptor also has a light locator at each exit.
    void with_lights()
    {
        // Just the locators are taken from the junction. Its exits and curves are dropped, so the
        // geometry stays that of two_way, and the two exits of the junction give one locator for
        // each exit of the prefab.
        prefab_desc_spec_t spec = two_way();
        const prefab_desc_spec_t lit = prefab_test_junction(2, 1, true);
        spec.locators = lit.locators;
        set_prefab(two_way_model(), spec);
    }
};

// Follows a single segment through its life: none while building is limited to existing ones, then
// built and shown, reused by the next call, and finally hidden.
TEST_F(prefab_flow, a_visible_prefab_builds_shows_and_hides_when_cut_away)
{
    with_lights();
    prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, 2);
    // The lights need both this flag and the locators that with_lights put in the descriptor; the
    // two locators account for the two lights expected below.
    prefab->item_flags |= PREFAB_FLAG_TRAFFIC_LIGHTS;
    EXPECT_FLOAT_EQ(prefab->get_segment_factor(vec3_t(0, 0, 0)), 1.0f);
    prefab->build_segments(true);
    EXPECT_EQ(prefab->segment, nullptr) << "existing only";
    prefab->build_segments(false);
    segment_t* segment = prefab->segment;
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(in_pool(world, segment));
    EXPECT_TRUE(segment->is_visible());
    EXPECT_TRUE(prefab->is_segment_ready());
    EXPECT_EQ(prefab->lights.count, 2u) << "the lights made after the build";

    prefab->build_segments(false);
    EXPECT_EQ(prefab->segment, segment) << "built once";

    auto* plane = static_cast<cut_plane_item_u*>(cut_plane_item_u::create_instance(unit_system_t::get_default()));
    plane->add_ref();
    plane->set_owned(true);
    plane->has_lines = true;
    plane->wall_line = plane->start_line = plane->end_line = ground_line_t{0, 0, 1};
    plane->camera_side = -1;
    world->items.append(plane);
    // The plane is entered in the in-view list by hand, so the next build_segments call meets it
    // without a view pass having run.
    world->cut_planes_in_view.append(plane);
    prefab->build_segments(false);
    EXPECT_FALSE(segment->is_visible());
    // Being cut away hides the segment but does not give it back, so the prefab keeps the same
    // pointer.
    EXPECT_EQ(prefab->segment, segment);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(prefab_flow, a_failed_build_gives_the_segment_back_without_lights)
{
    with_lights();
    // This model has a coll part but no vis part, which leaves the visible build without a piece
    // to draw. It replaces the model set by with_lights and must be in place before the prefab is
    // added.
    set_prefab("part coll\npiece 0\n  quad 1 1\nend\nlook default /m/t0.mat\nvariant default\n", two_way());
    prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, 2);
    prefab->item_flags |= PREFAB_FLAG_TRAFFIC_LIGHTS;
    prefab->build_segments(false);
    EXPECT_EQ(prefab->segment, nullptr);
    EXPECT_EQ(world->segment_pool.count, 0u);
    EXPECT_EQ(prefab->lights.count, 0u);
    // Collision is a second way to obtain a segment, so the prefab and the pool are checked again
    // after it.
    prefab->ensure_collision();
    EXPECT_EQ(prefab->segment, nullptr);
    EXPECT_EQ(world->segment_pool.count, 0u);
}

TEST_F(prefab_flow, refresh_replaces_the_segment_and_destroy_removes_it)
{
    with_lights();
    prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, 2);
    prefab->item_flags |= PREFAB_FLAG_TRAFFIC_LIGHTS;

    // Without a segment refresh builds the preview and the bounds from it.
    prefab->refresh();
    EXPECT_EQ(prefab->segment, nullptr);
    ASSERT_NE(segment_get_preview(), nullptr);
    // The preview must not keep its reference to the prefab once the bounds have been taken from
    // it.
    EXPECT_EQ(segment_get_preview()->item.get(), nullptr);
    // The edge lies at x = -5, two quads of 1 m reach -7, and the margin of 0.5 gives -7.5.
    EXPECT_NEAR(prefab->bounds.min[0], -7.5f, 1e-3f) << "the strips' far rows (2 m out), widened by 0.5";

    prefab->build_segments(false);
    // Kept as an address to compare with; it is not read after the refresh, when the segment may
    // be gone.
    segment_t* old = prefab->segment;
    ASSERT_NE(old, nullptr);
    prefab->refresh();
    ASSERT_NE(prefab->segment, nullptr);
    EXPECT_NE(prefab->segment, old);
    EXPECT_TRUE(in_pool(world, prefab->segment));
    EXPECT_FALSE(in_pool(world, old));
    // A count of 1 shows that the new segment took the place of the old one and was not added
    // beside it.
    EXPECT_EQ(world->segment_pool.count, 1u);
    EXPECT_EQ(prefab->lights.count, 2u) << "remade after the old segment dropped them";

    // The node and its count are fetched before destroy, which drops the prefab's reference to it.
    node_item_u* node = prefab->get_node(1);
    const uint16_t refs = node->get_ref_count();
    prefab->destroy();
    EXPECT_EQ(world->segment_pool.count, 0u);
    EXPECT_EQ(prefab->segment, nullptr);
    EXPECT_EQ(prefab->lights.count, 0u);
    EXPECT_EQ(node->get_ref_count(), refs - 1) << "the node reference dropped";
}

// Runs the same steps over four prefabs that differ in strips, flags and model, and compares the
// number of shapes, which is the sum of collision pieces, strips and the boundary wall.
TEST_F(prefab_flow, collision_shapes_by_model_strips_and_wall)
{
    struct case_t {
        const char* name;
        uint32_t quads, flags;
        bool with_coll;
        unsigned shapes;
    };
    // The first case adds up to 2 pieces + 2 strips + 1 wall = 5. The flag takes away the wall,
    // zero quads take away strips and wall together, and without a coll part there are no shapes
    // even though the strips have quads.
    const case_t cases[] = {
        {"two pieces, two strips, the wall", 2, 0, true, 5},
        {"no boundary", 2, PREFAB_FLAG_NO_BOUNDARY, true, 4},
        {"no strips, no band, no wall", 0, 0, true, 2},
        {"no coll part", 2, 0, false, 0},
    };
    for (const case_t& c : cases) {
        set_prefab(c.with_coll ? two_way_model()
                               : "part vis\npiece 0\n  quad 1 1\nend\nlook default /m/t0.mat\nvariant default\n",
                   two_way());
        prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, c.quads);
        prefab->item_flags = c.flags;
        prefab->ensure_collision();
        segment_t* segment = prefab->segment;
        ASSERT_NE(segment, nullptr) << c.name;
        // Collision alone must not make the prefab appear, so the segment stays hidden even when
        // it is built.
        EXPECT_FALSE(segment->is_visible()) << c.name;
        EXPECT_EQ(segment->shapes.count, c.shapes) << c.name;
        EXPECT_EQ(segment->is_built(), c.with_coll) << c.name;
        // The clock stands at 1000 ms and last_use counts in thousandths of that, hence 1000000. A
        // segment that was not built keeps 0.
        EXPECT_EQ(segment->last_use, c.with_coll ? 1000000u : 0u) << c.name << ": touched only when built";
        for (const physics_shape_t* shape : segment->shapes) {
            EXPECT_EQ(shape->get_user_data(), prefab) << c.name;
            EXPECT_EQ(shape->get_material(), 12u) << c.name;
            EXPECT_EQ(shape->get_surface_index(), 2u) << c.name;
        }
        if (c.shapes == 0) {
            // Tried again at the next call.
            prefab->ensure_collision();
            EXPECT_FALSE(segment->is_built());
            prefab->destroy();
            continue;
        }
        const physics_shape_t* first = segment->shapes.data[0];
        // The piece is a single triangle. Index 2 in second place shows that its winding is turned
        // for the physics mesh.
        ASSERT_EQ(first->get_mesh_index_count(), 3u);
        EXPECT_EQ(first->get_mesh_indices()[1], 2u) << "read as (a, c, b)";
        if (c.shapes == 5) {
            // The wall is appended after the pieces and strips, so with five shapes it is the last
            // one.
            const physics_shape_t* wall = segment->shapes.data[4];
            // One quad for each of the two strips: 2 * 4 = 8 vertices and 2 * 6 = 12 indices.
            EXPECT_EQ(wall->get_mesh_vertex_count(), 8u);
            EXPECT_EQ(wall->get_mesh_index_count(), 12u) << "one step a strip";
        }
        prefab->destroy();
    }
}

// Gives the world three models and three schemes, so that a test picks its band by scheme index
// alone. The scatter points are built for each test and freed again in TearDown.
class prefab_vegetation : public prefab_segment_world {
protected:
    void SetUp() override
    {
        prefab_segment_world::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(build_scatter_point_tree());
        set_prefab(two_way_model(), two_way());
        data()->vegetation_models.data = new vegetation_model_t[3];
        data()->vegetation_models.count = 3;
        data()->vegetation_schemes.data = new vegetation_scheme_t[3];
        data()->vegetation_schemes.count = 3;
        // 0: 1.5 to 3 m out, spacing 2 m, darkening; 1: near past the strip; 2: 0 to 50 m.
        vegetation_scheme_t* s = data()->vegetation_schemes.data;
        // These indices all lie inside the list of three models, so no draw can report a model
        // fault.
        for (int32_t m : {0, 1, 2}) s[0].models.append(m);
        s[0].real1 = 1.5f;
        s[0].real2 = 3.0f;
        s[0].real3 = 2.0f;
        s[0].flags = 1;
        // Copied after scheme 0 is complete, so the other two share its models and spacing and
        // differ just in the fields set below.
        s[1] = s[0];
        s[1].real1 = 10.0f;
        s[2] = s[0];
        s[2].real1 = 0.0f;
        s[2].real2 = 50.0f;
        s[2].flags = 0;
    }
    void TearDown() override
    {
        prefab_segment_world::TearDown();
        free_scatter_point_tree();
    }
    // The standard prefab with 4 flat quads of 1 m on exit 0 and the scheme there.
    segment_t* grown(int16_t scheme)
    {
        // Added with no quads and then given 4 on exit 0, so the prefab has one strip to grow on.
        // The value 4 leaves the second byte zero, which selects terrain profile 0.
        prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, 0);
        prefab->terrain[0] = 4;
        prefab->vegetation[0] = scheme;
        prefab->segment = world->alloc_segment();
        // Builds straight into the segment, without build_segments, so a test can repeat the build
        // on the same segment.
        EXPECT_TRUE(build_prefab_segment(prefab->segment, prefab, false));
        return prefab->segment;
    }
};

TEST_F(prefab_vegetation, plants_grow_in_the_band_the_same_on_every_build)
{
    segment_t* segment = grown(0);
    ASSERT_GT(segment->vegetation.count, 0u);
    // The drawn models are copied out because the second build empties the array they are compared
    // with.
    std::vector<uint32_t> models;
    for (const vegetation_instance_t& plant : segment->vegetation) {
        // The edge at x = -5: the band between 6.5 and 8 m.
        EXPECT_LE(plant.position.x, -6.5f + 1e-3f);
        EXPECT_GE(plant.position.x, -8.0f - 1e-3f);
        EXPECT_NEAR(plant.normal.y, 1.0f, 1e-5f);
        EXPECT_EQ(plant.colour, 0xFF808080u);
        models.push_back(plant.model_index);
    }
    // Rows 1 to 3 darken (the cells 1 and 2 received plants); rows 0 and 4 keep their grey.
    const segment_vertex_t* strip = segment->vertex_data[1];
    // A column has 5 vertices for its 4 quads. Darkening turns 0x80 = 128 into 128 * 0.86 = 110 =
    // 0x6E. Row 2 belongs to both planted cells and must still be darkened once, not twice.
    for (uint32_t j = 0; j < 2; ++j)
        for (uint32_t r = 0; r <= 4; ++r)
            EXPECT_EQ(strip[j * 5 + r].colour, r >= 1 && r <= 3 ? 0xFF6E6E6Eu : 0xFF808080u) << j << "," << r;

    prefab_item_u* prefab = static_cast<prefab_item_u*>(segment->item.get());
    // The save index has not changed, so the generator starts from the same seed and must draw the
    // same models in the same order.
    ASSERT_TRUE(build_prefab_segment(segment, prefab, false));
    ASSERT_EQ(segment->vegetation.count, models.size()) << "the array emptied first";
    for (unsigned k = 0; k < models.size(); ++k) EXPECT_EQ(segment->vegetation.data[k].model_index, models[k]);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(prefab_vegetation, the_outermost_row_and_a_far_near_distance_grow_nothing)
{
    // Scheme 2 allows 0 to 50 m, far more than the 4 m strip, so the skipped outermost row is the
    // one limit left: 3 m from the edge at -5 is -8.
    segment_t* wide = grown(2);
    ASSERT_GT(wide->vegetation.count, 0u);
    for (const vegetation_instance_t& plant : wide->vegetation)
        EXPECT_GE(plant.position.x, -8.0f - 1e-3f) << "no cells between rows 3 and 4";
    // Scheme 1 starts at 10 m, past the end of the strip, so each cell is skipped without a fault.
    EXPECT_EQ(grown(1)->vegetation.count, 0u);
    // Index 3 is one past the last scheme: nothing grows, and the fault is reported.
    EXPECT_EQ(grown(3)->vegetation.count, 0u);
    EXPECT_TRUE(log.contains("vegetation 3 of exit 0 is outside the 3 vegetation schemes"));
}

class prefab_seams : public prefab_segment_world {
protected:
    void SetUp() override
    {
        prefab_segment_world::SetUp();
        if (HasFatalFailure()) return;
        set_prefab(two_way_model(), two_way());
    }
    // The road's terrain row at its start (or end) on a side.
    static const segment_vertex_t* road_row(const road_item_u* road, unsigned side, bool at_end)
    {
        const segment_t* segment = road->segment;
        const uint32_t quads[2] = {road->sides[0].quad_count, road->sides[1].quad_count};
        // The slot holds the rows of side 0 followed by those of side 1, and a row has one vertex
        // more than its quads. With 3 quads on both sides that is 8 vertices per row pair, and
        // side 1 starts after 4 * rows vertices.
        const uint32_t columns = quads[0] + 1 + quads[1] + 1;
        const uint32_t rows = segment->vertex_counts[SEGMENT_TERRAIN_SLOT] / columns;
        const uint32_t base = side == 1 ? (quads[0] + 1) * rows : 0;
        return segment->vertex_data[SEGMENT_TERRAIN_SLOT] + base + (at_end ? rows - 1 : 0) * (quads[side] + 1);
    }
};

// Covers the four combinations of road direction and build order. Whichever is built second has to
// do the stitching, so both the prefab's and the road's own build are exercised.
TEST_F(prefab_seams, the_roads_at_an_exit_meet_the_strips_columns_whichever_is_built_last)
{
    for (bool starts_at_prefab : {true, false}) {
        for (bool prefab_last : {true, false}) {
            prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, 2);
            node_item_u* node = prefab->get_node(0);
            // The node's direction turns with the road, so the road runs away from the prefab in
            // one case and towards it in the other.
            node_item_u* far = add_node(vec3_t(0, 0, -30), vec3_t(0, 0, starts_at_prefab ? -1.0f : 1.0f));
            road_item_u* road = starts_at_prefab ? road_between(node, far) : road_between(far, node);
            // Three quads against the strip's two, so the seam can pair just the vertices 0 to 2.
            road->sides[0].quad_count = 3;
            road->sides[1].quad_count = 3;
            if (!prefab_last) prefab->build_segments(false);
            road->build_segments(false);
            if (prefab_last) prefab->build_segments(false);
            ASSERT_TRUE(road->segment && prefab->segment);
            // Strip 0's first column and strip 1's last column meet the road at node 0.
            const unsigned first_side = starts_at_prefab ? 1 : 0;
            const segment_vertex_t* first_row = road_row(road, first_side, !starts_at_prefab);
            const segment_vertex_t* last_row = road_row(road, 1 - first_side, !starts_at_prefab);
            const segment_vertex_t* strip0 = prefab->segment->vertex_data[1];
            // Slot 0 holds the model's piece, so the strips are in slots 1 and 2. The last column
            // of a strip with 2 rows begins at vertex 3.
            const segment_vertex_t* strip1 = prefab->segment->vertex_data[2] + 3;
            for (unsigned c = 0; c <= 2; ++c) {
                const char* what = starts_at_prefab ? "starting road" : "ending road";
                EXPECT_LT(length(first_row[c].position - strip0[c].position), EPS) << what << prefab_last << c;
                EXPECT_LT(length(last_row[c].position - strip1[c].position), EPS) << what << prefab_last << c;
                EXPECT_EQ(first_row[c].colour, strip0[c].colour);
            }
            // The road's fourth vertex has no partner on the strip and must not be pulled onto the
            // strip's last one.
            EXPECT_GT(length(first_row[3].position - strip0[2].position), 0.5f) << "over the smaller quad count";
            // Both are removed so that the next combination finds no older road or prefab at the
            // same place.
            prefab->destroy();
            road->destroy();
        }
    }
}

TEST_F(prefab_seams, a_road_blends_its_terrain_from_and_to_the_prefabs_connections)
{
    // Heights 0, 1, 2 ... times each exit's coefficient: 3 on exit 0, 2 on exit 1; the road
    // itself 1 and without noise.
    float heights[TERRAIN_PROFILE_VALUES], steps[TERRAIN_PROFILE_VALUES];
    // The heights rise by 1 per entry, so column 1 of the road shows the coefficient itself: 1 * 3
    // = 3 for exit 0 and 1 * 2 = 2 for exit 1.
    for (unsigned i = 0; i < TERRAIN_PROFILE_VALUES; ++i) {
        heights[i] = float(i);
        steps[i] = 4.0f;
    }
    set_profile(heights, steps, TERRAIN_PROFILE_VALUES);
    struct case_t {
        bool starts_at_prefab;
        float right, left;  // column 1's height at the prefab's end of the road (its own: 1)
    };
    // The expected heights swap with the direction, because the road's right and left then lie
    // next to the other connection.
    const case_t cases[] = {{true, 2.0f, 3.0f}, {false, 3.0f, 2.0f}};
    for (const case_t& c : cases) {
        prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, 2);
        prefab->profile_coef[0] = 3.0f;
        prefab->profile_coef[1] = 2.0f;
        node_item_u* node = prefab->get_node(0);
        node_item_u* far = add_node(vec3_t(0, 0, -30), vec3_t(0, 0, c.starts_at_prefab ? -1.0f : 1.0f));
        road_item_u* road = c.starts_at_prefab ? road_between(node, far) : road_between(far, node);
        road->sides[0].quad_count = 3;
        road->sides[1].quad_count = 3;
        road->item_flags = (ROAD_LEFT_NOISE & 2) | (ROAD_RIGHT_NOISE & 8);
        // The prefab has no segment here, so stitching does nothing and the heights come from the
        // blended profiles alone.
        road->build_segments(false);
        ASSERT_NE(road->segment, nullptr);
        const bool at_end = !c.starts_at_prefab;
        EXPECT_NEAR(road_row(road, 0, at_end)[1].position.y, c.right, EPS) << c.starts_at_prefab;
        EXPECT_NEAR(road_row(road, 1, at_end)[1].position.y, c.left, EPS) << c.starts_at_prefab;
        prefab->destroy();
        road->destroy();
    }
}

}  // namespace
}  // namespace zelvo
