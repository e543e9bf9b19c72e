// Axis-aligned boxes, spheres and the projection matrices.
#include <cfloat>
#include <cmath>

#include "geometry_test_support.h"
#include "zxcore/geometry/aabox.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

using namespace geometry_test;

const aabox_t unit_box(vec3_t(0, 0, 0), vec3_t(1, 1, 1));

TEST(aabox, containment_and_intersection)
{
    // Containment compares strictly on each axis, for points and for boxes, whereas the box
    // intersection below accepts equal limits.
    EXPECT_TRUE(unit_box.contains(vec3_t(0.5f, 0.5f, 0.5f)));
    EXPECT_FALSE(unit_box.contains(vec3_t(1, 0.5f, 0.5f))) << "a point on a face is outside";
    EXPECT_FALSE(unit_box.contains(vec3_t(0.5f, -0.1f, 0.5f)));
    EXPECT_TRUE(unit_box.contains(aabox_t(vec3_t(0.1f, 0.1f, 0.1f), vec3_t(0.9f, 0.9f, 0.9f))));
    EXPECT_FALSE(unit_box.contains(aabox_t(vec3_t(0, 0.1f, 0.1f), vec3_t(0.9f, 0.9f, 0.9f)))) << "strict";

    EXPECT_TRUE(unit_box.intersects(aabox_t(vec3_t(1, 0, 0), vec3_t(2, 1, 1)))) << "sharing a face";
    EXPECT_TRUE(unit_box.intersects(aabox_t(vec3_t(-1, -1, -1), vec3_t(3, 3, 3))));
    // A gap on one axis is enough to separate two boxes, even though they overlap fully in x and
    // y.
    EXPECT_FALSE(unit_box.intersects(aabox_t(vec3_t(0, 0, 1.01f), vec3_t(1, 1, 2))));

    // The test grows the box by the radius and asks whether the centre is strictly inside. The
    // limit in z is 1 + 0.5 = 1.5, so 1.4 passes and 1.5 does not.
    EXPECT_TRUE(unit_box.intersects(sphere_t(vec3_t(0.5f, 0.5f, 1.4f), 0.5f)));
    EXPECT_FALSE(unit_box.intersects(sphere_t(vec3_t(0.5f, 0.5f, 1.5f), 0.5f))) << "touching is outside";
    // The centre at 1.6 is inside the limit of 1.7 on both axes, yet its distance to the box edge
    // is about 0.85, more than the radius of 0.7.
    EXPECT_TRUE(unit_box.intersects(sphere_t(vec3_t(1.6f, 1.6f, 0.5f), 0.7f)))
        << "the grown box, not the exact sphere: a corner region counts";
}

TEST(aabox, corners_centre_and_moves)
{
    const aabox_t b(vec3_t(-1, -2, -3), vec3_t(1, 2, 3));
    // The index is read as bits: bit 0 picks max for x, bit 1 for y and bit 2 for z, so 0 is min
    // and 7 is max.
    EXPECT_EQ(vec3_t(-1, -2, -3), b.get_corner(0));
    EXPECT_EQ(vec3_t(1, -2, -3), b.get_corner(1));
    EXPECT_EQ(vec3_t(-1, 2, -3), b.get_corner(2));
    EXPECT_EQ(vec3_t(-1, -2, 3), b.get_corner(4));
    EXPECT_EQ(vec3_t(1, 2, 3), b.get_corner(7));

    aabox_t m = b;
    m.translate(vec3_t(1, 2, 3));
    EXPECT_EQ(vec3_t(0, 0, 0), m.min);
    EXPECT_EQ(vec3_t(1, 2, 3), m.get_center());
    // After the move the box runs from the origin to (2, 4, 6). Scaling about the origin therefore
    // leaves min where it is and doubles max.
    m.scale(2.0f);
    EXPECT_EQ(vec3_t(4, 8, 12), m.max);
    // The two corners are multiplied as they stand and not sorted afterwards, so the negative
    // factor leaves max.z below min.z.
    m.scale(vec3_t(0.5f, 1, -1));
    EXPECT_EQ(vec3_t(2, 8, -12), m.max) << "component-wise about the origin";

    struct case_t {
        float s;
        float min, max;
    };
    // The box 2..6 along each axis, scaled about its centre 4.
    for (const case_t& c : {case_t{1, 2, 6}, case_t{1.5f, 0, 8}, case_t{0.5f, 4, 4}, case_t{0, 6, 2}}) {
        SCOPED_TRACE(c.s);
        aabox_t k(vec3_t(2, 2, 2), vec3_t(6, 6, 6));
        // Each face moves away from the centre by (s - 1) times the full size of 4. A factor of
        // 1.5 moves them by 2, giving 0..8; 0.5 brings both to the centre; 0 carries them past
        // each other to 6 and 2.
        k.scale_local(c.s);
        EXPECT_EQ(vec3_t(c.min, c.min, c.min), k.min);
        EXPECT_EQ(vec3_t(c.max, c.max, c.max), k.max);
    }
}

TEST(aabox, growing_from_empty)
{
    aabox_t b;
    // With min at the largest float, the first point added is smaller on each axis and replaces
    // it, so growing needs no special first step.
    b.set_reverse_extents();
    EXPECT_TRUE(b.is_empty());
    EXPECT_EQ(vec3_t(FLT_MAX, FLT_MAX, FLT_MAX), b.min);
    b.enlarge(vec3_t(1, 2, 3));
    EXPECT_EQ(vec3_t(1, 2, 3), b.min);
    EXPECT_EQ(vec3_t(1, 2, 3), b.max);
    // The limits move separately: x lowers min, y raises max, and z equals both and changes
    // nothing.
    b.enlarge(vec3_t(-1, 5, 3));
    EXPECT_EQ(vec3_t(-1, 2, 3), b.min);
    EXPECT_EQ(vec3_t(1, 5, 3), b.max);

    aabox_t empty;
    empty.set_reverse_extents();
    const aabox_t before = b;
    b.enlarge(empty);
    EXPECT_EQ(before.min, b.min) << "an empty box adds nothing";
    EXPECT_EQ(before.max, b.max);
    // Starting from the empty state, the first box is taken over as it is.
    empty.enlarge(unit_box);
    EXPECT_EQ(unit_box.min, empty.min);
    EXPECT_EQ(unit_box.max, empty.max);
}

TEST(aabox, transforms_bound_the_moved_corners)
{
    aabox_t b(vec3_t(0, 0, 0), vec3_t(2, 1, 1));
    // The turn is about the origin, so the box leaves its place: the corner (2, 1) goes to (-1,
    // 2), and the new limits are taken from the turned corners.
    b.rotate(axis_angle(0, 0, 1, 90));
    EXPECT_TRUE(near_vec(vec3_t(-1, 0, 0), b.min));
    EXPECT_TRUE(near_vec(vec3_t(0, 2, 1), b.max));

    aabox_t r(vec3_t(0, 0, 0), vec3_t(2, 2, 2));
    // The turn is about the box's own centre (1, 1, 1). The 2 by 2 square in x and z then reaches
    // half its diagonal, the root of 2, from the centre, and y is unchanged.
    r.rotate_local(axis_angle(0, 1, 0, 45));
    const float h = std::sqrt(2.0f);
    EXPECT_TRUE(near_vec(vec3_t(1 - h, 0, 1 - h), r.min));
    EXPECT_TRUE(near_vec(vec3_t(1 + h, 2, 1 + h), r.max));

    mat4_t m;
    matrix_set_translate(&m, vec3_t(5, 0, 0));
    // The scaling acts on a point before the translation: x = 1 becomes 2 and then 7. In the other
    // order the box would run from 10 to 12.
    matrix_scale_left(&m, vec3_t(2, 3, -1));
    aabox_t t(vec3_t(0, 0, 0), vec3_t(1, 1, 1));
    t.transform(m);
    // The factor of -1 turns z = 0..1 into -1..0, and the limits come out in order because they
    // are taken again from the moved corners.
    EXPECT_TRUE(near_vec(vec3_t(5, 0, -1), t.min));
    EXPECT_TRUE(near_vec(vec3_t(7, 3, 0), t.max));

    aabox_t empty;
    empty.set_reverse_extents();
    // The empty box has to be recognised before any arithmetic: its limit FLT_MAX times 2 would
    // overflow to infinity.
    empty.transform(m);
    empty.rotate_local(axis_angle(1, 0, 0, 30));
    EXPECT_TRUE(empty.is_empty());
    EXPECT_EQ(vec3_t(FLT_MAX, FLT_MAX, FLT_MAX), empty.min) << "the empty box stays empty";
}

TEST(sphere, points_spheres_and_segments)
{
    const sphere_t s(vec3_t(0, 0, 0), 2);
    // The distance is the root of 3, about 1.73, which is below the radius of 2.
    EXPECT_TRUE(s.contains(vec3_t(1, 1, 1)));
    EXPECT_FALSE(s.contains(vec3_t(2, 0, 0))) << "the surface is outside";
    EXPECT_TRUE(s.intersects(sphere_t(vec3_t(3.9f, 0, 0), 2)));
    // The centres are 4 apart, exactly the sum of the radii, so spheres that just touch do not
    // intersect.
    EXPECT_FALSE(s.intersects(sphere_t(vec3_t(4, 0, 0), 2)));

    struct case_t {
        const char* name;
        vec3_t a, b;
        bool expected;
    };
    // The line through a and b runs through the centre in the cases pointing away and stopping
    // short, so the nearest point has to be limited to the segment. The cases of no length have no
    // direction to project on and are decided as a single point.
    const case_t cases[] = {
        {"passing through", {-5, 1, 0}, {5, 1, 0}, true},
        {"passing beside", {-5, 2.5f, 0}, {5, 2.5f, 0}, false},
        {"a inside, b far behind", {1, 0, 0}, {100, 0, 0}, true},
        {"pointing away", {5, 0, 0}, {10, 0, 0}, false},
        {"stopping short", {-10, 0, 0}, {-3, 0, 0}, false},
        {"ending inside", {-10, 0, 0}, {-1, 0, 0}, true},
        {"no length, outside", {5, 0, 0}, {5, 0, 0}, false},
        {"no length, inside", {1, 0, 0}, {1, 0, 0}, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, s.intersects(c.a, c.b));
    }

    sphere_t m = s;
    m.translate(vec3_t(1, 2, 3));
    // Scaling changes the radius, 2 * 1.5 = 3, and leaves the centre where it is, unlike the scale
    // of a box.
    m.scale(1.5f);
    EXPECT_EQ(vec3_t(1, 2, 3), m.center);
    EXPECT_EQ(3.0f, m.radius);
}

TEST(sphere, enlarging_covers_both)
{
    sphere_t a(vec3_t(0, 0, 0), 1);
    // The other sphere reaches 0.5 + 0.25 = 0.75 from this centre, within the radius of 1.
    a.enlarge(sphere_t(vec3_t(0.5f, 0, 0), 0.25f));
    EXPECT_EQ(vec3_t(0, 0, 0), a.center) << "the other inside changes nothing";
    EXPECT_EQ(1.0f, a.radius);
    a.enlarge(sphere_t(vec3_t(1, 0, 0), 5));
    EXPECT_EQ(vec3_t(1, 0, 0), a.center) << "this inside the other becomes the other";
    EXPECT_EQ(5.0f, a.radius);

    sphere_t b(vec3_t(0, 0, 0), 1);
    // Neither sphere covers the other. Together they span -1..5 along X, which gives the centre 2
    // and the radius 3.
    b.enlarge(sphere_t(vec3_t(4, 0, 0), 1));
    EXPECT_TRUE(near_vec(vec3_t(2, 0, 0), b.center));
    EXPECT_FLOAT_EQ(3.0f, b.radius);
    sphere_t same(vec3_t(1, 1, 1), 2);
    // Both centres coincide, so there is no direction between them to divide out, and the argument
    // is also the object being changed.
    same.enlarge(same);
    EXPECT_EQ(vec3_t(1, 1, 1), same.center);
    EXPECT_EQ(2.0f, same.radius);
}

// The depth a point at view distance z (along -Z) ends at after the projection and the
// division by w.
float projected_depth(const mat4_t& m, float distance)
{
    // The view looks along -Z, so the distance is negated. The small x and y keep the point off
    // the axis, and the depth must not depend on them.
    const vec4_t h = transform_homogeneous(m, vec3_t(0.3f, -0.2f, -distance));
    return h.z / h.w;
}

TEST(projection, perspective_maps_near_and_far_to_the_depth_range)
{
    const rect_t screen{0, 800, 0, 600};
    struct case_t {
        float near, far, fov;
    };
    for (const case_t& c : {case_t{1, 1000, 90}, case_t{0.1f, 50, 60}, case_t{2, 3, 120}}) {
        SCOPED_TRACE(testing::Message() << c.near << ".." << c.far << " fov " << c.fov);
        mat4_t m, mi;
        r_frustum_projection_matrix(&m, screen, c.near, c.far, c.fov);
        EXPECT_NEAR(-1.0f, projected_depth(m, c.near), 1e-4f);
        EXPECT_NEAR(1.0f, projected_depth(m, c.far), 1e-3f);
        // Depth is not linear in distance: its middle, 0, lies at 2nf / (n + f). For 1..1000 that
        // is about 2, so half of the depth range is spent on the first unit behind the near plane.
        EXPECT_NEAR(0.0f, projected_depth(m, 2 * c.near * c.far / (c.near + c.far)), 1e-4f);
        // The edge of the field of view along the wider side maps to x = 1.
        const float half = std::tan(c.fov * 0.5f * 0.017453292f);
        // At distance 5 the view is half * 5 wide to each side. The factor 0.75 is 600 / 800,
        // which gives the matching upper edge.
        const vec4_t edge = transform_homogeneous(m, vec3_t(half * 5, 0.75f * half * 5, -5));
        EXPECT_NEAR(1.0f, edge.x / edge.w, 1e-5f);
        EXPECT_NEAR(1.0f, edge.y / edge.w, 1e-5f);
        // The inverse takes the projected point back.
        r_frustum_projection_inverse_matrix(&mi, screen, c.near, c.far, c.fov);
        mat4_t product;
        mult_matrix_matrix(&product, m, mi);
        EXPECT_TRUE(near_matrix(identity_matrix(), product, 1e-4f));
    }
    mat4_t m;
    r_frustum_projection_matrix(&m, screen, 1, 1000, 90);
    // The scale for the wider side is 1 / tan(45°) = 1, and the narrower side gets it multiplied
    // by 800 / 600.
    EXPECT_FLOAT_EQ(1.0f, m.m[0]);
    EXPECT_FLOAT_EQ(4.0f / 3.0f, m.m[5]);
    // The last row makes w equal to -z, the view distance, which is what the division by w relies
    // on.
    EXPECT_EQ(-1.0f, m.m[14]);
    EXPECT_EQ(0.0f, m.m[15]);
    // A tall rectangle puts the field of view on its height; its position does not count.
    r_frustum_projection_matrix(&m, rect_t{100, 400, 900, 300}, 1, 1000, 90);
    // The rectangle is 300 wide and 600 high, although its vertical limits are given in descending
    // order. The height gets the factor 1 and the width 600 / 300 = 2.
    EXPECT_FLOAT_EQ(2.0f, m.m[0]);
    EXPECT_FLOAT_EQ(1.0f, m.m[5]);
}

TEST(projection, orthographic_maps_the_box_to_the_unit_cube)
{
    // The last two limits are in descending order here too, and still -1 maps to the lower edge
    // and 5 to the upper one.
    const rect_t r{-4, 12, 5, -1};
    const float near = 0.5f, far = 40;
    mat4_t m, mi, product;
    r_ortho_projection_matrix(&m, r, near, far);
    EXPECT_TRUE(near_vec(vec3_t(-1, -1, -1), transform_point(m, vec3_t(-4, -1, -near))));
    EXPECT_TRUE(near_vec(vec3_t(1, 1, 1), transform_point(m, vec3_t(12, 5, -far))));
    r_ortho_projection_inverse_matrix(&mi, r, near, far);
    mult_matrix_matrix(&product, m, mi);
    EXPECT_TRUE(near_matrix(identity_matrix(), product, 1e-5f));
    mult_matrix_matrix(&product, mi, m);
    EXPECT_TRUE(near_matrix(identity_matrix(), product, 1e-5f));
}

TEST(projection, volumes_of_no_size_are_refused)
{
    struct case_t {
        const char* name;
        rect_t r;
        float near, far, fov;
        // The orthographic matrices take no field of view and do not divide by the distance, so
        // the last three cases are valid volumes for them.
        bool ortho_ok;
    };
    const case_t cases[] = {
        {"no width", {5, 5, 0, 10}, 1, 100, 90, false},
        {"no height", {0, 10, 3, 3}, 1, 100, 90, false},
        {"near = far", {0, 10, 0, 10}, 7, 7, 90, false},
        {"no field of view", {0, 10, 0, 10}, 1, 100, 0, true},
        {"near at the eye", {0, 10, 0, 10}, 0, 100, 90, true},
        {"field of view of 180", {0, 10, 0, 10}, 1, 100, 180, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so the counts start from zero.
        capture_log_t log;
        mat4_t m;
        r_frustum_projection_matrix(&m, c.r, c.near, c.far, c.fov);
        // A refused call still writes its output: the caller gets the identity matrix.
        EXPECT_EQ(identity_matrix(), m);
        r_frustum_projection_inverse_matrix(&m, c.r, c.near, c.far, c.fov);
        EXPECT_EQ(identity_matrix(), m);
        EXPECT_EQ(2u, log.count(message_t::TYPE_ERROR));
        EXPECT_TRUE(log.contains("[math] r_frustum_projection_matrix: empty volume", message_t::TYPE_ERROR));
        // Removes the two errors of the perspective calls, so that the count below covers the
        // orthographic pair alone.
        log.clear();
        r_ortho_projection_matrix(&m, c.r, c.near, c.far);
        r_ortho_projection_inverse_matrix(&m, c.r, c.near, c.far);
        EXPECT_EQ(c.ortho_ok ? 0u : 2u, log.count(message_t::TYPE_ERROR));
        // By now m holds the orthographic inverse, the last matrix written. It must be finite
        // whether or not the volume was refused.
        for (float e : m.m) EXPECT_TRUE(std::isfinite(e));
    }
}

}  // namespace
}  // namespace zelvo
