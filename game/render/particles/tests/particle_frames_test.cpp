// A smoke set drawn for real: the "gl" driver on a private X display through the render
// fixture. A seeded generator of the sample smoke quad after a fixed run of updates, seen by
// a turned camera, against its golden image.
#include <gtest/gtest.h>

#include "game/model/model_classes.h"
#include "game/model/model_desc.h"
#include "game/model/model_template.h"
#include "game/render/packets/global_packets.h"
#include "game/render/particles/model_particle.h"
#include "game/render/particles/particle_gen.h"
#include "game/render/testing/render_fixture.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

class particle_frames : public render_fixture {
protected:
    std::string reference_folder() const override { return "game/render/particles/tests/reference"; }

    void SetUp() override
    {
        render_fixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        unit_bank_t& bank = unit_system_t::get_default()->get_bank();
        ASSERT_TRUE(models_register_classes());
        for (auto registration : {&particle_gen_u::register_class, &particle_set_u::register_class,
                                  &model_particle_u::register_class})
            ASSERT_TRUE(registration(bank));
        // A white sun from behind the camera, no truck light, no fog: the particles show
        // their texel times their colour.
        pp_global_scene_light->set_direction(vec3_t(0.0f, 0.0f, -1.0f));
        pp_global_scene_light->ambient = vec4_t(1.0f, 1.0f, 1.0f, 0.0f);
        pp_global_scene_light->diffuse = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        pp_global_scene_light->specular = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        vek4pp_truck_light_u& truck = *pp_global_truck_light;
        truck.ambient = truck.diffuse = truck.specular = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        pp_global_fog->fog_data = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
    }
};

TEST_F(particle_frames, a_seeded_smoke_set_after_fixed_updates_seen_by_a_turned_camera)
{
    capture_log_t log;
    model_desc_u* desc = model_desc_obtain(string("/model/particle/smoke.pmd"));
    ASSERT_NE(desc, nullptr);
    model_template_u* quad = desc->create_template(0, 0, true);
    ASSERT_NE(quad, nullptr);
    quad->add_ref();
    quad->set_owned(true);

    unit_system_t* system = unit_system_t::get_default();
    auto* gen = static_cast<particle_gen_u*>(particle_gen_u::create_instance(system));
    gen->add_ref();
    gen->set_owned(true);
    gen->model = quad;
    gen->time_to_live = 2.0f;
    gen->particles_max_count = 12;
    gen->flow_speed = vec3_t(0.6f, 1.2f, 0.0f);
    gen->flow_speed_acc = vec3_t(0.0f, 0.5f, 0.0f);
    gen->particle_size = vec2_t(0.5f, 0.5f);
    gen->particle_size_var = vec2_t(0.3f, 0.3f);
    gen->particle_displacement = vec3_t(0.3f, 0.0f, 0.3f);
    gen->scale_acc = 0.4f;
    gen->live_rotation = 2.0f;
    gen->alpha_blend_coef = 0.5f;
    gen->_call_pre_load();
    const int32_t positions[5] = {0, 60, 128, 190, 255};
    const uint32_t colors[5] = {0x00FFFFFF, 0x0040C0FF, 0x0030A0E0, 0x00C06040, 0x00404040};
    for (unsigned k = 0; k < 5; ++k) {
        gen->key_pos.append(positions[k]);
        gen->key_color.append(colors[k]);
    }
    ASSERT_TRUE(gen->_call_post_load());

    auto* set = static_cast<particle_set_u*>(model_particle_u::create_instance(system));
    set->add_ref();
    set->set_owned(true);
    set->gen_array.append(gen);
    set->attach(nullptr, placement_t(vec3_t(0.0f, -1.5f, -6.0f), quat_t()), nullptr);
    for (int f = 0; f < 45; ++f) gen->update(1.0f / 30.0f, true);
    ASSERT_EQ(gen->get_particle_count(), 9u) << "the seeded lives of 1.6 to 2.4 s";

    // Turned 25 degrees about y, a little to the right of the set, looking at it.
    place_camera(placement_t(vec3_t(2.2f, 0.0f, -1.5f), quat_t(0.9762960f, 0.0f, 0.2164396f, 0.0f)));
    set->queue_render();
    draw(vec4_t(0.15f, 0.2f, 0.3f, 1.0f));
    expect_golden("smoke");
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);

    unit_base_t::release_owned(set);
    unit_system_t::clean_garbage();
}

}  // namespace
}  // namespace zelvo
