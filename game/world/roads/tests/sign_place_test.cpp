// Placing a sign by a picked point on an edge's curve.
#include "game/world/roads/sign_item.h"
#include "game/world/testing/world_fixture.h"
#include "zxcore/geometry/plane_equation.h"
#include "zxcore/signal/curves.h"

namespace zelvo {
namespace {

class sign_place : public world_test {
protected:
    // The start values 0.9 and 7 match no expected result of a placed case, so finding them
    // afterwards shows that a refused point left the sign untouched. The caller discards the sign.
    sign_item_u* new_sign()
    {
        auto* sign = static_cast<sign_item_u*>(sign_item_u::create_instance(system));
        sign->position = 0.9f;
        sign->side_offset = 7.0f;
        return sign;
    }
};

TEST_F(sign_place, a_point_beside_a_straight_edge_gives_its_parameter_and_side)
{
    // Handles of a third of the length make the curve's x equal to 100 times its parameter, so x =
    // 25 must give 0.25. The side offset is then simply z, with its sign.
    const vec3_t handle(100.0f / 3.0f, 0, 0);
    const struct {
        vec3_t point;
        bool placed;
        float position, side_offset;  // expected; unchanged 0.9 and 7 when not placed
    } cases[] = {
        {vec3_t(50, 0, 5), true, 0.5f, 5.0f},     {vec3_t(25, 0, -3), true, 0.25f, -3.0f},
        {vec3_t(-1, 0, 0), false, 0.9f, 7.0f},    {vec3_t(101, 0, 0), false, 0.9f, 7.0f},
        {vec3_t(100, 4, 2), true, 1.0f, 2.0f},    {vec3_t(-0.005f, 0, 1), true, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.z);
        sign_item_u* sign = new_sign();
        EXPECT_EQ(sign->place_at_point(vec3_t(0, 0, 0), handle, vec3_t(100, 0, 0), handle, c.point), c.placed);
        EXPECT_NEAR(sign->position, c.position, 1e-3f);
        EXPECT_NEAR(sign->side_offset, c.side_offset, 1e-2f);
        unit_base_t::discard(sign);
    }
}

// A bent curve has no simple expected parameter, so the test checks a property of the answer: the
// vertical plane across the curve at the found position must pass through the point.
TEST_F(sign_place, on_a_bent_edge_the_search_ends_on_the_points_plane)
{
    const vec3_t p0(0, 0, 0), t0(40, 0, 0), p1(60, 5, -60), t1(0, 0, -40);
    for (const vec3_t& point : {vec3_t(30, 0, -4), vec3_t(55, 2, -30), vec3_t(20, 1, -10)}) {
        SCOPED_TRACE(testing::Message() << point.x << " " << point.z);
        sign_item_u* sign = new_sign();
        ASSERT_TRUE(sign->place_at_point(p0, t0, p1, t1, point));
        vec3_t at, tangent;
        smooth_curve(p0, t0, p1, t1, sign->position, &at, &tangent);
        // Flattened before normalizing: the plane becomes vertical, so height has no influence,
        // and with a unit normal the plane equation gives a distance that can be held against
        // 0.01.
        tangent.y = 0;
        normalize(&tangent);
        vec4_t plane;
        construct_equation(at, tangent, &plane);
        EXPECT_LE(std::fabs(plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w), 0.01f);
        // Only the size of the offset is compared, as the horizontal distance from curve to point;
        // the straight-edge test covers its sign.
        EXPECT_NEAR(std::fabs(sign->side_offset), length(vec3_t(point.x - at.x, 0, point.z - at.z)), 1e-3f);
        unit_base_t::discard(sign);
    }
}

}  // namespace
}  // namespace zelvo
