// The road curve frame's steps, rows and tapers, and the surface halves and shoulders it
// writes, on straight roads whose look the test sets.
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/world/roads/road_curve_frame.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_surface_sizes.h"
#include "game/world/roads/road_surface_strips.h"
#include "game/world/roads/tests/road_world.h"

namespace zelvo {
namespace {

// Checks the geometry of straight roads along x against numbers worked out by hand. A test sets a
// look and a road, asks for the step count, prepares a curve frame with init and advances it row
// by row, and the strip writers turn each row into two vertices per strip. The median and kerb
// writers take the row of the two halves as input, so the halves are written first. The closing
// tests cover the sizing pass, the transition piece and the limit of 16-bit indices.
constexpr float EPS = 1e-5f;

// World data is loaded for each test, so a look changed by one test does not reach the next.
// Inside a test the change stays, which is why the case loops set the fields they depend on again
// in each pass.
class road_surface : public road_world {
protected:
    void SetUp() override
    {
        road_world::SetUp();
        // Has to come before the first call of look(), which indexes the looks of the loaded data
        // without a check of its own.
        load_world_data();
        ASSERT_NE(road_world_data(), nullptr);
    }

    // The world data's look of index i, which the test may change.
    road_look_t& look(int32_t i) { return const_cast<resource_server_u*>(road_world_data())->road_looks[i]; }

    // A road from (0, 0, 0) to (length, 0, 0) with the length a record gives.
    road_item_u* straight(float length)
    {
        road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(length, 0, 0));
        // The step count is taken from this field and not from the distance between the nodes, so
        // a road with its length left unset would get the wrong number of rows.
        road->length = length;
        return road;
    }
};

// Compares axis by axis with an absolute tolerance of EPS, so a failure names the axis that is
// off.
void expect_point(const vec3_t& actual, const vec3_t& expected, const char* what)
{
    for (unsigned i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], EPS) << what << " axis " << i;
}

// The strips of every row of a road: half A, half B, right and left shoulder.
struct built_rows_t {
    // Row i of a strip lies at 2 * i and 2 * i + 1, with the vertex of larger z first on these
    // roads along +x.
    std::vector<segment_vertex_t> a, b, right, left;
};

// Runs the frame the way a build does: one init, then advance for the rows 0 to steps in rising
// order, each followed by the writer. There is one row more than there are steps, so a strip needs
// 2 * steps + 2 vertices; 2 steps give 3 rows and 6 vertices.
built_rows_t build_rows(const road_item_u& road, const road_look_t& look, uint32_t steps)
{
    built_rows_t rows;
    const size_t count = 2 * size_t(steps) + 2;
    rows.a.resize(count);
    rows.b.resize(count);
    rows.right.resize(count);
    rows.left.resize(count);
    road_curve_frame_t frame;
    frame.init(road, look, steps);
    for (uint32_t i = 0; i <= steps; ++i) {
        frame.advance(i, steps, road, look);
        // The writer gets pointers to the first of the two vertices of row i in each strip and
        // fills both, so the vectors must have their full size before the loop.
        road_surface_write_row(frame, (look.flags & ROAD_LOOK_ONE_WAY) != 0, 0x808080,
                               {&rows.a[2 * i], &rows.b[2 * i], &rows.right[2 * i], &rows.left[2 * i]});
    }
    return rows;
}

// The count is the length divided by the step, 15 m or 5 m with the half step flag, rounded to the
// nearest whole number. The cases lie on both sides of the rounding point: 7.4 / 15 = 0.49 gives 0
// and 7.5 / 15 = 0.5 gives 1, while 29 / 5 = 5.8 gives 6.
TEST_F(road_surface, the_step_count_follows_the_length_and_the_half_step)
{
    struct case_t {
        float length;
        bool half_step;
        uint32_t steps;
    };
    const case_t cases[] = {
        {7.4f, false, 0}, {7.5f, false, 1}, {15.1f, false, 2}, {2.4f, true, 0}, {2.5f, true, 1}, {29.0f, true, 6},
    };
    for (const case_t& c : cases) {
        road_item_u* road = straight(c.length);
        if (c.half_step) road->item_flags |= ROAD_HALF_STEP;
        EXPECT_EQ(road_surface_step_count(*road), c.steps) << c.length << (c.half_step ? " half step" : "");
    }
}

// With half width 3.5 and no median the halves meet at z 0 and end at 3.5 and -3.5, and each
// shoulder adds 1 m beyond. 29 m make 2 steps, so the rows lie 14.5 m apart, and v grows by 3 with
// each row.
TEST_F(road_surface, a_straight_road_has_rows_halves_and_shoulders_in_place)
{
    road_look_t& own = look(0);
    own.real1 = 3.5f;
    own.real2 = 0.0f;
    own.real3 = 0.0f;
    own.real4 = 1.0f;
    road_item_u* road = straight(29.0f);
    const uint32_t steps = road_surface_step_count(*road);
    // Stops the test on another count, since xs holds three rows and the index buffer below has
    // room for two strips of two steps only.
    ASSERT_EQ(steps, 2u);
    const built_rows_t rows = build_rows(*road, own, steps);
    const float xs[] = {0.0f, 14.5f, 29.0f};
    for (uint32_t i = 0; i <= steps; ++i) {
        const float x = xs[i];
        const float v = 3.0f * float(i);
        expect_point(rows.a[2 * i].position, vec3_t(x, 0, 3.5f), "half A outer");
        expect_point(rows.a[2 * i + 1].position, vec3_t(x, 0, 0), "half A inner");
        expect_point(rows.b[2 * i].position, vec3_t(x, 0, 0), "half B inner");
        expect_point(rows.b[2 * i + 1].position, vec3_t(x, 0, -3.5f), "half B outer");
        expect_point(rows.right[2 * i].position, vec3_t(x, 0, 4.5f), "right shoulder outer");
        expect_point(rows.right[2 * i + 1].position, vec3_t(x, 0, 3.5f), "right shoulder inner");
        expect_point(rows.left[2 * i].position, vec3_t(x, 0, -3.5f), "left shoulder inner");
        expect_point(rows.left[2 * i + 1].position, vec3_t(x, 0, -4.5f), "left shoulder outer");
        // One pair of u values for each strip, in the order of the strips array: the halves run
        // from centre u 0 to edge u 1, and both shoulders use the same narrow band from 1 to
        // 0.9375.
        const float us[][2] = {{1, 0}, {0, 1}, {1, 0.9375f}, {1, 0.9375f}};
        const std::vector<segment_vertex_t>* strips[] = {&rows.a, &rows.b, &rows.right, &rows.left};
        for (unsigned s = 0; s < 4; ++s) {
            for (unsigned k = 0; k < 2; ++k) {
                const segment_vertex_t& vertex = (*strips[s])[2 * i + k];
                EXPECT_NEAR(vertex.u, us[s][k], EPS) << "strip " << s << " row " << i << " vertex " << k;
                EXPECT_NEAR(vertex.v, v, EPS);
                expect_point(vertex.normal, vec3_t(0, 1, 0), "normal");
                // The writer was given 0x808080; the top byte is the opaque alpha it adds.
                EXPECT_EQ(vertex.colour, 0xFF808080u);
            }
        }
    }

    // Two strips of 2 steps with 6 indices per quad make 24.
    uint16_t indices[24];
    uint16_t* end = road_strip_indices(indices, 0, 0, steps);
    // The second strip goes on where the first one ended in the buffer, and its vertices start at
    // 2 * steps + 2 = 6, just after those of the first.
    end = road_strip_indices(end, 2 * steps + 2, 0, steps);
    ASSERT_EQ(end - indices, 24);
    const uint16_t expected[] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 6, 7, 8, 8, 7, 9, 8, 9, 10, 10, 9, 11};
    for (unsigned k = 0; k < 24; ++k) EXPECT_EQ(indices[k], expected[k]) << k;
    // Starting at step 1 leaves out one quad of the two: 6 indices remain and the first of them is
    // vertex 2, the start of row 1. A road with a transition piece needs its halves in this form.
    EXPECT_EQ(road_strip_indices(indices, 0, 1, steps) - indices, 6) << "a strip without its first quad";
    EXPECT_EQ(indices[0], 2);
}

// Each case changes one thing from the plain road. In a city a kerb of 1 m comes between the half
// and the sidewalk, so the sidewalk starts at 3.5 + 1 = 4.5. Bits 10 and 11 choose the right width
// and bits 8 and 9 the left one: 0 is 8 m, 1 is 12 m, 2 is 2 m and 3 is none. The sidewalk's u
// changes by 1 every 4 m, so 8 m run from 0 to 2 on the right and from 1 to -1 on the left.
TEST_F(road_surface, the_look_and_the_flags_change_the_rows)
{
    struct case_t {
        const char* name;
        uint32_t flags;
        uint32_t look_flags;
        int32_t right_height_cm;
        float v_step;
        // u of half A and half B (vertex 0, 1)
        float half_u[4];
        // z and u of the right then the left shoulder's vertices 0 and 1, and their rise
        float shoulder_z[4];
        float shoulder_u[4];
        float rise;
    };
    const case_t cases[] = {
        {"plain", 0, 0, 0, 3.0f, {1, 0, 0, 1}, {4.5f, 3.5f, -3.5f, -4.5f}, {1, 0.9375f, 1, 0.9375f}, 0},
        {"one way", 0, ROAD_LOOK_ONE_WAY, 0, 3.0f, {1, 0.5f, 0.5f, 0}, {4.5f, 3.5f, -3.5f, -4.5f},
         {1, 0.9375f, 1, 0.9375f}, 0},
        {"half step", ROAD_HALF_STEP, 0, 0, 1.0f, {1, 0, 0, 1}, {4.5f, 3.5f, -3.5f, -4.5f}, {1, 0.9375f, 1, 0.9375f},
         0},
        {"right height 30 cm", 0, 0, 30, 3.0f, {1, 0, 0, 1}, {4.5f, 3.5f, -3.5f, -4.5f}, {1, 0.9375f, 1, 0.9375f}, 0},
        {"city 8 m", ROAD_CITY, 0, 0, 3.0f, {1, 0, 0, 1}, {12.5f, 4.5f, -4.5f, -12.5f}, {2, 0, 1, -1}, 0.2f},
        {"city 12 m", ROAD_CITY | (1u << 10) | (1u << 8), 0, 0, 3.0f, {1, 0, 0, 1}, {16.5f, 4.5f, -4.5f, -16.5f},
         {3, 0, 1, -2}, 0.2f},
        {"city 2 m", ROAD_CITY | (2u << 10) | (2u << 8), 0, 0, 3.0f, {1, 0, 0, 1}, {6.5f, 4.5f, -4.5f, -6.5f},
         {0.5f, 0, 1, 0.5f}, 0.2f},
        {"city none", ROAD_CITY | (3u << 10) | (3u << 8), 0, 0, 3.0f, {1, 0, 0, 1}, {4.5f, 4.5f, -4.5f, -4.5f},
         {0, 0, 1, 1}, 0.2f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        road_look_t& own = look(0);
        own.real1 = 3.5f;
        own.real2 = 0.0f;
        own.real3 = 0.0f;
        own.real4 = 1.0f;
        own.flags = c.look_flags;
        road_item_u* road = straight(29.0f);
        road->item_flags = c.flags;
        // Side 0 is the right one and the field is in centimetres, so 30 raises the right edge to
        // y 0.3 while the left edge stays at 0.
        road->sides[0].height_offset = c.right_height_cm;
        const uint32_t steps = road_surface_step_count(*road);
        const built_rows_t rows = build_rows(*road, own, steps);
        const float y_right = float(c.right_height_cm) * 0.01f;
        EXPECT_NEAR(rows.a[0].u, c.half_u[0], EPS);
        EXPECT_NEAR(rows.a[1].u, c.half_u[1], EPS);
        EXPECT_NEAR(rows.b[0].u, c.half_u[2], EPS);
        EXPECT_NEAR(rows.b[1].u, c.half_u[3], EPS);
        EXPECT_NEAR(rows.a[0].position.y, y_right, EPS);
        EXPECT_NEAR(rows.b[1].position.y, 0.0f, EPS);
        // Vertex 2 is the first one of row 1, so its v is the growth over one step: 3 for a step
        // of about 15 m and 1 for a half step.
        EXPECT_NEAR(rows.a[2].v, c.v_step, EPS);
        // The rows divide the length evenly instead of keeping the nominal step: with the half
        // step flag 29 m become 6 steps of 4.833 m.
        EXPECT_NEAR(rows.a[2].position.x, 29.0f / float(steps), 1e-4f);
        const segment_vertex_t* shoulder[] = {&rows.right[0], &rows.right[1], &rows.left[0], &rows.left[1]};
        for (unsigned k = 0; k < 4; ++k) {
            EXPECT_NEAR(shoulder[k]->position.z, c.shoulder_z[k], EPS) << "shoulder vertex " << k;
            EXPECT_NEAR(shoulder[k]->u, c.shoulder_u[k], EPS) << "shoulder vertex " << k;
            // The first two entries belong to the right shoulder and follow the right height; the
            // 0.2 m rise of a city sidewalk comes on top of it.
            EXPECT_NEAR(shoulder[k]->position.y, (k < 2 ? y_right : 0.0f) + c.rise, EPS) << "shoulder vertex " << k;
        }
    }
}

// The road starts with the median and the edge heights of the road before it and reaches its own
// at its last row, linearly over the rows. With 3 steps, row 1 has a median of 1.333, a right
// height of 0.333 and a left height of -0.067.
TEST_F(road_surface, medians_and_heights_taper_from_the_previous_road)
{
    look(0).real2 = 2.0f;
    look(1).real2 = 1.0f;
    node_item_u* a = add_node(vec3_t(-30, 0, 0));
    node_item_u* b = add_node(vec3_t(0, 0, 0));
    node_item_u* c = add_node(vec3_t(44, 0, 0));
    a->direction = b->direction = c->direction = vec3_t(1, 0, 0);
    road_item_u* previous = add_road();
    previous->road_type = 1;
    previous->sides[0].height_offset = 50;
    // The end node of this road is the start node of the next one, and that shared node is all
    // that tells the frame which road comes before.
    previous->set_nodes(a, b);
    road_item_u* road = add_road();
    road->sides[1].height_offset = -20;
    road->set_nodes(b, c);
    road->length = 44.0f;
    const uint32_t steps = road_surface_step_count(*road);
    // 44 / 15 = 2.93 rounds to 3.
    ASSERT_EQ(steps, 3u);

    road_curve_frame_t frame;
    frame.init(*road, look(0), steps);
    EXPECT_EQ(frame.median_tapers, 1);
    EXPECT_EQ(frame.heights_taper, 1);
    EXPECT_NEAR(frame.median_target, 2.0f, EPS);
    for (uint32_t i = 0; i <= steps; ++i) {
        frame.advance(i, steps, *road, look(0));
        const float share = float(i) / float(steps);
        EXPECT_NEAR(frame.median_half_width, 1.0f + share, 1e-5f) << "row " << i;
        EXPECT_NEAR(frame.y_right, 0.5f - 0.5f * share, 1e-5f) << "row " << i;
        EXPECT_NEAR(frame.y_left, -0.2f * share, 1e-5f) << "row " << i;
    }
    // Exact comparison is meant from here on. A following road starts from the stored values
    // themselves, so a last row that is off by a rounding error would leave a crack at the joint.
    EXPECT_EQ(frame.t, 1.0f);
    EXPECT_EQ(frame.median_half_width, 2.0f) << "the taper ends exactly on the road's own value";
    EXPECT_EQ(frame.y_right, 0.0f);
    // The expected value is the same product of centimetres and 0.01f, because the literal -0.2f
    // need not have the same bits.
    EXPECT_EQ(frame.height_left, -20.0f * 0.01f) << "the heights end exactly on the road's own values";
    expect_point(frame.point, c->position, "the last row lies at the end node");

    road_curve_frame_t same;
    // With equal type and heights there is nothing to blend, so init must clear both taper flags
    // and give the road's own median before any advance.
    previous->road_type = 0;
    previous->sides[0].height_offset = 0;
    previous->sides[1].height_offset = -20;
    same.init(*road, look(0), steps);
    EXPECT_EQ(same.median_tapers, 0) << "a previous road of the same type";
    EXPECT_EQ(same.heights_taper, 0) << "a previous road of the same heights";
    EXPECT_EQ(same.median_half_width, 2.0f);
}

// One row of the surface on the plain straight road of look 0, half width 3.5 m, at x 0.
struct one_row_t {
    // Keeps the frame together with the storage of the row written from it.
    road_curve_frame_t frame;
    segment_vertex_t a[2], b[2];
    // The two null pointers stand for the shoulders, so only the halves are written. The result
    // points into this object and must not outlive it.
    road_surface_row_t surface() { return {a, b, nullptr, nullptr}; }
};

TEST_F(road_surface, the_median_continues_the_halves_inward)
{
    road_look_t& own = look(0);
    own.real1 = 3.5f;
    own.real2 = 1.5f;
    own.real3 = 0.0f;
    own.real4 = 1.0f;
    road_item_u* road = straight(29.0f);
    one_row_t row;
    row.frame.init(*road, own, 2);
    row.frame.advance(1, 2, *road, own);
    // Must come before road_median_write_row, which takes the inner vertices of the halves from
    // this row.
    road_surface_write_row(row.frame, false, 0x808080, row.surface());
    expect_point(row.a[0].position, vec3_t(14.5f, 0, 5.0f), "half A outer at the median plus half width");
    segment_vertex_t right[2], left[2], median[2];
    road_median_write_row(row.frame, 0x808080, row.surface(), right, left, median);
    expect_point(right[0].position, vec3_t(14.5f, 0, 1.5f), "right edge from half A's inner vertex");
    expect_point(right[1].position, vec3_t(14.5f, 0, 0.5f), "right edge to r");
    EXPECT_NEAR(right[0].u, 0.0f, EPS);
    // A half covers one unit of u over 3.5 m, so 1 m further inward is 1 / 3.5 = 0.286 below the
    // centre u of 0.
    EXPECT_NEAR(right[1].u, -1.0f / 3.5f, EPS);
    expect_point(left[0].position, vec3_t(14.5f, 0, -0.5f), "left edge from r");
    expect_point(left[1].position, vec3_t(14.5f, 0, -1.5f), "left edge to half B's inner vertex");
    EXPECT_NEAR(left[0].u, 1.0f / 3.5f, EPS);
    EXPECT_NEAR(left[1].u, 0.0f, EPS);
    expect_point(median[0].position, vec3_t(14.5f, 0, 0.5f), "median surface right");
    expect_point(median[1].position, vec3_t(14.5f, 0, -0.5f), "median surface left");
    EXPECT_EQ(median[0].u, 0.0f);
    EXPECT_EQ(median[1].v, 0.0f);
    EXPECT_EQ(median[0].colour, 0xFF808080u);
}

// The 1 m of kerb on each side consists of three strips: 0.5 m of flat gutter next to the half, an
// upright face 0.2 m high and 0.5 m of kerb top. The left side has no sidewalk here and still gets
// its kerb.
TEST_F(road_surface, city_kerbs_rise_beside_both_halves)
{
    road_look_t& own = look(0);
    own.real1 = 3.5f;
    own.real2 = 0.0f;
    road_item_u* road = straight(29.0f);
    road->item_flags = ROAD_CITY | (3u << 8);
    // Lifts the three right strips by 0.3 m and leaves the left ones at 0, so a height taken from
    // the wrong side shows.
    road->sides[0].height_offset = 30;
    one_row_t row;
    row.frame.init(*road, own, 2);
    row.frame.advance(0, 2, *road, own);
    road_surface_write_row(row.frame, false, 0x808080, row.surface());
    segment_vertex_t kerbs[ROAD_KERB_STRIPS][2];
    segment_vertex_t* const strips[ROAD_KERB_STRIPS] = {kerbs[0], kerbs[1], kerbs[2], kerbs[3], kerbs[4], kerbs[5]};
    // Starts from the outer vertices of the halves, z 3.5 and -3.5, so it needs the row written
    // just before.
    road_kerbs_write_row(row.frame, 0x808080, row.surface(), strips);
    const float yr = 0.3f;
    // z, y and u of each strip's vertices 0 and 1, then the normal's z.
    const float expected[ROAD_KERB_STRIPS][7] = {
        {4.5f, yr + 0.2f, 0.0f, 4.0f, yr + 0.2f, 0.33333334f, 0},
        {4.0f, yr, 0.33333334f, 4.0f, yr + 0.2f, 0.6666667f, -1},
        {4.0f, yr, 0.6666667f, 3.5f, yr, 1.0f, 0},
        {-3.5f, 0, 1.0f, -4.0f, 0, 0.6666667f, 0},
        {-4.0f, 0, 0.6666667f, -4.0f, 0.2f, 0.33333334f, 1},
        {-4.0f, 0.2f, 0.33333334f, -4.5f, 0.2f, 0.0f, 0},
    };
    for (unsigned s = 0; s < ROAD_KERB_STRIPS; ++s) {
        for (unsigned k = 0; k < 2; ++k) {
            // Each vertex k takes three numbers from the expected row, at 3 * k; entry 6 is the
            // normal's z, which both vertices share. On the upright faces it points towards the
            // road, -1 on the right and 1 on the left.
            EXPECT_NEAR(kerbs[s][k].position.z, expected[s][3 * k], EPS) << "strip " << s << " vertex " << k;
            EXPECT_NEAR(kerbs[s][k].position.y, expected[s][3 * k + 1], EPS) << "strip " << s << " vertex " << k;
            EXPECT_NEAR(kerbs[s][k].u, expected[s][3 * k + 2], EPS) << "strip " << s << " vertex " << k;
            EXPECT_NEAR(kerbs[s][k].normal.z, expected[s][6], EPS) << "strip " << s;
        }
    }
    // The indices go out in mirrored pairs, strip s with strip 5 - s, from the kerb tops inward to
    // the gutters.
    const unsigned order[] = {0, 5, 1, 4, 2, 3};
    for (unsigned s = 0; s < ROAD_KERB_STRIPS; ++s) EXPECT_EQ(ROAD_KERB_INDEX_ORDER[s], order[s]);
}

// Edge lines and dividers are 0.16 m wide and centred at multiples of 4.5 m from the median edge:
// 2 + 4.5 = 6.5, then 11 and 15.5. Flag B adds dividers inside the edge lines, and flag A moves
// the edge lines out to 15.5. The list order matters as well, since the writer fills the strips in
// that order.
TEST_F(road_surface, each_marking_lies_in_its_band_with_its_texture)
{
    struct strip_t {
        float z0, z1, u0, u1;
        bool half_v;
    };
    struct case_t {
        const char* name;
        int32_t edge_style, centre_style;
        uint32_t flags;
        std::vector<strip_t> strips;
    };
    const float a = 0.578125f, b = 0.328125f;
    const case_t cases[] = {
        {"double centre line", 0, 1, 0, {{2.24f, 2.04f, 1, 0.7421875f, false}, {-2.04f, -2.24f, 1, 0.7421875f, false}}},
        {"single centre line", 0, 2, 0, {{2.08f, 1.92f, a, b, true}}},
        {"edge lines style 1", 1, 0, 0, {{6.58f, 6.42f, 0.265625f, 0, true}, {-6.42f, -6.58f, 0.265625f, 0, true}}},
        {"edge lines style 2 with dividers", 2, 0, ROAD_LOOK_FLAG_B,
         {{11.08f, 10.92f, a, b, true}, {-10.92f, -11.08f, a, b, true}, {6.58f, 6.42f, a, b, true},
          {-6.42f, -6.58f, a, b, true}}},
        {"wide dividers", 2, 0, ROAD_LOOK_FLAG_A | ROAD_LOOK_FLAG_B,
         {{15.58f, 15.42f, a, b, true}, {-15.42f, -15.58f, a, b, true}, {11.08f, 10.92f, a, b, true},
          {-10.92f, -11.08f, a, b, true}, {-6.42f, -6.58f, b, a, true}, {6.58f, 6.42f, b, a, true}}},
        {"wide flag alone", 1, 0, ROAD_LOOK_FLAG_A, {{15.58f, 15.42f, 0.265625f, 0, true}, {-15.42f, -15.58f, 0.265625f, 0, true}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        road_look_t& own = look(0);
        // Wide enough for the outermost band: the half ends at 2 + 16 = 18 and that band at 15.58.
        own.real1 = 16.0f;
        own.real2 = 2.0f;
        own.int1 = c.edge_style;
        own.int2 = c.centre_style;
        own.flags = c.flags;
        // Stops the test on a mismatch, because the storage below is sized from the expected list
        // and further strips would be written past its end.
        ASSERT_EQ(road_marking_strip_count(own), c.strips.size());
        road_item_u* road = straight(29.0f);
        road_curve_frame_t frame;
        frame.init(*road, own, 2);
        frame.advance(0, 2, *road, own);
        // Row 1 is the one that gets written; at row 0 v would be 0 for every marking and could
        // not show which of them run at half the rate.
        frame.advance(1, 2, *road, own);
        std::vector<segment_vertex_t> rows(2 * c.strips.size());
        std::vector<segment_vertex_t*> strips;
        // The pointers stay good because rows has its final size and is not resized afterwards.
        for (size_t s = 0; s < c.strips.size(); ++s) strips.push_back(&rows[2 * s]);
        road_markings_write_row(frame, own, 0x808080, strips.data());
        for (size_t s = 0; s < c.strips.size(); ++s) {
            const strip_t& e = c.strips[s];
            EXPECT_NEAR(rows[2 * s].position.z, e.z0, EPS) << "strip " << s;
            EXPECT_NEAR(rows[2 * s + 1].position.z, e.z1, EPS) << "strip " << s;
            EXPECT_NEAR(rows[2 * s].u, e.u0, EPS) << "strip " << s;
            EXPECT_NEAR(rows[2 * s + 1].u, e.u1, EPS) << "strip " << s;
            // The surface's v is 3 at row 1. Only the double centre line follows it, the other
            // markings advance at half that rate.
            EXPECT_NEAR(rows[2 * s].v, e.half_v ? 1.5f : 3.0f, EPS) << "strip " << s;
            EXPECT_NEAR(rows[2 * s].position.x, 14.5f, EPS) << "strip " << s;
        }
    }
}

// Slot 3 holds both halves, hence twice the numbers of one strip. The median adds two edge strips
// in slot 2 and its surface in slot 5, the centre line fills slot 4 with one or two strips, and
// the six kerb strips give 6 * 6 = 36 vertices in slot 8. A side without a sidewalk leaves its
// slot at 0.
TEST_F(road_surface, the_sizing_pass_counts_each_slot)
{
    struct case_t {
        const char* name;
        uint32_t flags;
        float median;
        int32_t centre_style;
        uint32_t vertices[ROAD_SURFACE_SLOTS];
        uint32_t indices[ROAD_SURFACE_SLOTS];
    };
    // Two steps: a strip has 6 vertices and 12 indices.
    const case_t cases[] = {
        {"plain", 0, 0.0f, 0, {6, 6, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0}, {12, 12, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"median and double centre line", 0, 1.5f, 1,
         {6, 6, 12, 12, 12, 6, 0, 0, 0, 0, 0, 0}, {12, 12, 24, 24, 24, 12, 0, 0, 0, 0, 0, 0}},
        {"city without a left sidewalk", ROAD_CITY | (3u << 8), 0.0f, 2,
         {6, 0, 0, 12, 6, 0, 0, 0, 36, 0, 0, 0}, {12, 0, 0, 24, 12, 0, 0, 0, 72, 0, 0, 0}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        road_look_t& own = look(0);
        own.real2 = c.median;
        own.int2 = c.centre_style;
        road_item_u* road = straight(29.0f);
        road->item_flags = c.flags;
        const road_surface_sizes_t sizes = road_surface_size(*road, own, 2);
        for (uint32_t slot = 0; slot < ROAD_SURFACE_SLOTS; ++slot) {
            EXPECT_EQ(sizes.vertices[slot], c.vertices[slot]) << "slot " << slot;
            EXPECT_EQ(sizes.indices[slot], c.indices[slot]) << "slot " << slot;
        }
        EXPECT_EQ(sizes.transition, 0);
        EXPECT_TRUE(road_surface_sizes_fit(sizes, *road));
    }
}

// The piece covers the first quad of both halves: 2 quads with 4 vertices and 6 indices each. The
// surface therefore drops from 24 indices to 24 - 2 * 6 = 12, or the first step would be drawn
// twice.
TEST_F(road_surface, a_road_of_another_shader_before_adds_the_transition_piece)
{
    node_item_u* a = add_node(vec3_t(-30, 0, 0));
    node_item_u* b = add_node(vec3_t(0, 0, 0));
    node_item_u* c = add_node(vec3_t(29, 0, 0));
    road_item_u* previous = add_road();
    previous->set_nodes(a, b);
    road_item_u* road = add_road();
    road->set_nodes(b, c);
    road->length = 29.0f;
    EXPECT_EQ(road_surface_size(*road, look(0), 2).transition, 0) << "the same road shader";
    previous->road_shader = 4;
    const road_surface_sizes_t sizes = road_surface_size(*road, look(0), 2);
    EXPECT_EQ(sizes.transition, 1);
    EXPECT_EQ(sizes.vertices[ROAD_SLOT_TRANSITION], 8u);
    EXPECT_EQ(sizes.indices[ROAD_SLOT_TRANSITION], 12u);
    EXPECT_EQ(sizes.indices[ROAD_SLOT_SURFACE], 12u) << "each half loses its first quad";
}

// Below a half width of 5 m one texture spans both halves, u 0 to 0.5 on half A and 0.5 to 1 on
// half B. From 5 m on each half starts at 0 and ends at 1 for 5 m and at 2 for 10 m. v runs from 1
// at row 0 to 0 at row 1.
TEST_F(road_surface, the_transition_piece_copies_the_first_rows_with_fixed_texture)
{
    struct case_t {
        float half_width;
        float u1, u4, u5;
    };
    const case_t cases[] = {{4.9f, 0.5f, 0.5f, 1}, {5.0f, 1, 0, 1}, {10.0f, 2, 0, 2}};
    for (const case_t& c : cases) {
        look(0).real1 = c.half_width;
        look(0).real2 = 0.0f;
        road_item_u* road = straight(29.0f);
        const built_rows_t rows = build_rows(*road, look(0), 2);
        segment_vertex_t piece[8];
        uint16_t indices[12];
        // Reads the first four vertices of each half, which are rows 0 and 1, so the road must
        // have at least one step.
        road_transition_write(c.half_width, rows.a.data(), rows.b.data(), piece, indices);
        for (unsigned k = 0; k < 4; ++k) {
            expect_point(piece[k].position, rows.a[k].position, "from half A");
            expect_point(piece[4 + k].position, rows.b[k].position, "from half B");
        }
        EXPECT_EQ(piece[0].u, 0.0f);
        EXPECT_EQ(piece[0].v, 1.0f);
        EXPECT_EQ(piece[1].u, c.u1) << c.half_width;
        EXPECT_EQ(piece[2].v, 0.0f);
        EXPECT_EQ(piece[4].u, c.u4) << c.half_width;
        EXPECT_EQ(piece[5].u, c.u5) << c.half_width;
        EXPECT_EQ(piece[7].v, 0.0f);
        const uint16_t expected[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
        for (unsigned k = 0; k < 12; ++k) EXPECT_EQ(indices[k], expected[k]);
    }
}

// 82000 m in steps of 5 m are 16400 steps. Each half then has 2 * 16401 = 32802 vertices and the
// slot 65604, more than the 65536 that a 16-bit index can tell apart.
TEST_F(road_surface, a_slot_past_the_16_bit_indices_fails_the_build)
{
    road_item_u* road = straight(29.0f);
    road->item_flags = ROAD_HALF_STEP;
    // Only the length field grows. The nodes stay 29 m apart, which is enough because the sizing
    // reads no positions and no vertices are written.
    road->length = 82000.0f;
    const uint32_t steps = road_surface_step_count(*road);
    const road_surface_sizes_t sizes = road_surface_size(*road, look(0), steps);
    EXPECT_GT(sizes.vertices[ROAD_SLOT_SURFACE], ROAD_SLOT_MAX_VERTICES);
    // Removes earlier messages, so that the text found below can only come from the failed fit.
    log.clear();
    EXPECT_FALSE(road_surface_sizes_fit(sizes, *road));
    EXPECT_TRUE(log.contains("more than 16-bit indices reach"));

    road->length = 1e30f;
    EXPECT_EQ(road_surface_step_count(*road), UINT32_MAX) << "a length past any road keeps the largest count";
    // Counted in 32 bits, 2 * UINT32_MAX + 2 wraps to 0 and would seem to fit, so the size must
    // stay too large even for this step count.
    EXPECT_FALSE(road_surface_sizes_fit(road_surface_size(*road, look(0), UINT32_MAX), *road));
}

}  // namespace
}  // namespace zelvo
