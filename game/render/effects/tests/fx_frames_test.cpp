// The world effects drawn for real: the "gl" driver on a private X display through the
// render fixture, each frame read back. A lit quad's colour, the fog at a known distance,
// the truck light's spot edge, and a golden image of the eight world effects.
#include <gtest/gtest.h>

#include <cmath>

#include "game/game_guard.h"
#include "game/render/packets/global_packets.h"
#include "game/render/testing/render_fixture.h"
#include "game/render/water/water_noise_texture.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

class frames : public render_fixture {
protected:
    std::string reference_folder() const override { return "game/render/effects/tests/reference"; }
    std::string data_folder() const override { return "game/render/effects/tests/data"; }

    void SetUp() override
    {
        render_fixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // A sun behind the camera shining along -z, no truck light, no fog.
        pp_global_scene_light->set_direction(vec3_t(0.0f, 0.0f, -1.0f));
        set_sun(vec4_t(0.1f, 0.1f, 0.1f, 0.0f), vec4_t(0.5f, 0.3f, 0.2f, 0.0f), vec4_t(0.0f, 0.0f, 0.0f, 0.0f));
        vek4pp_truck_light_u& truck = *pp_global_truck_light;
        truck.ambient = truck.diffuse = truck.specular = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        pp_global_fog->fog_data = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
    }
    static void set_sun(const vec4_t& ambient, const vec4_t& diffuse, const vec4_t& specular)
    {
        pp_global_scene_light->ambient = ambient;
        pp_global_scene_light->diffuse = diffuse;
        pp_global_scene_light->specular = specular;
    }
    // A quad facing +z at depth z, from (left, bottom) to (right, top) in world x and y.
    void facing_quad(c_item_t* material_item, float left, float bottom, float right, float top, float z)
    {
        render_vertex_t corners[4];
        const float xy[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (unsigned i = 0; i < 4; ++i) {
            corners[i].position = vec3_t(xy[i][0], xy[i][1], z);
            corners[i].u = i == 1 || i == 2 ? 1.0f : 0.0f;
            corners[i].v = i >= 2 ? 1.0f : 0.0f;
        }
        quad(material_item, corners);
    }
};

TEST_F(frames, a_quad_facing_the_sun_is_its_texel_times_the_sun_colour)
{
    capture_log_t log;
    facing_quad(material("/material/sample/white.mat"), -3, -3, 3, 3, -5);
    draw();
    // White texel: 255 x (ambient + diffuse).
    EXPECT_TRUE(render_near(pixel(64, 64), {153, 102, 77}, 2));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(frames, fog_fades_towards_the_fog_colour_with_the_squared_exponential_of_the_distance)
{
    const float density = 0.05f, distance = 10.0f;
    pp_global_fog->fog_data = vec4_t(1.0f, 0.5f, 0.0f, density);
    facing_quad(material("/material/sample/white.mat"), -6, -6, 6, 6, -distance);
    draw();
    const float kept = std::exp(-(density * distance) * (density * distance));
    const auto mixed = [kept](float fog, float lit) { return int(std::lround(255.0f * (fog * (1 - kept) + lit * kept))); };
    EXPECT_TRUE(render_near(pixel(64, 64), {mixed(1.0f, 0.6f), mixed(0.5f, 0.4f), mixed(0.0f, 0.3f)}, 2));
}

TEST_F(frames, the_truck_light_lights_only_what_lies_in_front_of_it)
{
    set_sun(vec4_t(0.1f, 0.1f, 0.1f, 0.0f), vec4_t(0.0f, 0.0f, 0.0f, 0.0f), vec4_t(0.0f, 0.0f, 0.0f, 0.0f));
    // At the camera's side of the quad, shining to the right along it.
    pp_global_truck_light->set_position_direction(vec3_t(0.0f, 0.0f, -4.0f), vec3_t(1.0f, 0.0f, 0.0f));
    pp_global_truck_light->diffuse = vec4_t(1.0f, 1.0f, 1.0f, 0.0f);
    pp_global_truck_light->spot_exponent = 1.0f;
    pp_global_truck_light->attenuation = vec3_t(1.0f, 0.0f, 0.0f);
    facing_quad(material("/material/sample/white.mat"), -3, -3, 3, 3, -5);
    draw();
    for (int x : {10, 30, 50, 61}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(render_near(pixel(x, 64), {26, 26, 26}, 2)) << "behind the light: the sun's ambient alone";
    }
    // In front of it: the spot's cosine times the surface's, x / (x * x + 1) at world x
    // (the light 1 in front of the quad), over the sun's ambient.
    for (int column : {66, 75, 86, 120}) {
        SCOPED_TRACE(column);
        const float x = (float(column) + 0.5f - 64.0f) / 64.0f * 5.0f * std::tan(30.0f * 3.14159265f / 180.0f);
        const int lit = int(std::lround(255.0f * (0.1f + x / (x * x + 1.0f))));
        EXPECT_TRUE(render_near(pixel(column, 64), {lit, lit, lit}, 3));
    }
}

TEST_F(frames, the_eight_world_effects_under_one_camera_sun_fog_and_truck_light)
{
    pp_global_scene_light->set_direction(vec3_t(-0.3f, -0.5f, -0.8f));
    set_sun(vec4_t(0.3f, 0.3f, 0.3f, 0.0f), vec4_t(0.7f, 0.7f, 0.65f, 0.0f), vec4_t(0.5f, 0.5f, 0.5f, 0.0f));
    pp_global_truck_light->set_position_direction(vec3_t(0.0f, 0.0f, -2.0f), vec3_t(0.0f, 0.0f, -1.0f));
    pp_global_truck_light->diffuse = vec4_t(0.5f, 0.5f, 0.4f, 0.0f);
    pp_global_truck_light->spot_exponent = 4.0f;
    pp_global_truck_light->attenuation = vec3_t(1.0f, 0.05f, 0.0f);
    pp_global_fog->fog_data = vec4_t(0.5f, 0.6f, 0.7f, 0.02f);
    pp_global_paint->color = vec4_t(1.0f, 1.0f, 1.0f, 0.5f);
    const char* const materials[8] = {
        "/test/effects/untextured.mat",  "/vehicle/wheel/w1/wheel.mat", "/test/effects/double.mat",
        "/vehicle/trailer/waste/waste.mat", "/material/ground/ground.mat", "/vehicle/truck/t1/t1.mat",
        "/material/sky/sky.mat",          "/material/water/water.mat",
    };
    capture_log_t log;
    // The water's normal map as the game makes it, at a fixed time.
    water_noise_texture_t water_noise(64, 64, string(WATER_NOISE_TEXTURE_NAME), 0);
    water_noise.update(4.0f);
    for (unsigned i = 0; i < 8; ++i) {
        const float left = -2.8f + 1.4f * float(i % 4);
        const float top = i < 4 ? 2.8f : 0.0f;
        facing_quad(material(materials[i]), left + 0.05f, top - 2.75f, left + 1.35f, top - 0.05f, -5);
    }
    draw(vec4_t(0.1f, 0.1f, 0.15f, 1.0f));
    expect_golden("world_effects");
    // The immediate cache has one texture coordinate set: the passes that bind a second
    // one warn that the proto lacks it, and read its default.
    for (const capture_log_t::entry_t& entry : log.entries) EXPECT_NE(entry.type, message_t::TYPE_ERROR) << entry.text;
}

}  // namespace
}  // namespace zelvo
