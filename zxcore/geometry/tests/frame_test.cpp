// Frames with inverses, transformable boxes and growing bounding spheres.
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry_test_support.h"
#include "zxcore/geometry/axial.h"
#include "zxcore/geometry/bbox.h"
#include "zxcore/geometry/bsphere.h"
#include "zxcore/math/matrix_ops.h"

namespace zelvo {
namespace {

using namespace geometry_test;

::testing::AssertionResult inverse_pair(const axial_t& a, float tolerance = 1e-5f)
{
    // Multiplies the pair in both orders, since rounding can leave one product closer to the
    // identity than the other. The first product that is off is returned with its message, so a
    // failure names the element that differed.
    mat4_t product;
    mult_matrix_matrix(&product, a.m, a.mi);
    ::testing::AssertionResult r = near_matrix(identity_matrix(), product, tolerance);
    if (!r) return r;
    mult_matrix_matrix(&product, a.mi, a.m);
    return near_matrix(identity_matrix(), product, tolerance);
}

// Each operation has to update m and mi together; checking the pair after small groups of calls
// shows which group let them drift apart. The later checks use wider tolerances because rounding
// error builds up over the chain.
TEST(axial, every_operation_keeps_the_inverse)
{
    axial_t a;
    EXPECT_EQ(identity_matrix(), a.m);
    a.translate(vec3_t(1, 2, 3));
    a.rotate(vec3_t(0, 90, 0));
    EXPECT_TRUE(inverse_pair(a));
    a.qrotate(axis_angle(1, 2, 3, 40));
    EXPECT_TRUE(inverse_pair(a));
    a.neg_qrotate(axis_angle(0, 1, 0, 25));
    a.neg_translate(vec3_t(-4, 0, 9));
    EXPECT_TRUE(inverse_pair(a, 2e-5f));
    a.scale(vec3_t(2, 0.5f, 4));
    EXPECT_TRUE(inverse_pair(a, 2e-5f));
    mat4_t x, xi;
    matrix_pair_set_translate(&x, &xi, vec3_t(0, -7, 1));
    a.mult(x, xi);
    // The pair is passed swapped: xi is the matrix here and x its inverse. In both calls the
    // second argument must invert the first, or m and mi stop matching.
    a.mult_i(xi, x);
    EXPECT_TRUE(inverse_pair(a, 1e-4f));
}

TEST(axial, composition_order)
{
    // translate puts the move before the frame: a point is moved, then rotated.
    axial_t a;
    a.rotate(vec3_t(0, 0, 90));
    a.translate(vec3_t(1, 0, 0));
    // The origin is moved to (1, 0, 0) first, and the 90 degree turn about Z then carries it to
    // (0, 1, 0). The opposite order would leave it at (1, 0, 0).
    EXPECT_TRUE(near_vec(vec3_t(0, 1, 0), transform_point(a.m, vec3_t(0, 0, 0))));
    // mult_i puts it after: rotated, then moved.
    axial_t b;
    b.rotate(vec3_t(0, 0, 90));
    mat4_t t, ti;
    matrix_pair_set_translate(&t, &ti, vec3_t(1, 0, 0));
    b.mult_i(t, ti);
    // Here (1, 0, 0) turns to (0, 1, 0) first and is then moved by 1 along X, giving (1, 1, 0).
    EXPECT_TRUE(near_vec(vec3_t(1, 1, 0), transform_point(b.m, vec3_t(1, 0, 0))));
    // The negated forms undo the plain ones.
    a.neg_translate(vec3_t(1, 0, 0));
    // Undoing runs in reverse order: the translation was added last, so it is taken off first,
    // which leaves the bare 90 degree turn for this call to cancel.
    a.neg_qrotate(axis_angle(0, 0, 1, 90));
    EXPECT_TRUE(near_matrix(identity_matrix(), a.m));
}

TEST(axial, the_identity_quaternion_changes_nothing)
{
    axial_t a;
    a.translate(vec3_t(0.1f, 0.2f, 0.3f));
    a.rotate(vec3_t(10, 20, 30));
    // The frame is first given a rotation and fractional offsets, so a call that reset it or
    // changed it would show against this copy. The comparison uses EXPECT_EQ rather than the
    // tolerant near_matrix.
    const axial_t before = a;
    a.qrotate(quat_t());
    a.neg_qrotate(quat_t());
    EXPECT_EQ(before.m, a.m);
    EXPECT_EQ(before.mi, a.mi);
}

TEST(axial, frames_along_a_direction)
{
    // Covers directions along each coordinate axis, where a cross product with a parallel helper
    // axis would vanish, as well as slanted ones. Most are not unit length, so the setters must
    // normalize; the expected image is the unit vector.
    const vec3_t dirs[] = {{1, 0, 0}, {0, -3, 0}, {0, 0, 2}, {1, 2, 3}, {-5, 0.1f, 0.2f}, {0.3f, 0.3f, -0.3f}};
    for (const vec3_t& dir : dirs) {
        SCOPED_TRACE(testing::Message() << "(" << dir.x << ", " << dir.y << ", " << dir.z << ")");
        const vec3_t unit = normalized(dir);
        axial_t fx, fy, fz;
        fx.set_x(dir);
        fy.set_y(dir);
        fz.set_z(dir);
        EXPECT_TRUE(near_vec(unit, transform_point(fx.m, vec3_t(1, 0, 0))));
        EXPECT_TRUE(near_vec(unit, transform_point(fy.m, vec3_t(0, 1, 0))));
        EXPECT_TRUE(near_vec(unit, transform_point(fz.m, vec3_t(0, 0, 1))));
        for (const axial_t* f : {&fx, &fy, &fz}) {
            EXPECT_TRUE(inverse_pair(*f));
            // Right-handed: the image of x crossed with the image of y is the image of z.
            const vec3_t ix = transform_point(f->m, vec3_t(1, 0, 0));
            const vec3_t iy = transform_point(f->m, vec3_t(0, 1, 0));
            const vec3_t iz = transform_point(f->m, vec3_t(0, 0, 1));
            // A mirrored frame would also pass the inverse check, but its cross product would come
            // out as -iz. Using transformed points as axis directions works only because these
            // frames carry no translation.
            EXPECT_TRUE(near_vec(iz, cross(ix, iy)));
        }
    }
    axial_t zero;
    // Moves the frame away from the identity first, so the result below can only come from set_z
    // resetting it.
    zero.translate(vec3_t(4, 4, 4));
    zero.set_z(vec3_t(0, 0, 0));
    EXPECT_EQ(identity_matrix(), zero.m) << "a zero direction gives the identity";
    EXPECT_EQ(identity_matrix(), zero.mi);
}

TEST(axial, set_takes_rows_and_their_transpose)
{
    axial_t a;
    a.set(vec3_t(0, 1, 0), vec3_t(-1, 0, 0), vec3_t(0, 0, 1));
    // Each output component is the dot product of one given row with the point: (0, 1, 0), (-1, 0,
    // 0) and (0, 0, 1) against (1, 0, 0) give 0, -1 and 0. The inverse uses the transpose, which
    // holds because the rows are perpendicular unit vectors.
    EXPECT_TRUE(near_vec(vec3_t(0, -1, 0), transform_point(a.m, vec3_t(1, 0, 0))));
    EXPECT_TRUE(near_vec(vec3_t(1, 0, 0), transform_point(a.mi, vec3_t(0, -1, 0))));
    EXPECT_TRUE(inverse_pair(a));
}

// The box (-1, -2, -3)..(1, 2, 3).
class bbox_fixture_t : public ::testing::Test {
protected:
    bbox_fixture_t()
    {
        box.set(-1, -2, -3, 1, 2, 3);
        // set supplies the bounds, and expand must follow before the tests read the corners and
        // face planes derived from them.
        box.expand();
    }
    bbox_t box;
};

TEST_F(bbox_fixture_t, corners_and_outward_face_planes)
{
    EXPECT_EQ(vec3_t(-1, -2, -3), box.corners[0]);
    EXPECT_EQ(vec3_t(-1, -2, 3), box.corners[1]) << "bit 0 selects z";
    EXPECT_EQ(vec3_t(1, -2, -3), box.corners[2]) << "bit 1 selects x";
    EXPECT_EQ(vec3_t(-1, 2, -3), box.corners[4]) << "bit 2 selects y";
    EXPECT_EQ(vec3_t(1, 2, 3), box.corners[7]);
    // A plane (a, b, c, d) is zero on its face and negative inside the box. For the first, -Y,
    // face a corner at y = -2 gives 2 - 2 = 0, while the centre gives -2. The order is -Y, +Y, -X,
    // +Z, +X, -Z.
    const vec4_t faces[6] = {{0, -1, 0, -2}, {0, 1, 0, -2}, {-1, 0, 0, -1},
                             {0, 0, 1, -3},  {1, 0, 0, -1}, {0, 0, -1, -3}};
    for (unsigned f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(near_vec4(faces[f], box.faces[f].plane));
    }
}

TEST_F(bbox_fixture_t, a_flat_box_gets_degenerate_but_finite_planes)
{
    bbox_t flat;
    // The box has no height, so only the two Y faces keep an area of 2 by 2. The other four shrink
    // to lines with no normal, and dividing by a zero length there would give NaN; zero planes are
    // expected instead.
    flat.set(vec3_t(0, 0, 0), vec3_t(2, 0, 2));
    flat.expand();
    EXPECT_TRUE(near_vec4(vec4_t(0, -1, 0, 0), flat.faces[0].plane)) << "the -Y face keeps its area";
    for (unsigned f : {2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(vec4_t(0, 0, 0, 0), flat.faces[f].plane);
    }
}

TEST_F(bbox_fixture_t, transforms_carry_corners_planes_and_bounds)
{
    mat4_t m;
    axis_angle(0, 0, 1, 90).get_matrix(&m);
    // The move comes after the turn. The turn swaps the X and Y half sizes to 2 and 1, and adding
    // 10 gives x from 8 to 12 and y from -1 to 1. Moving first would swing the box round to y =
    // 10.
    matrix_translate_right(&m, vec3_t(10, 0, 0));
    box.transform(&m);
    EXPECT_TRUE(near_vec(vec3_t(8, -1, -3), box.trans_min, 1e-5f));
    EXPECT_TRUE(near_vec(vec3_t(12, 1, 3), box.trans_max, 1e-5f));
    for (unsigned k = 0; k < 8; ++k) EXPECT_TRUE(near_vec(transform_point(m, box.corners[k]), box.trans_corners[k]));
    // Each transformed face plane still passes through the transformed corners of its face
    // and has them all on its inner side.
    for (unsigned f = 0; f < 6; ++f)
        for (unsigned k = 0; k < 8; ++k)
            EXPECT_LE(dot(vec4_t(box.trans_corners[k], 1.0f), box.faces[f].trans_plane), 1e-4f);
    // This point is the upper bound itself, so the bounds count as inside. inside_trans uses the
    // transformed bounds, while inside below still uses the original ones.
    EXPECT_TRUE(box.inside_trans(vec3_t(12, 1, 3)));
    EXPECT_FALSE(box.inside_trans(vec3_t(12.1f, 0, 0)));
    EXPECT_TRUE(box.inside(vec3_t(1, 2, 3)) && !box.inside(vec3_t(0, 2.1f, 0)));

    // Applies the same matrix to the base box, whose members must then equal the transformed ones.
    // Corner 5, for example, goes from (-1, 2, 3) to (8, -1, 3).
    box.transform_base(&m);
    EXPECT_EQ(box.trans_min, box.min);
    EXPECT_EQ(box.trans_corners[5], box.corners[5]);
    for (unsigned f = 0; f < 6; ++f) EXPECT_EQ(box.faces[f].trans_plane, box.faces[f].plane) << "the planes follow";
}

TEST_F(bbox_fixture_t, overlap_means_containment_and_intersect_one_corner)
{
    const mat4_t id = identity_matrix();
    bbox_t small, large, shifted, apart;
    small.set(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    large.set(-5, -5, -5, 5, 5, 5);
    shifted.set(0.5f, 1.5f, 2.5f, 4, 4, 4);
    apart.set(5, 5, 5, 6, 6, 6);
    for (bbox_t* b : {&box, &small, &large, &shifted, &apart}) {
        b->expand();
        // overlap compares against the transformed bounds of its argument, so each box needs a
        // transform before the calls. The identity leaves the coordinates as they were set.
        b->transform(&id);
    }
    EXPECT_TRUE(box.overlap(&small));
    EXPECT_TRUE(box.intersect(&small));
    EXPECT_FALSE(box.overlap(&large)) << "the larger box around it";
    EXPECT_FALSE(box.intersect(&large)) << "no corner of the larger box is inside";
    EXPECT_TRUE(large.overlap(&box));
    EXPECT_FALSE(box.overlap(&shifted));
    // Only the lowest corner of shifted, (0.5, 1.5, 2.5), lies within (1, 2, 3); the others have
    // at least one coordinate of 4. That is enough for intersect but not for overlap, which wants
    // the whole box inside.
    EXPECT_TRUE(box.intersect(&shifted)) << "one corner inside";
    EXPECT_FALSE(box.intersect(&apart));
    // The transformed forms test against the transformed box.
    mat4_t m;
    matrix_set_translate(&m, vec3_t(100, 0, 0));
    // The transformed box now spans x from 99 to 101 while its base bounds stay around the origin,
    // and small has not moved yet. That separates intersect_trans from intersect.
    box.transform(&m);
    EXPECT_FALSE(box.intersect_trans(&small));
    EXPECT_TRUE(box.intersect(&small));
    // small now spans x from 99.5 to 100.5, inside the transformed box but far from the base box,
    // so the two overlap results swap.
    small.transform(&m);
    EXPECT_TRUE(box.overlap_trans(&small));
    EXPECT_FALSE(box.overlap(&small));
}

TEST(bbox, resize_grows_the_base_box)
{
    bbox_t b;
    b.set(vec3_t(0, 0, 0), vec3_t(1, 1, 1));
    // Each axis grows on its own: x = -2 lowers the minimum, y = 0.5 is already covered, and z = 4
    // raises the maximum.
    b.resize(vec3_t(-2, 0.5f, 4));
    EXPECT_EQ(vec3_t(-2, 0, 0), b.min);
    EXPECT_EQ(vec3_t(1, 1, 4), b.max);
    bbox_t c;
    c = b;
    EXPECT_EQ(b.max, c.max);
}

TEST(bsphere, growing_contains_every_added_point)
{
    bsphere_t s;
    s.set(vec3_t(0, 0, 0), 1);
    s.resize(vec3_t(0.5f, 0.5f, 0));
    EXPECT_EQ(vec3_t(0, 0, 0), s.center) << "a point inside changes nothing";
    EXPECT_EQ(1.0f, s.radius);
    // The new sphere spans from the far side at x = -1 to the point at x = 3, so its radius is (1
    // + 3) / 2 = 2 and its centre moves to x = 1. square must follow radius.
    s.resize(vec3_t(3, 0, 0));
    EXPECT_TRUE(near_vec(vec3_t(1, 0, 0), s.center)) << "moved by 1 towards the point";
    EXPECT_FLOAT_EQ(2.0f, s.radius);
    EXPECT_FLOAT_EQ(4.0f, s.square);

    // A cloud of points from a fixed generator: every point stays inside after any later
    // growth step (up to rounding).
    bsphere_t g;
    g.set(vec3_t(0, 0, 0), 0);
    std::vector<vec3_t> added;
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and scale to 0 up to but not including 1, then to
        // the range -10 to 10. The unsigned state wraps on overflow, so the sequence repeats on
        // each run.
        return float(state >> 8) / float(1u << 24) * 20.0f - 10.0f;
    };
    for (int i = 0; i < 200; ++i) {
        const vec3_t p(next(), next() * 0.5f, next() + 3.0f);
        g.resize(p);
        added.push_back(p);
        EXPECT_FLOAT_EQ(g.radius * g.radius, g.square);
    }
    // Tests the points against the final sphere, since a later step moves the centre and could
    // drop an earlier point. The slack is relative because rounding error grows with the radius.
    for (const vec3_t& p : added) EXPECT_LE(length(p - g.center), g.radius * (1 + 1e-5f));
}

TEST(bsphere, growing_by_spheres_expanding_and_overlap)
{
    bsphere_t s;
    s.set(vec3_t(0, 0, 0), 2);
    // The added sphere reaches 1 + 0.5 = 1.5 from the centre, within the radius of 2. In the next
    // call the roles are reversed: 1 + 2 = 3 is within 10, so the added sphere is taken over
    // whole.
    s.resize(vec3_t(1, 0, 0), 0.5f);
    EXPECT_EQ(2.0f, s.radius) << "inside";
    s.resize(vec3_t(1, 0, 0), 10);
    EXPECT_EQ(vec3_t(1, 0, 0), s.center) << "around it";
    EXPECT_EQ(10.0f, s.radius);
    EXPECT_EQ(100.0f, s.square);
    s.set(vec3_t(0, 0, 0), 1);
    // Together the spheres span x from -1 to 7, which gives a radius of 4 and a centre at x = 3.
    s.resize(vec3_t(5, 0, 0), 2);
    EXPECT_TRUE(near_vec(vec3_t(3, 0, 0), s.center));
    EXPECT_FLOAT_EQ(4.0f, s.radius);
    EXPECT_FLOAT_EQ(16.0f, s.square);

    s.set(vec3_t(0, 0, 0), 1);
    s.expand();
    s.expand();
    s.expand();
    EXPECT_FLOAT_EQ(1.01f * 1.01f * 1.01f, s.radius);
    EXPECT_FLOAT_EQ(s.radius * s.radius, s.square);

    bsphere_t a, b;
    a.set(vec3_t(0, 0, 0), 1);
    b.set(vec3_t(10, 0, 0), 1);
    EXPECT_FALSE(a.overlap(&b));
    mat4_t m;
    matrix_set_translate(&m, vec3_t(-8.5f, 0, 0));
    // Only trans_center moves, to 1.5, while center stays at 10. From a the distance is 1.5, less
    // than the radius sum of 2; from b it is still measured from 10.
    b.transform(&m);
    EXPECT_TRUE(near_vec(vec3_t(1.5f, 0, 0), b.trans_center));
    EXPECT_TRUE(a.overlap(&b)) << "the other's transformed centre against this centre";
    EXPECT_FALSE(b.overlap(&a)) << "not symmetric: this centre is not transformed";
}

}  // namespace
}  // namespace zelvo
