// The view frustum: its planes, its parameters and its tests of points, spheres and
// boxes.
#include <cmath>

#include "geometry_test_support.h"
#include "zxcore/geometry/frustum.h"

namespace zelvo {
namespace {

using namespace geometry_test;

// A frustum of 90 degrees, aspect 0.5, depth 1..100, at the origin looking along -Z:
// at distance z the view spans |x| ≤ z and |y| ≤ z/2.
class frustum_fixture_t : public ::testing::Test {
protected:
    // The half width at distance z is z times tan 45, and the aspect ratio scales it to the half
    // height, so 0.5 means height over width. update must run before any test, as the world planes
    // hold only placeholder values until then.
    frustum_fixture_t() : frustum(90, 0.5f, 1, 100) { frustum.update(vec3_t(0, 0, 0), quat_t()); }
    frustum_t frustum;
};

TEST_F(frustum_fixture_t, planes_point_inwards_left_right_top_bottom_near_far)
{
    const vec3_t inside(0, 0, -10);
    for (unsigned i = 0; i < frustum_t::PLANE_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(frustum.get_plane(i).get_signed_distance(inside), 0.0f);
        // With unit normals a signed distance is a true length, so it can be compared directly
        // with a sphere's radius.
        EXPECT_NEAR(1.0f, length(frustum.get_plane(i).get_normal()), 1e-6f);
    }
    // Left, right, top, bottom, near, far: each plane is the one a point beyond that side
    // is behind.
    const vec3_t beyond[6] = {{-11, 0, -10}, {11, 0, -10}, {0, 6, -10}, {0, -6, -10}, {0, 0, -0.5f}, {0, 0, -101}};
    for (unsigned i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // At depth 10 the view reaches 10 sideways and 5 up or down, so x = -11 or y = 6 is just
        // outside. Each point must be behind its own plane and in front of the other five, which
        // also fixes the order of the planes.
        for (unsigned j = 0; j < 6; ++j) EXPECT_EQ(i == j, frustum.get_plane(j).get_signed_distance(beyond[i]) < 0);
    }
}

TEST_F(frustum_fixture_t, points_inside_outside_and_on_the_planes)
{
    // A distance of zero counts as inside, so points on the near and far planes are contained.
    EXPECT_TRUE(frustum.contains(vec3_t(0, 0, -1))) << "on the near plane";
    EXPECT_TRUE(frustum.contains(vec3_t(0, 0, -100))) << "on the far plane";
    EXPECT_TRUE(frustum.contains(vec3_t(9.9f, 4.9f, -10)));
    EXPECT_FALSE(frustum.contains(vec3_t(10.1f, 0, -10)));
    EXPECT_FALSE(frustum.contains(vec3_t(0, 5.1f, -10)));
    EXPECT_FALSE(frustum.contains(vec3_t(0, 0, 10))) << "behind the camera";
}

TEST_F(frustum_fixture_t, spheres_against_each_plane)
{
    struct case_t {
        const char* name;
        sphere_t s;
        bool expected;
    };
    const float k = std::sqrt(0.5f);  // the side planes are at 45 degrees
    // Moving a point sideways by s off a 45 degree plane changes its distance by s * k. The left
    // case shifts by 1.1 / k, about 1.56, to lie 1.1 away, just beyond the radius of 1. On the
    // right, a shift of 0.5 is only about 0.35 away, so that sphere still touches.
    const case_t cases[] = {
        {"inside", {{0, 0, -50}, 5}, true},
        {"straddling left", {{-10, 0, -10}, 1}, true},
        {"just outside left", {{-10 - 1.1f / k, 0, -10}, 1}, false},
        {"straddling right", {{10.5f, 0, -10}, 1}, true},
        {"outside right", {{20, 0, -10}, 1}, false},
        {"straddling top", {{0, 5.3f, -10}, 1}, true},
        {"straddling bottom", {{0, -5.5f, -10}, 1}, true},
        {"outside bottom", {{0, -12, -10}, 1}, false},
        {"outside top", {{0, 8, -10}, 1}, false},
        {"straddling near", {{0, 0, -0.5f}, 1}, true},
        {"before near", {{0, 0, 1}, 1}, false},
        {"straddling far", {{0, 0, -100.5f}, 1}, true},
        {"beyond far", {{0, 0, -102}, 1}, false},
        {"around the camera", {{0, 0, 0}, 200}, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, frustum.intersects(c.s));
    }
}

TEST_F(frustum_fixture_t, boxes_against_each_plane)
{
    struct case_t {
        const char* name;
        aabox_t b;
        bool expected;
    };
    // The side cases depend on the deepest face of the box, where the view is widest. At z = -11
    // the half width is 11 and the half height 5.5, so boxes starting at x = 12 or y = 6 are
    // wholly outside.
    const case_t cases[] = {
        {"inside", {{-1, -1, -11}, {1, 1, -9}}, true},
        {"straddling left", {{-12, -1, -11}, {-9, 1, -9}}, true},
        {"outside left", {{-30, -1, -11}, {-12, 1, -9}}, false},
        {"straddling right", {{9, -1, -11}, {12, 1, -9}}, true},
        {"outside right", {{12, -1, -11}, {30, 1, -9}}, false},
        {"straddling top", {{-1, 4, -11}, {1, 7, -9}}, true},
        {"outside top", {{-1, 6, -11}, {1, 8, -9}}, false},
        {"straddling bottom", {{-1, -7, -11}, {1, -4, -9}}, true},
        {"outside bottom", {{-1, -8, -11}, {1, -6, -9}}, false},
        {"straddling near", {{-0.1f, -0.1f, -2}, {0.1f, 0.1f, 0}}, true},
        {"before near", {{-0.1f, -0.1f, -0.9f}, {0.1f, 0.1f, 5}}, false},
        {"straddling far", {{-1, -1, -150}, {1, 1, -90}}, true},
        {"beyond far", {{-1, -1, -150}, {1, 1, -101}}, false},
        {"enclosing the frustum", {{-500, -500, -500}, {500, 500, 500}}, true},
        // Beyond the far plane and outside the left plane, but behind neither alone at the
        // corner each tests: the test lets it through.
        {"beyond the far left edge", {{-120, -1, -110}, {-105, 1, -95}}, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A true result means only that no single plane rules the box out. In the last case the
        // corner (-105, -110) in x and z is inside the left plane and z = -95 is before the far
        // plane, yet no point of the box satisfies both.
        EXPECT_EQ(c.expected, frustum.intersects(c.b));
    }
}

TEST(frustum, parameters_mark_the_planes_dirty_only_on_change)
{
    frustum_t f;
    EXPECT_EQ(90.0f, f.get_fov());
    EXPECT_EQ(1.0f, f.get_aspect_ratio());
    EXPECT_EQ(1.0f, f.get_near_plane());
    EXPECT_EQ(1000.0f, f.get_far_plane());
    EXPECT_FALSE(f.is_dirty());
    // The world planes are placeholders until update places them, although the view-space planes
    // already hold the default far distance of 1000, as the check of plane 5 below shows.
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(1.0f, f.get_plane(i).b) << "(0, 1, 0, 0) before the first update";
    f.set_fov(90);
    f.set_aspect_ratio(1);
    f.set_near_plane(1);
    f.set_far_plane(1000);
    EXPECT_FALSE(f.is_dirty());
    // A setter given a new value only marks the frustum dirty. The view planes keep their old
    // values until update recomputes them and clears the mark, so callers must update before
    // testing anything.
    f.set_far_plane(50);
    EXPECT_TRUE(f.is_dirty());
    EXPECT_EQ(1000.0f, f.get_view_plane(5).d) << "recomputed at the next update";
    f.update(vec3_t(0, 0, 0), quat_t());
    EXPECT_FALSE(f.is_dirty());
    EXPECT_EQ(50.0f, f.get_view_plane(5).d);
    EXPECT_FALSE(f.contains(vec3_t(0, 0, -60)));
}

TEST(frustum, placed_in_the_world_by_position_and_rotation)
{
    // The camera at (10, 0, 0) turned 90 degrees about +Y looks along -X.
    frustum_t f(60, 0.75f, 1, 100);
    // The turn carries the view direction from -Z to -X, so distance ahead is 10 - x. The origin
    // is 10 ahead, and x = -95 is 105 ahead, past the far plane at 100.
    f.update(vec3_t(10, 0, 0), axis_angle(0, 1, 0, 90));
    EXPECT_TRUE(f.contains(vec3_t(0, 0, 0)));
    EXPECT_FALSE(f.contains(vec3_t(20, 0, 0))) << "behind";
    EXPECT_FALSE(f.contains(vec3_t(0, 0, -7))) << "beside (half width tan 30 = 0.577 at distance 10)";
    EXPECT_TRUE(f.contains(vec3_t(0, 0, -5.5f)));
    EXPECT_FALSE(f.contains(vec3_t(-95, 0, 0))) << "beyond far";
    // The side of the box at x = -1 is 11 ahead, where the half width is about 6.35. This box
    // starts 6 to the side and reaches in, while the next one starts at 7 and stays out.
    EXPECT_TRUE(f.intersects(aabox_t(vec3_t(-1, -1, -8), vec3_t(1, 1, -6))));
    EXPECT_FALSE(f.intersects(aabox_t(vec3_t(-1, -1, -9), vec3_t(1, 1, -7))));
}

TEST(frustum, degenerate_openings_give_finite_planes)
{
    // The side planes depend on the tangent of half the angle, which is 0 at 0 degrees and grows
    // without bound towards 180. The zero aspect ratio also flattens the view, so normalizing must
    // cope with extreme inputs; only finiteness is checked.
    for (float fov : {0.0f, 180.0f}) {
        frustum_t f(fov, 0.0f, 1, 10);
        f.update(vec3_t(1, 2, 3), axis_angle(1, 0, 0, 30));
        for (unsigned i = 0; i < 6; ++i) {
            const plane_t& p = f.get_plane(i);
            EXPECT_TRUE(finite_vec(vec4_t(p.a, p.b, p.c, p.d))) << "fov " << fov << " plane " << i;
        }
    }
}

}  // namespace
}  // namespace zelvo
