// Scene lights: masters, slaves and free lights, their eye-space direction, the slave's
// refused direction, the preview colours and the blend to another light.
#include <gtest/gtest.h>

#include <cmath>

#include "game/game_proc.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "packet_world.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// Both refusal checks look for this exact text among the logged errors.
const char* const SLAVE_DIRECTION = "Someone tried to update direction of slave light... Ignoring the request.";

class scene_lights : public packet_world {
protected:
    // The descriptor handed to create_unit is pp_scene_light_u's own, which is what makes the
    // downcast valid; the caller's owner_ptr_t takes the light over from the ret_t.
    static owner_ptr_t<pp_scene_light_u>::ret_t new_light()
    {
        return owner_ptr_t<pp_scene_light_u>::ret_t(static_cast<pp_scene_light_u*>(
            unit_system_t::create_unit(unit_system_t::get_default(), pp_scene_light_u::unit_descriptor)));
    }
    // The camera turned 90 degrees about y: it looks along world -x, so world -x is eye -z.
    void turn_camera()
    {
        // sqrt(0.5), about 0.7071, is both the cosine and the sine of 45 degrees, half the turn.
        // The camera's offset of 5 on x must not show in an eye-space direction, which carries w =
        // 0.
        const float half = std::sqrt(0.5f);
        apply_camera(placement_t(vec3_t(5.0f, 0.0f, 0.0f), quat_t(half, 0.0f, half, 0.0f)), &context_, false, false,
                     false);
    }
};

TEST_F(scene_lights, a_slave_follows_its_master_scaled_by_its_intensity)
{
    pp_scene_light_u* sun = pp_global_scene_light.get();
    owner_ptr_t<pp_scene_light_u> slave(new_light());
    slave->set_master(sun);
    slave->set_intensity(0.5f);
    // The fourth component is scaled like the others: 1.0 x 0.5 gives 0.5. The second row differs
    // from the first, so values left over from the first pass would fail.
    const struct {
        const char* step;
        vec4_t sun_ambient, sun_diffuse;
        vec4_t ambient, diffuse;
    } steps[] = {
        {"new colours",
         {0.2f, 0.4f, 0.6f, 1.0f},
         {1.0f, 0.8f, 0.6f, 0.0f},
         {0.1f, 0.2f, 0.3f, 0.5f},
         {0.5f, 0.4f, 0.3f, 0}},
        {"again",
         {0.0f, 0.0f, 1.0f, 1.0f},
         {0.2f, 0.2f, 0.2f, 0.2f},
         {0.0f, 0.0f, 0.5f, 0.5f},
         {0.1f, 0.1f, 0.1f, 0.1f}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        sun->ambient = s.sun_ambient;
        sun->diffuse = s.sun_diffuse;
        sun->specular = vec4_t(0.4f, 0.4f, 0.4f, 0.4f);
        sun->environment = vec4_t(1.0f, 0.5f, 1.0f, 0.5f);
        // The sun's colours were written straight into its fields; this call is what carries them
        // over to the slave.
        refresh_scene_lights(sun);
        EXPECT_TRUE(near_all(floats(slave->ambient), floats(s.ambient)));
        EXPECT_TRUE(near_all(floats(slave->diffuse), floats(s.diffuse)));
        EXPECT_TRUE(near_all(floats(slave->specular), {0.2f, 0.2f, 0.2f, 0.2f}));
        EXPECT_TRUE(near_all(floats(slave->environment), {0.5f, 0.25f, 0.5f, 0.25f}));
    }
    // The sun's direction reaches its slaves through set_direction.
    sun->set_direction(vec3_t(0.0f, 0.0f, -2.0f));
    EXPECT_TRUE(near_all(floats(slave->world_direction), {0, 0, -2}));
    // The world direction keeps its length of 2, while the eye-space one is normalised and gets w
    // = 0.
    EXPECT_TRUE(near_all(floats(slave->es_direction), {0, 0, -1, 0}));
}

TEST_F(scene_lights, a_slave_refuses_a_direction_of_its_own_and_says_so_once)
{
    owner_ptr_t<pp_scene_light_u> slave(new_light());
    slave->set_master(pp_global_scene_light.get());
    capture_log_t log;
    slave->set_direction(vec3_t(1.0f, 0.0f, 0.0f));
    slave->set_direction(vec3_t(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains(SLAVE_DIRECTION, message_t::TYPE_ERROR));
    // The slave still points straight down, so neither (1, 0, 0) nor (0, 0, 1) was stored before
    // the refusal.
    EXPECT_TRUE(near_all(floats(slave->world_direction), {0, -1, 0}));
    EXPECT_TRUE(near_all(floats(slave->es_direction), {0, -1, 0, 0}));
}

TEST_F(scene_lights, a_free_light_keeps_its_colours_while_its_direction_follows_the_camera)
{
    owner_ptr_t<pp_scene_light_u> free_light(new_light());
    free_light->ambient = vec4_t(0.3f, 0.2f, 0.1f, 1.0f);
    free_light->set_direction(vec3_t(-3.0f, 0.0f, 0.0f));
    EXPECT_TRUE(near_all(floats(free_light->es_direction), {-1, 0, 0, 0})) << "the camera is the identity";
    // A white sun makes a leak visible: a light wrongly treated as a slave would turn to 1.0 here
    // instead of keeping 0.3, 0.2, 0.1.
    pp_global_scene_light->ambient = vec4_t(1.0f, 1.0f, 1.0f, 1.0f);
    turn_camera();
    EXPECT_TRUE(near_all(floats(free_light->es_direction), {0, 0, -1, 0}));
    EXPECT_TRUE(near_all(floats(free_light->ambient), {0.3f, 0.2f, 0.1f, 1.0f}));
    EXPECT_TRUE(near_all(floats(free_light->world_direction), {-3, 0, 0}));
}

TEST_F(scene_lights, refreshing_all_serves_the_masters_first_so_early_slaves_see_their_masters_new_direction)
{
    // The slave is created before its master, so a refresh in plain creation order would reach it
    // first.
    owner_ptr_t<pp_scene_light_u> slave(new_light());
    owner_ptr_t<pp_scene_light_u> master(new_light());
    master->set_master(master.get());
    slave->set_master(master.get());
    master->set_direction(vec3_t(-1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(near_all(floats(slave->es_direction), {-1, 0, 0, 0}));
    turn_camera();  // refresh_scene_lights(null)
    EXPECT_TRUE(near_all(floats(master->es_direction), {0, 0, -1, 0}));
    // Served before its master, the slave would have copied the stale (-1, 0, 0).
    EXPECT_TRUE(near_all(floats(slave->es_direction), {0, 0, -1, 0}));
}

TEST_F(scene_lights, a_preview_colour_makes_a_free_light_of_half_the_colour)
{
    owner_ptr_t<pp_scene_light_u> light(new_light());
    // Master and intensity are set first to show that the colour overrides both: an intensity
    // still applied would give 0.5 x 0.3 = 0.15 in ambient.
    light->set_master(pp_global_scene_light.get());
    light->set_intensity(0.3f);
    scene_light_set_color(light.get(), 0xFF0000FFu);
    EXPECT_EQ(light->master.get_raw(), nullptr);
    // The first and last components are full in the colour and halved to 0.5; the two zero bytes
    // stay 0.
    EXPECT_TRUE(near_all(floats(light->ambient), {0.5f, 0, 0, 0.5f}));
    EXPECT_TRUE(near_all(floats(light->diffuse), {0, 0, 0, 0}));
    EXPECT_TRUE(near_all(floats(light->specular), {0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_TRUE(near_all(floats(light->environment), {1, 1, 1, 1}));
    EXPECT_TRUE(near_all(floats(light->world_direction), {0, -1, 0}));
    EXPECT_TRUE(near_all(floats(light->es_direction), {0, -1, 0, 0}));
    // The sun no longer overwrites it.
    refresh_scene_lights(nullptr);
    EXPECT_TRUE(near_all(floats(light->ambient), {0.5f, 0, 0, 0.5f}));
    // Nothing is expected afterwards; the call only has to return when given no light.
    scene_light_set_color(nullptr, 0);
}

TEST_F(scene_lights, a_blend_mixes_over_0_8_seconds_and_the_target_becomes_the_master)
{
    pp_scene_light_u* sun = pp_global_scene_light.get();
    pp_scene_light_u* tunnel = pp_global_tunnel_light.get();
    sun->ambient = vec4_t(0.4f, 0.4f, 0.4f, 0.4f);
    sun->diffuse = vec4_t(0.8f, 0.8f, 0.8f, 0.0f);
    sun->set_direction(vec3_t(1.0f, 0.0f, 0.0f));
    owner_ptr_t<pp_scene_light_u> light(new_light());
    light->set_master(sun);
    light->set_intensity(0.5f);
    // Both counts are taken after set_master, so sun_refs already includes the light's reference
    // and must end one lower.
    const uint16_t tunnel_refs = tunnel->get_ref_count();
    const uint16_t sun_refs = sun->get_ref_count();
    light->start_blend(tunnel, 2.0f);
    EXPECT_TRUE(light->is_blending());
    EXPECT_EQ(tunnel->get_ref_count(), tunnel_refs + 1);
    refresh_scene_lights(nullptr);  // nothing while blending
    EXPECT_TRUE(near_all(floats(light->ambient), {0.2f, 0.2f, 0.2f, 0.2f}));

    const struct {
        const char* step;
        bool blending;
        vec4_t ambient, diffuse, es_direction;
        float intensity;
    } steps[] = {
        // t = 0.5: half of 0.5 x sun, half of 2 x tunnel (ambient 0.9, 0.62, 0.11, 1).
        {"0.4 s", true, {1.0f, 0.72f, 0.21f, 1.1f}, {0.2f, 0.2f, 0.2f, 0.0f}, {0.5f, -0.5f, 0.0f, 0.0f}, 0.5f},
        // The tunnel light is the master now: its values times the new intensity.
        {"0.8 s", false, {1.8f, 1.24f, 0.22f, 2.0f}, {0, 0, 0, 0}, {0.0f, -1.0f, 0.0f, 0.0f}, 2.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Each pass adds 0.4 s of the 0.8 s. Half way, ambient x is 0.5 x (0.5 x 0.4) + 0.5 x (2 x
        // 0.9) = 1.0, and the directions (1, 0, 0) and (0, -1, 0) mix to (0.5, -0.5, 0), which is
        // not normalised again.
        light->update_blend(0.4f);
        EXPECT_EQ(light->is_blending(), s.blending);
        EXPECT_TRUE(near_all(floats(light->ambient), floats(s.ambient)));
        EXPECT_TRUE(near_all(floats(light->diffuse), floats(s.diffuse)));
        EXPECT_TRUE(near_all(floats(light->es_direction), floats(s.es_direction)));
        // Compared exactly because intensity is not mixed: it stays 0.5 until the end, then takes
        // 2.0 whole.
        EXPECT_EQ(light->intensity, s.intensity);
    }
    EXPECT_EQ(light->master.get(), tunnel);
    EXPECT_EQ(light->blend_target.get_raw(), nullptr);
    EXPECT_EQ(tunnel->get_ref_count(), tunnel_refs + 1) << "the master's reference only";
    EXPECT_EQ(sun->get_ref_count(), sun_refs - 1) << "the old master's reference went";
}

TEST_F(scene_lights, a_blend_whose_master_or_target_died_reads_the_lights_own_values)
{
    owner_ptr_t<pp_scene_light_u> master(new_light());
    owner_ptr_t<pp_scene_light_u> target(new_light());
    owner_ptr_t<pp_scene_light_u> light(new_light());
    master->ambient = vec4_t(1.0f, 1.0f, 1.0f, 1.0f);
    light->set_master(master.get());
    target->ambient = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
    // No refresh runs between set_master and the first update, so the light must hold 1.0 by
    // itself once the master is gone.
    light->start_blend(target.get(), 1.0f);
    master.reset();  // destroyed, still referenced by the light
    light->update_blend(0.4f);
    EXPECT_TRUE(near_all(floats(light->ambient), {0.5f, 0.5f, 0.5f, 0.5f})) << "half of its own, half of the target";

    target.reset();
    light->update_blend(0.2f);  // t = 0.75 of its own values both ways
    EXPECT_TRUE(near_all(floats(light->ambient), {0.5f, 0.5f, 0.5f, 0.5f}));
    // 0.4 + 0.2 + 0.3 = 0.9 s runs past 0.8, so the end is reached by overshoot and not by an
    // exact hit.
    light->update_blend(0.3f);
    EXPECT_FALSE(light->is_blending());
    EXPECT_EQ(light->master.get_raw(), nullptr) << "a dead target does not become the master";
    EXPECT_TRUE(near_all(floats(light->ambient), {0.5f, 0.5f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace zelvo
