// The view stack and the sphere test against the view frustum.
#include <gtest/gtest.h>

#include "zxcore/geometry/projection.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {
namespace {

const mat4_t IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// The box x, y in [-half, half], z in [-3, -1] (near 1, far 3), seen orthographically.
viewport_t box_view(float half = 1.0f)
{
    viewport_t view;
    view.rect = rect_t{0, 800, 600, 0};
    view.orthographic = true;
    view.ortho_rect = rect_t{-half, half, half, -half};
    view.near_distance = 1;
    view.far_distance = 3;
    // Has no effect while the view is orthographic; it matters once a test turns the same view
    // into a perspective one.
    view.fov = 60;
    return view;
}

// The stack and the camera are reached through free functions and outlive a test, so they are
// reset before each one. A test may therefore end with views still pushed.
class view_stack_t : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfx_clear_stack();
        gfx_camera_reset();
        gfx_view_reset();
    }
};

TEST_F(view_stack_t, a_sphere_touching_a_plane_from_outside_is_hidden_and_one_centred_on_it_is_seen)
{
    const viewport_t view = box_view();
    gfx_view_push(&view);
    struct case_t {
        const char* plane;
        vec3_t touching;  // radius 0.5 outside, touching the plane
        vec3_t on;        // centre on the plane
    };
    // A sphere is seen when its centre lies further inside a plane than minus its radius,
    // strictly. For the left plane at x = -1, a centre at -1.5 is at distance -0.5, which is not
    // above -0.5, so it is hidden; a centre at -1 has distance 0 and is seen. With radius 0 the
    // same centre fails, as 0 is not above 0. Halves are exact in binary, so keep such values
    // here.
    const case_t cases[] = {
        {"left", {-1.5f, 0, -2}, {-1, 0, -2}},   {"right", {1.5f, 0, -2}, {1, 0, -2}},
        {"top", {0, 1.5f, -2}, {0, 1, -2}},      {"bottom", {0, -1.5f, -2}, {0, -1, -2}},
        {"near", {0, 0, -0.5f}, {0, 0, -1}},     {"far", {0, 0, -3.5f}, {0, 0, -3}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.plane);
        EXPECT_FALSE(gfx_sphere_visible(c.touching, 0.5f));
        EXPECT_TRUE(gfx_sphere_visible(c.on, 0.5f));
        EXPECT_FALSE(gfx_sphere_visible(c.on, 0.0f));  // a point on the plane is not inside
    }
    EXPECT_TRUE(gfx_sphere_visible(vec3_t(0, 0, -2), 0.0f));
    // A sphere that encloses the whole box must be seen too, although it reaches past all six
    // planes.
    EXPECT_TRUE(gfx_sphere_visible(vec3_t(0, 0, -2), 100.0f));
}

TEST_F(view_stack_t, the_given_matrix_places_the_sphere_and_the_camera_moves_the_view)
{
    const viewport_t view = box_view();
    gfx_view_push(&view);
    const vec3_t far_right(5, 0, -2);
    EXPECT_FALSE(gfx_sphere_visible(far_right, 0.5f));
    mat4_t back, back_inverse;
    matrix_pair_set_translate(&back, &back_inverse, vec3_t(-5, 0, 0));
    // The matrix is applied to the centre before the test: x = 5 becomes 0, inside the box. The
    // centre at x = 0 in the next check becomes -5 and is hidden.
    EXPECT_TRUE(gfx_sphere_visible(far_right, 0.5f, &back));
    EXPECT_FALSE(gfx_sphere_visible(vec3_t(0, 0, -2), 0.5f, &back));

    // A camera at x = 5 looks at the sphere; the next test recomputes the planes.
    gfx_camera_translate(vec3_t(-5, 0, 0));
    EXPECT_TRUE(gfx_sphere_visible(far_right, 0.5f));
    EXPECT_FALSE(gfx_sphere_visible(vec3_t(0, 0, -2), 0.5f));
}

TEST_F(view_stack_t, the_projection_is_orthographic_from_the_orthographic_rectangle_or_perspective_from_the_rectangle)
{
    viewport_t view = box_view(2.0f);
    gfx_view_push(&view);
    mat4_t expected, got;
    r_ortho_projection_matrix(&expected, view.ortho_rect, 1, 3);
    gfx_view_matrix(&got);
    EXPECT_EQ(got, expected);
    // The planes come from the orthographic rectangle, not from the view's rectangle.
    EXPECT_TRUE(gfx_sphere_visible(vec3_t(1.9f, -1.9f, -2), 0.05f));
    // The edge is at 2: the sphere above ends at 1.95, and this one begins at 2.05. Taken from the
    // 800 by 600 rectangle, the planes would have let this one through.
    EXPECT_FALSE(gfx_sphere_visible(vec3_t(2.1f, 0, -2), 0.05f));

    view.orthographic = false;
    gfx_view_set(&view);
    // The same depths and the 60 degrees are now combined with the other rectangle, so a
    // projection still built from ortho_rect would not match.
    r_frustum_projection_matrix(&expected, view.rect, 1, 3, 60);
    gfx_view_matrix(&got);
    EXPECT_EQ(got, expected);
    // Seen in perspective with 60 degrees, the view 1.5 ahead is well under 1.9 wide to
    // each side.
    EXPECT_FALSE(gfx_sphere_visible(vec3_t(1.9f, 0, -1.5f), 0.05f));
    EXPECT_TRUE(gfx_sphere_visible(vec3_t(0, 0, -2), 0.05f));
}

TEST_F(view_stack_t, the_planes_are_computed_once_per_change)
{
    const viewport_t narrow = box_view(1.0f);
    const viewport_t wide = box_view(2.0f);
    // With radius 0.25 the sphere starts at x = 1.25, outside the narrow box (edge at 1) and
    // wholly inside the wide one (edge at 2), so the answer tells which planes were used.
    const vec3_t right(1.5f, 0, -2);
    gfx_view_push(&narrow);
    EXPECT_FALSE(gfx_sphere_visible(right, 0.25f));
    // Writing the top directly marks nothing: the second test keeps the planes of the first.
    gfx_view_get() = wide;
    EXPECT_FALSE(gfx_sphere_visible(right, 0.25f));
    // Setting, pushing and popping must each mark the planes as out of date; the alternating
    // answers below fail if one of them does not.
    gfx_view_set(&wide);
    EXPECT_TRUE(gfx_sphere_visible(right, 0.25f));
    gfx_view_push(&narrow);
    EXPECT_FALSE(gfx_sphere_visible(right, 0.25f));
    gfx_view_pop();
    EXPECT_TRUE(gfx_sphere_visible(right, 0.25f));
    EXPECT_EQ(gfx_view_get().ortho_rect.right, 2.0f);
}

TEST_F(view_stack_t, sixteen_views_fit_and_the_seventeenth_and_an_empty_pop_are_refused)
{
    capture_log_t log;
    for (int i = 1; i <= 16; ++i) {
        viewport_t view = box_view();
        // The near distance numbers the views from 1 to 16, so that each level can be recognised
        // when popping. The far distance is raised to 100 because with box_view's 3 the third view
        // would have equal depths and be refused.
        view.near_distance = float(i);
        view.far_distance = 100;
        gfx_view_push(&view);
    }
    EXPECT_EQ(log.count(), 0u);
    viewport_t extra = box_view();
    extra.near_distance = 99;
    gfx_view_push(&extra);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("[r_view] stack overflow", message_t::TYPE_ERROR));
    // The refused view, marked by 99, must not have replaced the sixteenth.
    EXPECT_EQ(gfx_view_get().near_distance, 16.0f);

    log.clear();
    for (int i = 16; i >= 1; --i) {
        EXPECT_EQ(gfx_view_get().near_distance, float(i));
        gfx_view_pop();
    }
    EXPECT_EQ(log.count(), 0u);
    gfx_view_pop();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("[r_view] stack underflow", message_t::TYPE_ERROR));
    // A null view is reported as an error as well, which brings the count since the last clearing
    // to 2.
    gfx_view_push(nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
}

TEST_F(view_stack_t, an_orthographic_view_between_equal_depths_is_refused_once_where_it_is_given)
{
    const viewport_t good = box_view();
    viewport_t flat = box_view();
    flat.near_distance = flat.far_distance = 0;
    capture_log_t log;
    gfx_view_push(&flat);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("[r_view] an orthographic viewport with near equal to far (0) was given to push",
                             message_t::TYPE_ERROR));
    // The flat view was not pushed, so this one becomes the only view, and the refused set must
    // leave its far distance at 3.
    gfx_view_push(&good);
    gfx_view_set(&flat);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_EQ(gfx_view_get().far_distance, 3.0f);
    // What is on the stack is read without a word, however often.
    mat4_t expected, got;
    r_ortho_projection_matrix(&expected, good.ortho_rect, 1, 3);
    for (int frame = 0; frame < 3; ++frame) {
        gfx_view_matrix(&got);
        // Marking a change in each round forces the planes to be computed again, so an error
        // reported by the reading side would show up in the count.
        gfx_frustum_changed();
        EXPECT_TRUE(gfx_sphere_visible(vec3_t(0, 0, -2), 0.5f));
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    // Equal depths only matter to an orthographic view; a perspective view keeps its own
    // checks where its projection is built.
    flat.orthographic = false;
    gfx_view_set(&flat);
    EXPECT_EQ(gfx_view_get().far_distance, 0.0f);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
}

TEST_F(view_stack_t, an_empty_stack_is_read_as_a_default_viewport_with_one_error_and_is_not_written)
{
    struct case_t {
        const char* what;
        void (*read)();
    };
    // The order matters: the first case writes to the viewport it was given, and the second checks
    // that this write did not last.
    const case_t cases[] = {
        {"gfx_view_get", [] {
             viewport_t& view = gfx_view_get();
             EXPECT_EQ(view.depth_far, 1.0f);
             EXPECT_FALSE(view.orthographic);
             view.near_distance = 5;  // the next reader sees the default again
         }},
        {"gfx_view_get again", [] { EXPECT_EQ(gfx_view_get().near_distance, 0.0f); }},
        {"gfx_view_matrix", [] {
             mat4_t m{};
             gfx_view_matrix(&m);
             EXPECT_EQ(m, IDENTITY);
         }},
        {"gfx_sphere_visible after a change", [] {
             // Without this mark, planes kept from an earlier test could answer without reading
             // the stack, and the expected error would be missing.
             gfx_frustum_changed();
             EXPECT_TRUE(gfx_sphere_visible(vec3_t(0, 0, 0), 0.5f));
         }},
        {"gfx_view_set", [] {
             const viewport_t view = box_view();
             gfx_view_set(&view);
         }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each case makes the count of one apply to that single access.
        capture_log_t log;
        c.read();
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
        EXPECT_TRUE(log.contains("[r_view] stack empty", message_t::TYPE_ERROR));
    }
    // The refused set left the stack empty.
    capture_log_t log;
    gfx_view_pop();
    EXPECT_TRUE(log.contains("[r_view] stack underflow", message_t::TYPE_ERROR));
}

TEST(viewport, construction_and_setters)
{
    viewport_t view;
    EXPECT_EQ(view.depth_near, 0.0f);
    EXPECT_EQ(view.depth_far, 1.0f);
    EXPECT_EQ(view.near_distance, 0.0f);
    EXPECT_EQ(view.far_distance, 0.0f);
    EXPECT_EQ(view.fov, 0.0f);
    EXPECT_FALSE(view.driver_flag || view.scissor || view.orthographic);
    // Giving a rectangle also switches scissoring on; the caller sets no separate flag.
    view.set_scissor(rect_t{1, 2, 3, 4});
    EXPECT_TRUE(view.scissor);
    EXPECT_EQ(view.scissor_rect.bottom, 4.0f);
    view.set_depth_range(0.9999f, 1.0f);
    EXPECT_EQ(view.depth_near, 0.9999f);
    EXPECT_EQ(view.depth_far, 1.0f);
}

}  // namespace
}  // namespace zelvo
