// The world and camera matrix stacks: depth limits, the product rule that keeps each
// inverse exact, and the flags that camera changes raise.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {
namespace {

// Exercises the world and camera matrix stacks, which are global state reached through free gfx
// functions. Cases that hold for both stacks loop over a table of function pointers and reset the
// stack they are about to use; the remaining cases call one stack directly. Each entry is a matrix
// kept together with its inverse, so most checks look at both halves. Refused calls are observed
// through a log capture, while flags are observed indirectly, by making cached results stale and
// seeing whether a later query recomputes them.
const mat4_t IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

matrix_pair_t translation(const vec3_t& t)
{
    matrix_pair_t p;
    matrix_pair_set_translate(&p.matrix, &p.inverse, t);
    return p;
}

// Returns the largest absolute difference over the sixteen elements, so one bound limits every
// element at once.
float max_difference(const mat4_t& a, const mat4_t& b)
{
    float d = 0;
    for (unsigned i = 0; i < 16; ++i) d = std::fmax(d, std::fabs(a.m[i] - b.m[i]));
    return d;
}

vec3_t apply(const mat4_t& m, const vec3_t& p)
{
    vec3_t out;
    _mult_point_matrix(&out, &p, m, 1, sizeof(vec3_t), sizeof(vec3_t));
    return out;
}

// The operations of one stack, so that a case runs on both.
struct stack_ops_t {
    const char* name;
    void (*reset)();
    void (*push)();
    // Loads and products take the matrix first and its inverse second; both have the same type, so
    // swapped arguments would still compile.
    void (*push_load)(const mat4_t&, const mat4_t&);
    void (*push_mult)(const mat4_t&, const mat4_t&);
    void (*pop)();
    void (*mult)(const mat4_t&, const mat4_t&);
    void (*translate)(const vec3_t&);
    void (*rotate)(const vec3_t&);
    void (*scale)(const vec3_t&);
    void (*qrotate)(const quat_t&);
    // Yields a reference to the live top entry, so a test that needs the earlier value has to copy
    // the pair before it changes the stack.
    matrix_pair_t& (*pair)();
};

// Entries follow the field order of the struct. Push, pop and reset share one signature, as do
// translate, rotate and scale, so a misplaced name would compile and test the wrong call.
const stack_ops_t stacks[] = {
    {"world", gfx_clear_stack, gfx_push, gfx_push_load, gfx_push_mult, gfx_pop, gfx_mult, gfx_translate, gfx_rotate,
     gfx_scale, gfx_qrotate, gfx_world_pair},
    {"camera", gfx_camera_reset, gfx_camera_push, gfx_camera_push_load, gfx_camera_push_mult, gfx_camera_pop,
     gfx_camera_mult, gfx_camera_translate, gfx_camera_rotate, gfx_camera_scale, gfx_camera_qrotate,
     gfx_camera_pair},
};

class matrix_stack_t : public ::testing::Test {
protected:
    // The stacks outlive a test, so whatever the previous one left behind is dropped here.
    void SetUp() override
    {
        gfx_clear_stack();
        gfx_camera_reset();
        gfx_view_reset();
    }
};

TEST_F(matrix_stack_t, seven_pushes_fit_and_the_eighth_and_a_pop_at_the_bottom_are_refused)
{
    for (const stack_ops_t& s : stacks) {
        SCOPED_TRACE(s.name);
        s.reset();
        capture_log_t log;
        // A pop with only the bottom entry left must log an error and leave that entry as it was.
        s.pop();
        EXPECT_TRUE(log.contains("[r_matrix] stack underflow", message_t::TYPE_ERROR));
        EXPECT_EQ(s.pair().matrix, IDENTITY);
        log.clear();

        // With the bottom entry, seven pushes make eight entries. Each one gets its own x offset,
        // so the top tells which push it came from.
        for (int i = 1; i <= 7; ++i) {
            const matrix_pair_t t = translation(vec3_t(float(i), 0, 0));
            s.push_load(t.matrix, t.inverse);
        }
        EXPECT_EQ(log.count(), 0u);
        const matrix_pair_t seventh = translation(vec3_t(7, 0, 0));
        for (const auto& push : std::initializer_list<std::function<void()>>{
                 [&] { s.push(); }, [&] { s.push_load(IDENTITY, IDENTITY); },
                 [&] { s.push_mult(IDENTITY, IDENTITY); }}) {
            // Cleared for each form of push, so the count of one below belongs to that call alone.
            log.clear();
            push();
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
            EXPECT_TRUE(log.contains("[r_matrix] stack overflow", message_t::TYPE_ERROR));
            // A refused push_load must not write its identity over the top, which still has to be
            // the translation by 7.
            EXPECT_EQ(s.pair().matrix, seventh.matrix);
            EXPECT_EQ(s.pair().inverse, seventh.inverse);
        }

        log.clear();
        // Seven pops reach the bottom without an error only if the three refused pushes did not
        // change the depth.
        for (int i = 0; i < 7; ++i) s.pop();
        EXPECT_EQ(log.count(), 0u);
        EXPECT_EQ(s.pair().matrix, IDENTITY);
        s.pop();
        EXPECT_TRUE(log.contains("[r_matrix] stack underflow", message_t::TYPE_ERROR));
    }
}

TEST_F(matrix_stack_t, the_world_push_identity_and_pop_restore_the_entry_below)
{
    const matrix_pair_t t = translation(vec3_t(1, 2, 3));
    gfx_load(t.matrix, t.inverse);
    gfx_push_identity();
    EXPECT_EQ(gfx_world_matrix(), IDENTITY);
    EXPECT_EQ(gfx_world_inverse(), IDENTITY);
    // This second push stands above the pushed identity, so two pops are needed to come back to
    // the loaded pair. The comparison can be exact because the entry below is restored, not
    // recomputed.
    gfx_push();
    gfx_identity();
    gfx_pop();
    gfx_pop();
    EXPECT_EQ(gfx_world_matrix(), t.matrix);
    EXPECT_EQ(gfx_world_inverse(), t.inverse);
}

// The pushed product applies the new transform before what the stack held: a point goes
// through the object's own transform first, then its parent's.
TEST_F(matrix_stack_t, products_apply_the_new_transform_first)
{
    for (const stack_ops_t& s : stacks) {
        SCOPED_TRACE(s.name);
        s.reset();
        s.translate(vec3_t(10, 0, 0));
        matrix_pair_t scale;
        matrix_pair_set_scale(&scale.matrix, &scale.inverse, vec3_t(2, 2, 2));
        s.push_mult(scale.matrix, scale.inverse);
        const vec3_t moved = apply(s.pair().matrix, vec3_t(1, 0, 0));
        EXPECT_FLOAT_EQ(moved.x, 12.0f);  // scaled to 2, then moved by 10
        // The inverse undoes the steps in reverse: 12 less 10 is 2, and half of that is 1.
        const vec3_t back = apply(s.pair().inverse, moved);
        EXPECT_FLOAT_EQ(back.x, 1.0f);
        s.pop();
        // The pop brought back the plain translation, so scaling in place must give the same 12 as
        // push_mult did. The opposite order would give (1 + 10) * 2 = 22.
        s.scale(vec3_t(2, 2, 2));
        EXPECT_FLOAT_EQ(apply(s.pair().matrix, vec3_t(1, 0, 0)).x, 12.0f);
    }
}

TEST_F(matrix_stack_t, a_translation_pair_and_then_its_inverse_pair_restore_the_top)
{
    for (const stack_ops_t& s : stacks) {
        SCOPED_TRACE(s.name);
        s.reset();
        // Starting from a rotated and shifted top makes the products mix elements; from identity,
        // a wrong multiplication order could go unnoticed.
        s.rotate(vec3_t(30, 45, 10));
        s.translate(vec3_t(-2, 5, 1));
        const matrix_pair_t before = s.pair();
        const matrix_pair_t t = translation(vec3_t(3.5f, -1.25f, 8));
        s.mult(t.matrix, t.inverse);
        // Guards against a mult that does nothing, which would pass the two checks below. The
        // rotation preserves the offset's length of about 8.8, so at least one component moves by
        // more than 5.
        EXPECT_GT(max_difference(s.pair().matrix, before.matrix), 1.0f);
        // The inverse of a translation pair is the same pair with its halves swapped.
        s.mult(t.inverse, t.matrix);
        EXPECT_LT(max_difference(s.pair().matrix, before.matrix), 1e-5f);
        EXPECT_LT(max_difference(s.pair().inverse, before.inverse), 1e-5f);
    }
}

TEST_F(matrix_stack_t, the_identity_quaternion_changes_nothing)
{
    for (const stack_ops_t& s : stacks) {
        SCOPED_TRACE(s.name);
        s.reset();
        s.translate(vec3_t(1, 2, 3));
        const matrix_pair_t before = s.pair();
        s.qrotate(quat_t(1, 0, 0, 0));
        // Exact equality, since a multiplication by the identity quaternion must not even add
        // rounding.
        EXPECT_EQ(s.pair().matrix, before.matrix);
        EXPECT_EQ(s.pair().inverse, before.inverse);
        quat_t quarter;
        // A quarter turn about y takes two diagonal elements from 1 to 0, well over the 0.5 asked
        // for, which shows that qrotate does act on other quaternions.
        quarter.set(vec3_t(0, 1, 0), 90);
        s.qrotate(quarter);
        EXPECT_GT(max_difference(s.pair().matrix, before.matrix), 0.5f);
    }
}

TEST_F(matrix_stack_t, every_product_keeps_the_inverse_within_1e4_over_a_random_run)
{
    // The fixed seed makes a failing step repeatable. The generator is shared by both stacks, so
    // the camera run continues the sequence instead of repeating it.
    std::mt19937 random(29);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    const auto vector = [&](float size) {
        // Separate declarators are evaluated in order, so x, y and z take successive draws; as
        // arguments of one call their order would be unspecified.
        const float x = value(random), y = value(random), z = value(random);
        return vec3_t(x * size, y * size, z * size);
    };
    for (const stack_ops_t& s : stacks) {
        SCOPED_TRACE(s.name);
        s.reset();
        // Mirrors the stack's depth above the bottom, so that the run never asks for a refused
        // push or pop and the error count at the end must be zero.
        unsigned depth = 0;
        capture_log_t log;
        for (int step = 0; step < 200; ++step) {
            SCOPED_TRACE(step);
            switch (random() % 7) {
            case 0:
                if (depth < 7) {
                    s.push();
                    ++depth;
                }
                break;
            case 1:
                if (depth > 0) {
                    s.pop();
                    --depth;
                }
                break;
            case 2: {
                matrix_pair_t r;
                matrix_pair_set_rotate(&r.matrix, &r.inverse, vector(180.0f));
                if (depth < 7) {
                    s.push_mult(r.matrix, r.inverse);
                    ++depth;
                } else {
                    // At full depth the rotation goes into the top entry instead, so this case
                    // still tests a product.
                    s.mult(r.matrix, r.inverse);
                }
                break;
            }
            case 3: s.translate(vector(2.0f)); break;
            case 4: s.rotate(vector(180.0f)); break;
            case 5: {
                const vec3_t v = vector(0.2f);
                // Factors stay between about 0.8 and 1.2, away from zero, where a scale has no
                // inverse.
                s.scale(vec3_t(1.0f + v.x, 1.0f + v.y, 1.0f + v.z));
                break;
            }
            default: {
                quat_t q;
                q.set(vector(1.0f), value(random) * 180.0f);
                s.qrotate(q);
            }
            }
            mat4_t product;
            mult_matrix_matrix(&product, s.pair().matrix, s.pair().inverse);
            // Checked after every step, so the trace names the first operation at which the
            // inverse drifted too far.
            ASSERT_LT(max_difference(product, IDENTITY), 1e-4f);
        }
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    }
}

// A camera translated by t sees the world origin at -t.
void move_camera_to(const vec3_t& position) { gfx_camera_translate(vec3_t(-position.x, -position.y, -position.z)); }

TEST_F(matrix_stack_t, the_camera_position_is_cached_until_the_camera_changes)
{
    move_camera_to(vec3_t(1, 2, 3));
    vec3_t position;
    gfx_get_camera(&position);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);

    // In the space of a world matrix that moves objects by (10, 0, 0) the camera sits at
    // (-9, 2, 3), but only the next camera change brings that in.
    gfx_translate(vec3_t(10, 0, 0));
    // The world matrix has changed but the camera has not, so the cached x of 1 is still returned.
    gfx_get_camera(&position);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    // Without the identity the next move would add to the first one. Setting the same camera again
    // leaves the world matrix as the only difference: 1 - 10 = -9.
    gfx_camera_identity();
    move_camera_to(vec3_t(1, 2, 3));
    gfx_get_camera(&position);
    EXPECT_FLOAT_EQ(position.x, -9.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
}

TEST_F(matrix_stack_t, camera_operations_raise_both_flags_even_when_refused)
{
    // A sphere right of the view: inside the planes of a view twice as wide only.
    viewport_t narrow;
    narrow.orthographic = true;
    narrow.ortho_rect = rect_t{-1, 1, 1, -1};
    narrow.near_distance = 1;
    narrow.far_distance = 3;
    // With a radius of 0.25 the sphere spans x from 1.25 to 1.75: outside the half width of 1,
    // inside a half width of 2. Its depth of 2 lies between the near and far distances.
    const vec3_t right(1.5f, 0, -2);

    // Fills the stack, so that the push under test is refused.
    const std::function<void()> full = [] {
        for (int i = 0; i < 7; ++i) gfx_camera_push();
    };
    struct case_t {
        const char* what;
        std::function<void()> before;
        std::function<void()> act;
        bool raises;
    };
    // Identity values leave the camera where it is, so a raised flag comes from the call itself
    // and not from a changed matrix.
    const matrix_pair_t none{IDENTITY, IDENTITY};
    const case_t cases[] = {
        {"reset", {}, [] { gfx_camera_reset(); }, true},
        {"push", {}, [] { gfx_camera_push(); }, true},
        {"push at the eighth entry", full, [] { gfx_camera_push(); }, true},
        {"push_load at the eighth entry", full, [&] { gfx_camera_push_load(none.matrix, none.inverse); }, true},
        {"push_mult at the eighth entry", full, [&] { gfx_camera_push_mult(none.matrix, none.inverse); }, true},
        {"pop at the bottom", {}, [] { gfx_camera_pop(); }, true},
        {"identity", {}, [] { gfx_camera_identity(); }, true},
        {"load", {}, [&] { gfx_camera_load(none.matrix, none.inverse); }, true},
        {"mult", {}, [&] { gfx_camera_mult(none.matrix, none.inverse); }, true},
        {"scale", {}, [] { gfx_camera_scale(vec3_t(1, 1, 1)); }, true},
        {"translate", {}, [] { gfx_camera_translate(vec3_t()); }, true},
        {"rotate", {}, [] { gfx_camera_rotate(vec3_t()); }, true},
        {"qrotate by the identity", {}, [] { gfx_camera_qrotate(quat_t(1, 0, 0, 0)); }, false},
        {"the getters", {}, [] {
             gfx_camera_pair();
             gfx_camera_matrix();
             gfx_camera_inverse();
         },
         false},
        {"world operations", {}, [] {
             gfx_push();
             gfx_scale(vec3_t(2, 2, 2));
             gfx_pop();
         },
         false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        gfx_clear_stack();
        gfx_camera_reset();
        gfx_view_reset();
        gfx_view_push(&narrow);
        // An empty function marks a case without preparation, and calling it would throw.
        if (c.before) c.before();
        vec3_t settled;
        // This query and the sphere test below use up the flags raised by the setup; otherwise
        // each case would seem to raise them.
        gfx_get_camera(&settled);
        EXPECT_FALSE(gfx_sphere_visible(right, 0.25f));  // planes computed, flags down
        gfx_view_get().ortho_rect = rect_t{-2, 2, 2, -2};  // no flag: the planes stay
        gfx_translate(vec3_t(1, 0, 0));                   // no flag: the position stays

        capture_log_t log;
        c.act();
        vec3_t position;
        gfx_get_camera(&position);
        // A recomputed position shows the world shift of 1 in x, while a cached one equals the
        // settled value.
        EXPECT_EQ(position.x != settled.x, c.raises) << "camera-changed flag";
        // The sphere becomes visible only if the planes are rebuilt from the widened rectangle.
        EXPECT_EQ(gfx_sphere_visible(right, 0.25f), c.raises) << "frustum-changed flag";
    }
}

TEST(zxshared_entry, init_resets_the_three_stacks)
{
    gfx_translate(vec3_t(1, 2, 3));
    gfx_push();
    gfx_camera_translate(vec3_t(4, 5, 6));
    gfx_camera_push();
    viewport_t view;
    gfx_view_push(&view);
    {
        // Takes the messages that init logs without a host, so they stay out of the error count
        // below.
        capture_log_t log;
        zxshared_init(nullptr);  // no host: every name missing
    }
    EXPECT_EQ(gfx_world_matrix(), IDENTITY);
    EXPECT_EQ(gfx_camera_matrix(), IDENTITY);
    capture_log_t log;
    gfx_pop();
    gfx_camera_pop();
    gfx_view_pop();
    EXPECT_TRUE(log.contains("[r_matrix] stack underflow", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[r_view] stack underflow", message_t::TYPE_ERROR));
    // The two matrix stacks log the same text, so only the count of three proves that each pop
    // found its stack at the bottom.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 3u);
}

}  // namespace
}  // namespace zelvo
