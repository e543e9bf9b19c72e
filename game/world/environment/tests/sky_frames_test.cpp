// The sky drawn for real: the sample sky box, its textures and the sun's flares through a
// world controller's flare batch, on the "gl" driver through the render fixture.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_classes.h"
#include "game/model/model_object.h"
#include "game/render/packets/global_packets.h"
#include "game/render/testing/render_fixture.h"
#include "game/world/environment/environment.h"
#include "game/world/environment/rain.h"
#include "game/world/environment/snow.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/material.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
namespace {

// Indexed by sky type, so the order must follow the type values.
const char* const SKY_NAMES[SKY_TYPE_COUNT] = {
    "/model/skybox/sky_nocloud.tobj", "/model/skybox/sky0.tobj",     "/model/skybox/sky_cloudy.tobj",
    "/model/skybox/sky_yellow.tobj",  "/model/skybox/sky_red.tobj",  "/model/skybox/sky_sunset.tobj",
    "/model/skybox/sky_dawn.tobj",    "/model/skybox/sky_night.tobj",
};

class sky_frames : public render_fixture {
protected:
    std::string reference_folder() const override { return "game/world/environment/tests/reference"; }

    void SetUp() override
    {
        render_fixture::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be asked for here. Both pointers are then still null, which TearDown() allows for.
        if (HasFatalFailure() || IsSkipped()) return;
        unit_system_t* system = unit_system_t::get_default();
        unit_bank_t& bank = system->get_bank();
        ASSERT_TRUE(models_register_classes());
        // The classes must be in the bank before create_instance() can make their units.
        for (auto registration : {&base_ctrl_u::register_class, &environment_u::register_class,
                                  &rain_u::register_class, &snow_u::register_class})
            registration(bank);
        world = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
        world->add_ref();
        world->create_resource_server();
        env = static_cast<environment_u*>(environment_u::create_instance(system));
        env->add_ref();
    }
    void TearDown() override
    {
        // The environment goes before the world, and the garbage is collected before the render
        // fixture is taken down.
        if (env) unit_base_t::release_owned(env);
        if (world) unit_base_t::release_owned(world);
        unit_system_t::clean_garbage();
        set_current_controller(nullptr);
        render_fixture::TearDown();
    }
    // The textures in a sky box material's two slots.
    static std::pair<c_item_t*, c_item_t*> slots(material_u* material)
    {
        // The item's data may be read only between lock and unlock, so the two pointers are copied
        // out first. They carry no reference of their own and serve for comparison only.
        auto* data = static_cast<material_t*>(c_item_lock(material->item));
        const std::pair<c_item_t*, c_item_t*> result(data->textures[0], data->textures[1]);
        c_item_unlock(material->item);
        return result;
    }
    // The largest x of the flare batch's vertices written last, less the smallest.
    float batch_width() const
    {
        const batch_t* batch = world->flares.batch;
        // The bounds start far outside the sizes drawn here, so the first vertex replaces both.
        float low = 1e9f, high = -1e9f;
        for (uint32_t i = 0; i < batch->vertex_count; ++i) {
            // Positions lie as three floats per vertex, so 3 * i is the x of vertex i.
            low = std::min(low, batch->positions[3 * i]);
            high = std::max(high, batch->positions[3 * i]);
        }
        return high - low;
    }

    base_ctrl_u* world = nullptr;
    environment_u* env = nullptr;
};

TEST_F(sky_frames, the_sky_box_shows_the_old_sky_fading_into_the_current_one)
{
    ASSERT_NE(env->sky_box.get(), nullptr);
    for (unsigned i = 0; i < SKY_TYPE_COUNT; ++i) {
        ASSERT_NE(env->sky_textures[i], nullptr) << i;
        EXPECT_STREQ(env->sky_textures[i]->get_name(), SKY_NAMES[i]);
    }
    ASSERT_GE(env->sky_box->get_material_count(), 2u);
    // The first slot holds the old sky and the second the current one, the same in both of the
    // box's materials.
    const auto expect_slots = [&](uint32_t first, uint32_t second) {
        for (unsigned m = 0; m < 2; ++m) {
            const auto textures = slots(env->sky_box->get_material(m));
            EXPECT_EQ(textures.first, env->sky_textures[first]) << m;
            EXPECT_EQ(textures.second, env->sky_textures[second]) << m;
        }
    };
    env->set_time_hours(14);
    env->reset_fog();
    env->old_texture = SKY_TYPE_NONE;
    env->apply_sky_textures();
    expect_slots(CLOUDY_WEATHER_SKY, CLOUDY_WEATHER_SKY);  // no old type: the current in both
    // Setting the type directly moves the old texture into the first slot but leaves the factor at
    // 1, so the dawn shows at once.
    env->set_sky_type(DAWN_SKY);
    expect_slots(CLOUDY_WEATHER_SKY, DAWN_SKY);
    EXPECT_EQ(env->get_crossfade(), 1.0f);
    // The mode alone is not enough; the light update chooses the type. At 14:00 bad weather
    // replaces the dawn, and this time a cross-fade starts at 0.
    env->set_weather_mode(WEATHER_BAD);
    env->update_lights();
    expect_slots(DAWN_SKY, BAD_WEATHER_SKY);
    EXPECT_EQ(env->get_crossfade(), 0.0f);
}

TEST_F(sky_frames, the_sun_and_its_halo_go_through_the_flare_batch_and_a_reflection_shows_a_larger_sun_alone)
{
    capture_log_t log;
    ASSERT_NE(env->sun_flare.get(), nullptr);
    ASSERT_NE(env->halo_flare.get(), nullptr);
    // Cleared first, so that the check after drawing can tell whether the batch got its earlier
    // material back.
    world->set_batch_material(nullptr);
    env->set_time_hours(12);
    env->flare_colour = 0x80FFFFFFu;

    env->render_sun(nullptr, false, false);
    // The flush empties the packet list, but the vertices written last remain in the batch, which
    // is what batch_width() measures.
    EXPECT_EQ(world->flares.packets.count, 0u) << "flushed";
    const float width = batch_width();
    EXPECT_NEAR(width, env->flare_size, 1e-4f) << "the sun's unit quad at the flare size, drawn last";
    EXPECT_EQ(world->flares.batch->colours[0], 0x80FFFFFFu);
    EXPECT_FALSE(world->get_batch_material()) << "the batch's material is given back";

    env->render_sun(nullptr, false, true);
    // The width doubles only if the sun is what was written last, so it also shows that no halo
    // followed it.
    EXPECT_NEAR(batch_width(), 2.0f * width, 1e-4f) << "twice the size in a reflection view";
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(sky_frames, a_cloudy_afternoon_with_the_sun_ahead)
{
    capture_log_t log;
    env->set_time_hours(15);
    env->reset_fog();
    // Comes after reset_fog(), which writes the fog of the current type into the packet; zeroed,
    // the fog takes no part in the picture.
    pp_global_fog->fog_data = vec4_t(0, 0, 0, 0);
    // Looking along the sun's direction from the camera.
    const vec3_t ahead = normalized(env->sun_position);
    const vec3_t forward(0, 0, -1);
    // The camera is turned from its default view along -z onto the sun, about the axis at right
    // angles to both. The sun must stand off the z axis, as the cross product would otherwise be
    // zero and give no axis.
    const vec3_t axis = cross(forward, ahead);
    // Rounding can bring the dot product of two unit vectors slightly past 1, where acos gives
    // NaN; the clamp prevents that.
    const float angle = std::acos(std::clamp(dot(forward, ahead), -1.0f, 1.0f));
    const float s = std::sin(angle * 0.5f);
    const vec3_t n = normalized(axis);
    // A rotation by an angle about a unit axis is the quaternion with the cosine of half the angle
    // first and the axis times the sine of half the angle after it.
    place_camera(placement_t(vec3_t(0, 0, 0), quat_t(std::cos(angle * 0.5f), n.x * s, n.y * s, n.z * s)));
    draw(vec4_t(0, 0, 0, 1), [&] { env->render_sun(context_, false, false); });
    expect_golden("cloudy_afternoon");
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

}  // namespace
}  // namespace zelvo
