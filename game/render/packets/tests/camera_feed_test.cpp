// The camera feed: truck lights and projections in eye space, the projection packets of a
// view and the camera placement loaded into the packets and the context, mirrored or not.
#include <gtest/gtest.h>

#include <cmath>

#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "packet_world.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/viewport.h"

namespace zelvo {
namespace {

const float HALF = std::sqrt(0.5f);
// At (5, 0, 0), turned 90 degrees about y: it looks along world -x, so the world point
// (2, 0, 0) lies 3 in front of it, at eye (0, 0, -3).
const placement_t TURNED(vec3_t(5.0f, 0.0f, 0.0f), quat_t(HALF, 0.0f, HALF, 0.0f));

class camera_feed : public packet_world {
protected:
    template <class T>
    static owner_ptr_t<T> make()
    {
        return owner_ptr_t<T>(
            static_cast<T*>(unit_system_t::create_unit(unit_system_t::get_default(), T::unit_descriptor)));
    }
    static vec3_t transform(const mat4_t& m, const vec3_t& p)
    {
        return vec3_t(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                      m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
    }
};

TEST_F(camera_feed, a_truck_light_keeps_its_world_values_and_shows_them_in_eye_space)
{
    apply_camera(TURNED, &context_, false, false, false);
    pp_truck_light_u* light = pp_global_truck_light.get();
    light->set_position_direction(vec3_t(2.0f, 1.0f, 0.0f), vec3_t(-2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(near_all(floats(light->world_position), {2, 1, 0, 1}));
    EXPECT_TRUE(near_all(floats(light->world_spot_direction), {-2, 0, 0}));
    EXPECT_TRUE(near_all(floats(light->position), {0, 1, -3, 1}));
    EXPECT_TRUE(near_all(floats(light->spot_direction), {0, 0, -1}));
    // Another camera: the identity placement shows the world values as they are.
    apply_camera(placement_t(), &context_, false, false, false);
    EXPECT_TRUE(near_all(floats(light->position), {2, 1, 0, 1}));
    EXPECT_TRUE(near_all(floats(light->spot_direction), {-1, 0, 0}));
}

TEST_F(camera_feed, a_projection_maps_eye_space_through_the_world_to_its_texture)
{
    apply_camera(TURNED, &context_, false, false, false);
    owner_ptr_t<pp_projection_u> projection = make<pp_projection_u>();
    ASSERT_TRUE(projection);
    mat4_t world = identity();  // a move by (1, 2, 3)
    world[3] = 1.0f;
    world[7] = 2.0f;
    world[11] = 3.0f;
    projection->set_projection(world);
    // The eye point (0, 0, -3) is the world point (2, 0, 0), which the texture moves on.
    EXPECT_TRUE(near_all(floats(transform(projection->gen_matrix, vec3_t(0.0f, 0.0f, -3.0f))), {3, 2, 3}));
    apply_camera(placement_t(), &context_, false, false, false);
    EXPECT_TRUE(near_all(floats(transform(projection->gen_matrix, vec3_t(0.0f, 0.0f, -3.0f))), {1, 2, 0}));
    EXPECT_TRUE(near_all(floats(projection->world_projection), floats(world)));
}

TEST_F(camera_feed, the_projection_packets_follow_the_view_and_the_context_gets_it)
{
    viewport_t view;
    view.rect = rect_t{0.0f, 800.0f, 600.0f, 0.0f};
    view.near_distance = 1.0f;
    view.far_distance = 3500.0f;
    view.fov = 70.0f;
    set_projection_packets(&view, &context_);
    mat4_t expected;
    r_frustum_projection_matrix(&expected, view.rect, 1.0f, 3500.0f, 70.0f);
    for (const pp_camera_u* camera : {pp_global_camera.get(), pp_global_sky_camera.get(), pp_global_view_camera.get(),
                                      pp_global_eye_camera.get()}) {
        EXPECT_EQ(floats(camera->projection), floats(expected));
    }
    const fake_call_t* call = context_.calls.last("viewport");
    ASSERT_NE(call, nullptr);
    const viewport_t got = call->record_as<viewport_t>();
    EXPECT_EQ(got.rect.right, 800.0f);
    EXPECT_EQ(got.fov, 70.0f);

    // The UI's flat view: the packets get the identity, the context gets the view, and no
    // empty volume is reported.
    viewport_t flat;
    flat.rect = rect_t{0.0f, 800.0f, 600.0f, 0.0f};
    flat.near_distance = -1.0f;
    flat.far_distance = 1.0f;
    capture_log_t log;
    set_projection_packets(&flat, &context_);
    mat4_t identity;
    matrix_set_identity(&identity);
    EXPECT_EQ(floats(pp_global_camera.get()->projection), floats(identity));
    EXPECT_EQ(context_.calls.last("viewport")->record_as<viewport_t>().near_distance, -1.0f);
    EXPECT_FALSE(log.contains("empty volume", message_t::TYPE_ERROR));
}

TEST_F(camera_feed, the_camera_loads_into_the_packets_mirrored_as_asked_and_into_the_context_unmirrored)
{
    const placement_t rotation(vec3_t(0.0f, 0.0f, 0.0f), TURNED.rotation);
    mat4_t matrix, matrix_inv, sky, sky_inv, rotation_only;
    TURNED.compute_inverse_matrix(&matrix);
    TURNED.compute_matrix(&matrix_inv);
    rotation.compute_inverse_matrix(&sky);
    rotation.compute_matrix(&sky_inv);
    rotation_only = sky;
    const struct {
        const char* name;
        bool rotation_only, mirror_x, mirror_y;
        float light_z;  // eye z of a free light shining along world -x
    } cases[] = {
        {"none", false, false, false, -1.0f},   {"rotation_only", true, false, false, -1.0f},
        {"mirror_x", false, true, false, 1.0f}, {"mirror_y", false, false, true, -1.0f},
        {"both", false, true, true, 1.0f},
    };
    owner_ptr_t<pp_scene_light_u> light = make<pp_scene_light_u>();
    light->set_direction(vec3_t(-1.0f, 0.0f, 0.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context_.calls.clear();
        apply_camera(TURNED, &context_, c.rotation_only, c.mirror_x, c.mirror_y);
        // The packets: a mirror negates a column of matrix and the same row of matrix_inv.
        const float sign[2] = {c.mirror_x ? -1.0f : 1.0f, c.mirror_y ? -1.0f : 1.0f};
        for (const auto& packet : {std::make_pair(pp_global_camera.get(), std::make_pair(&matrix, &matrix_inv)),
                                   std::make_pair(pp_global_sky_camera.get(), std::make_pair(&sky, &sky_inv))}) {
            mat4_t m = *packet.second.first;
            mat4_t inverse = *packet.second.second;
            for (unsigned axis = 0; axis < 2; ++axis) {
                for (unsigned i = 0; i < 4; ++i) {
                    m[4 * i + axis] *= sign[axis];
                    inverse[4 * axis + i] *= sign[axis];
                }
            }
            EXPECT_TRUE(near_all(floats(packet.first->matrix), floats(m)));
            EXPECT_TRUE(near_all(floats(packet.first->matrix_inv), floats(inverse)));
        }
        EXPECT_EQ(pp_global_sky_camera->matrix[3], 0.0f);
        EXPECT_EQ(pp_global_sky_camera->matrix[11], 0.0f);
        EXPECT_EQ(floats(pp_global_eye_camera->matrix), floats(identity()));
        EXPECT_EQ(floats(pp_global_eye_camera->matrix_inv), floats(identity()));
        // The context's camera is never mirrored; rotation-only drops the position.
        const mat4_t& loaded = c.rotation_only ? rotation_only : matrix;
        EXPECT_TRUE(near_all(floats(gfx_camera_matrix()), floats(loaded)));
        const fake_call_t* call = context_.calls.last("matrix_load");
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->values.at(0), 0.0);
        EXPECT_TRUE(near_all(floats(call->record_as<mat4_t>()), floats(loaded)));
        // The eye-space lights followed the mirrored camera.
        EXPECT_TRUE(near_all(floats(light->es_direction), {0, 0, c.light_z, 0}));
    }
}

}  // namespace
}  // namespace zelvo
