// Two sample cars drawn for real through the render fixture at detail levels 3 and 2 on a
// ground quad, each with its shadow quad and one with its pool of light, against a golden
// image (reference/).
#include <gtest/gtest.h>

#include "game/model/model_classes.h"
#include "game/model/model_object.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/testing/render_fixture.h"
#include "game/traffic/traffic_unit.h"
#include "zxcore/runtime/random.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"

namespace zelvo {
namespace {

class traffic_frames : public render_fixture {
protected:
    std::string reference_folder() const override { return "game/traffic/tests/reference"; }

    void SetUp() override
    {
        render_fixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        unit_bank_t& bank = unit_system_t::get_default()->get_bank();
        ASSERT_TRUE(models_register_classes());
        ASSERT_TRUE(traffic_u::register_class(bank));
        ASSERT_TRUE(traffic_model_u::register_class(bank));
        // A white sun from above and behind the camera, no truck light, no fog.
        pp_global_scene_light->set_direction(vec3_t(0.0f, -0.7f, -0.7f));
        pp_global_scene_light->ambient = vec4_t(0.5f, 0.5f, 0.5f, 0.0f);
        pp_global_scene_light->diffuse = vec4_t(0.6f, 0.6f, 0.6f, 0.0f);
        pp_global_scene_light->specular = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        vek4pp_truck_light_u& truck = *pp_global_truck_light;
        truck.ambient = truck.diffuse = truck.specular = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        pp_global_fog->fog_data = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        ai = static_cast<traffic_u*>(traffic_u::create_instance(unit_system_t::get_default()));
        ai->add_ref();
        ai->set_owned(true);
        v_seed(5);
        ai->load_colors_and_models();
        ASSERT_EQ(ai->models.size(), 4u);
    }
    void TearDown() override
    {
        if (ai) {
            ai->release_models();
            unit_base_t::release_owned(ai);
            ai = nullptr;
        }
        unit_system_t::clean_garbage();
        render_fixture::TearDown();
    }
    traffic_vehicle_t* car(uint32_t model, uint32_t color, const placement_t& at, uint32_t level)
    {
        traffic_vehicle_t* v = ai->take_vehicle();
        ai->slots[v->pool_index].model = model;
        ai->slots[v->pool_index].colors = {color};
        EXPECT_TRUE(ai->choose_model(v, false));
        v->first_shape_size = vec3_t(1.7f, 1.3f, 4.0f);
        v->interpolated = v->current = v->previous = at;
        v->detail_level = level;
        ai->create_render_objects(v);
        EXPECT_NE(v->model, nullptr);
        return v;
    }

    traffic_u* ai = nullptr;
};

TEST_F(traffic_frames, two_cars_with_their_shadows_and_one_light_pool_on_the_ground)
{
    capture_log_t log;
    quat_t down;
    down.set(vec3_t(1, 0, 0), -20.0f);
    place_camera(placement_t(vec3_t(0.0f, 5.0f, 9.0f), down));
    // The ground.
    render_vertex_t ground[4];
    const float xz[4][2] = {{-12.0f, 12.0f}, {12.0f, 12.0f}, {12.0f, -30.0f}, {-12.0f, -30.0f}};
    for (unsigned i = 0; i < 4; ++i) {
        ground[i].position = vec3_t(xz[i][0], 0.0f, xz[i][1]);
        ground[i].normal = vec3_t(0.0f, 1.0f, 0.0f);
        for (unsigned c = 0; c < 3; ++c) ground[i].color[c] = 90;
    }
    quad(material("/material/sample/white.mat"), ground);
    // A near car at level 3 with its headlights, a farther one at level 2, both heading -z.
    traffic_vehicle_t* near = car(0, 4, placement_t(vec3_t(-2.0f, 0.0f, 0.0f), quat_t()), 3);
    near->light_flags = TRAFFIC_LIGHT_HEAD;
    car(1, 20, placement_t(vec3_t(2.5f, 0.0f, -6.0f), quat_t()), 2);
    // The models test their spheres against the view the game pushes for its frame.
    viewport_t view;
    view.rect = {0.0f, float(window_width()), 0.0f, float(window_height())};
    view.near_distance = 0.5f;
    view.far_distance = 500.0f;
    view.fov = 60.0f;
    gfx_view_push(&view);
    ai->render(false, false);
    gfx_view_pop();
    EXPECT_TRUE(near->visible);
    EXPECT_EQ(ai->decals.shadow.quad_count(), 2u);
    EXPECT_EQ(ai->decals.light.quad_count(), 1u);
    draw();
    expect_golden("two_cars");
    for (const capture_log_t::entry_t& entry : log.entries) EXPECT_NE(entry.type, message_t::TYPE_ERROR) << entry.text;
}

}  // namespace
}  // namespace zelvo
