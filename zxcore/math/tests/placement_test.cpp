// Placements composing, inverting and building matrices, and the plane class.
#include <cmath>

#include "math_test_support.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/plane.h"
#include "zxcore/math/rotation.h"

namespace zelvo {
namespace {

using namespace math_test;

// Checks placements by comparing independent routes to the same result: the point functions
// against the matrices, a composed placement against its two parts in turn, and each mapping
// against its inverse. The parents and local_points tables feed the loops, while single cases use
// numbers that can be worked by hand. Uniform and per-axis scales follow, including zero scales,
// and the plane tests close with distances, degenerate input and octants.
quat_t axis_angle(float x, float y, float z, float degrees)
{
    quat_t q;
    return q.set(vec3_t(x, y, z), degrees);
}

vec3_t transform(const mat4_t& m, const vec3_t& p)
{
    vec3_t out;
    _mult_point_matrix_fast(&out, &p, m, 1, 12, 12);
    return out;
}

// From no movement at all to a far position with a large negative angle. Two of the axes are not
// of unit length.
const placement_t parents[] = {
    {{0, 0, 0}, quat_t()},
    {{1, -2, 3}, axis_angle(0, 1, 0, 90)},
    {{-5, 0.5f, 10}, axis_angle(1, 2, -1, 37)},
    {{100, 0, -50}, axis_angle(0.3f, 0, 1, -150)},
};

const vec3_t local_points[] = {{0, 0, 0}, {1, 0, 0}, {0.5f, -3, 2}, {-10, 4, 7}};

TEST(placement, points_map_out_and_back_and_match_the_matrices)
{
    for (const placement_t& p : parents) {
        mat4_t m, mi;
        p.compute_matrix(&m);
        p.compute_inverse_matrix(&mi);
        for (const vec3_t& l : local_points) {
            const vec3_t world = p.from_local_space(l);
            EXPECT_TRUE(near_vec(p.position + normal_rotate(l, p.rotation), world, 1e-4f));
            // Positions reach 100, where neighbouring floats are about 8e-6 apart, so 1e-4 leaves
            // room for several rounding steps.
            EXPECT_TRUE(near_vec(world, transform(m, l), 1e-4f));
            EXPECT_TRUE(near_vec(l, p.to_local_space(world), 1e-4f));
            EXPECT_TRUE(near_vec(p.to_local_space(world), transform(mi, world), 1e-4f));
        }
    }
}

TEST(placement, composed_placement_maps_like_the_two_in_turn)
{
    const placement_t locals[] = {
        {{2, 0, 0}, axis_angle(0, 0, 1, 90)},
        {{0, 1, -1}, axis_angle(1, 1, 0, -60)},
    };
    for (const placement_t& parent : parents)
        for (const placement_t& local : locals) {
            placement_t composed;
            // The local position is turned by the parent and then offset: for the second parent
            // and the first local, (2, 0, 0) turns to (0, 0, -2) and lands at (1, -2, 1).
            parent.from_local_space(&composed, local);
            for (const vec3_t& p : local_points)
                EXPECT_TRUE(near_vec(parent.from_local_space(local.from_local_space(p)),
                                     composed.from_local_space(p), 1e-4f));
            // The rotation of the parent applies after the local one.
            EXPECT_TRUE(same_rotation(parent.rotation * local.rotation, composed.rotation, 1e-6f));

            placement_t back;
            // Taking the composed placement back into the parent must return the local one.
            // Rotations are compared up to sign, since the products may yield either q or -q.
            parent.to_local_space(&back, composed);
            EXPECT_TRUE(near_vec(local.position, back.position, 1e-4f));
            EXPECT_TRUE(same_rotation(local.rotation, back.rotation, 1e-6f));

            // The output may be the input.
            placement_t alias = local;
            parent.from_local_space(&alias, alias);
            // Tolerance 0: aliasing must not change a single rounding step of the position, which
            // would happen if it were overwritten while still needed.
            EXPECT_TRUE(near_vec(composed.position, alias.position, 0));
        }
}

TEST(placement, moves_and_rotations)
{
    placement_t p({1, 2, 3}, axis_angle(0, 1, 0, 90));
    p.translate_local(vec3_t(0, 0, -2));  // forward along its own -Z, which faces -X
    EXPECT_TRUE(near_vec(vec3_t(-1, 2, 3), p.position, 1e-5f));

    // A global rotation turns positions and orientations alike.
    const quat_t q = axis_angle(0, 0, 1, 90);
    placement_t g = parents[2];
    const vec3_t l(1, 2, 3);
    const vec3_t before = g.from_local_space(l);
    // The turn is about the world origin, so the position moves too: (-5, 0.5, 10) goes to (-0.5,
    // -5, 10).
    g.rotate_global(q);
    EXPECT_TRUE(near_vec(normal_rotate(before, q), g.from_local_space(l), 1e-4f));

    // A rotation about a local pivot keeps that pivot in place.
    placement_t r = parents[2];
    const vec3_t pivot(0, 0, -4);
    const vec3_t pivot_world = r.from_local_space(pivot);
    // The pivot is given in local space, but q multiplies on the left and so turns about axes of
    // the outer space. The position has to shift to make up for the new rotation, or the pivot
    // would move.
    r.rotate_local(pivot, q);
    EXPECT_TRUE(near_vec(pivot_world, r.from_local_space(pivot), 1e-4f));
    EXPECT_TRUE(same_rotation(q * parents[2].rotation, r.rotation, 1e-6f));
}

TEST(placement, interpolation_runs_from_a_to_b)
{
    const placement_t& a = parents[1];
    const placement_t& b = parents[2];
    placement_t p;
    p.interpolate(a, b, 0);
    // The start must be hit exactly; at the other end 1e-6 allows about one float step at the
    // coordinate 10.
    EXPECT_TRUE(near_vec(a.position, p.position, 0));
    EXPECT_TRUE(same_rotation(a.rotation, p.rotation, 1e-6f));
    p.interpolate(a, b, 1);
    EXPECT_TRUE(near_vec(b.position, p.position, 1e-6f));
    EXPECT_TRUE(same_rotation(b.rotation, p.rotation, 1e-6f));
    p.interpolate(a, b, 0.5f);
    EXPECT_TRUE(near_vec(0.5f * (a.position + b.position), p.position, 1e-6f));

    placement_scale_t s;
    // The scale blends linearly like the position: 1 + 0.25 * (3 - 1) = 1.5, where a geometric
    // blend would give about 1.32.
    s.interpolate(placement_scale_t({0, 0, 0}, 1, quat_t()), placement_scale_t({4, 0, 0}, 3, quat_t()), 0.25f);
    EXPECT_EQ(vec3_t(1, 0, 0), s.position);
    EXPECT_EQ(1.5f, s.scale);
    placement_nonuniform_t n;
    n.interpolate(placement_nonuniform_t({0, 0, 0}, {1, 1, 1}, quat_t()),
                  placement_nonuniform_t({0, 8, 0}, {3, 1, 5}, quat_t()), 0.5f);
    EXPECT_EQ(vec3_t(0, 4, 0), n.position);
    EXPECT_EQ(vec3_t(2, 1, 3), n.scale);
}

TEST(placement_scale, scale_applies_first_and_inverts)
{
    const placement_scale_t p({1, -2, 3}, 2.5f, axis_angle(1, 2, -1, 37));
    mat4_t m, mi;
    p.compute_matrix(&m);
    p.compute_inverse_matrix(&mi);
    for (const vec3_t& l : local_points) {
        const vec3_t world = p.from_local_space(l);
        // The scale stretches the local offset only, never the position of the placement itself.
        EXPECT_TRUE(near_vec(p.position + normal_rotate(2.5f * l, p.rotation), world, 1e-4f));
        EXPECT_TRUE(near_vec(world, transform(m, l), 1e-4f));
        EXPECT_TRUE(near_vec(l, p.to_local_space(world), 1e-4f));
        EXPECT_TRUE(near_vec(l, transform(mi, world), 1e-4f));
    }

    const placement_t local({1, 0, 0}, axis_angle(0, 0, 1, 90));
    placement_t composed, back;
    // The result is a placement without a scale: the 2.5 goes into the distance of the local
    // position, and the rotations combine as if there were no scale.
    p.from_local_space(&composed, local);
    EXPECT_TRUE(near_vec(p.from_local_space(local.position), composed.position, 1e-4f));
    EXPECT_TRUE(same_rotation(p.rotation * local.rotation, composed.rotation, 1e-6f));
    p.to_local_space(&back, composed);
    EXPECT_TRUE(near_vec(local.position, back.position, 1e-5f));
    EXPECT_TRUE(same_rotation(local.rotation, back.rotation, 1e-6f));

    // A scale of 0 flattens to the position; mapping back gives 0, never NaN.
    const placement_scale_t flat({1, 1, 1}, 0, quat_t());
    EXPECT_EQ(vec3_t(1, 1, 1), flat.from_local_space(vec3_t(5, 5, 5)));
    // The offset (2, 2, 2) cannot be divided by 0, so the inverse scale counts as 0.
    EXPECT_EQ(vec3_t(0, 0, 0), flat.to_local_space(vec3_t(3, 3, 3)));
}

TEST(placement_nonuniform, points_scale_after_rotation_matrices_before)
{
    const placement_nonuniform_t p({10, 0, 0}, {2, 1, 1}, axis_angle(0, 1, 0, 90));
    // The point function turns (1, 0, 0) to (0, 0, -1) and then scales; the x factor of 2 meets a
    // zero and has no effect. The matrix scales to (2, 0, 0) first and turns that to (0, 0, -2).
    // The two orders differ once unequal factors meet a rotation, so the inverse matrix undoes
    // compute_matrix and not from_local_space.
    EXPECT_TRUE(near_vec(vec3_t(10, 0, -1), p.from_local_space(vec3_t(1, 0, 0)), 1e-6f));
    mat4_t m, mi;
    p.compute_matrix(&m);
    EXPECT_TRUE(near_vec(vec3_t(10, 0, -2), transform(m, vec3_t(1, 0, 0)), 1e-6f));
    p.compute_inverse_matrix(&mi);
    EXPECT_TRUE(near_vec(vec3_t(1, 0, 0), transform(mi, vec3_t(10, 0, -2)), 1e-6f));

    const placement_nonuniform_t q({1, 2, 3}, {0.5f, 3, -2}, axis_angle(1, 2, -1, 37));
    // Both directions use the point functions here, so they share one order; the factor of -2 also
    // covers mirroring.
    for (const vec3_t& l : local_points)
        EXPECT_TRUE(near_vec(l, q.to_local_space(q.from_local_space(l)), 1e-4f));

    const placement_nonuniform_t flat({0, 0, 0}, {1, 0, 1}, quat_t());
    const vec3_t back = flat.to_local_space(vec3_t(1, 2, 3));
    // The flattened y cannot be recovered and comes back as 0, without disturbing x and z.
    EXPECT_EQ(vec3_t(1, 0, 3), back);
}

TEST(plane, construction_distances_and_octants)
{
    const plane_t through_point(vec3_t(0, 2, 0), vec3_t(5, 3, -1));  // not normalised
    EXPECT_EQ(0.0f, through_point.get_signed_distance(vec3_t(5, 3, -1)));
    // Distances are in units of the normal's length: 2 * 4 - 6 = 2, although the point is only 1
    // above the plane.
    EXPECT_EQ(2.0f, through_point.get_signed_distance(vec3_t(0, 4, 0)));
    EXPECT_EQ(2.0f, through_point.get_distance(vec3_t(0, 2, 0)));

    // Counter-clockwise seen from +Y: the normal points up, and is normalised.
    const plane_t floor(vec3_t(0, 1, 0), vec3_t(0, 1, 1), vec3_t(1, 1, 0));
    EXPECT_TRUE(near_vec(vec3_t(0, 1, 0), floor.get_normal(), 1e-6f));
    EXPECT_FLOAT_EQ(-1.0f, floor.d);
    EXPECT_FLOAT_EQ(-3.0f, floor.get_signed_distance(vec3_t(7, -2, 7)));

    // Points on one line span no plane: the cross product is zero and must stay zero instead of
    // being divided by its length.
    const plane_t collinear(vec3_t(0, 0, 0), vec3_t(1, 1, 1), vec3_t(2, 2, 2));
    EXPECT_EQ(vec3_t(0, 0, 0), collinear.get_normal());
    EXPECT_EQ(0.0f, collinear.d);

    // Positive x, y and z set bits 1, 2 and 4, so (-1, 0.5, 2) gives 2 + 4 = 6. A zero component
    // sets no bit, and d plays no part.
    EXPECT_EQ(0u, plane_t(0, 0, 0, 1).get_normal_octant());
    EXPECT_EQ(1u, plane_t(1, -1, 0, 0).get_normal_octant());
    EXPECT_EQ(6u, plane_t(-1, 0.5f, 2, 0).get_normal_octant());
    EXPECT_EQ(7u, plane_t(1, 1, 1, -9).get_normal_octant());
}

}  // namespace
}  // namespace zelvo
