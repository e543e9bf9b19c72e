// The generic effects and the water's normal map drawn for real: a tinted UI quad through
// the UI packet's projection, dry quads of vertex colours, planar coordinates and fog, and
// the water tile on the procedural map, whose frames change with the time.
#include <gtest/gtest.h>

#include "game/game_guard.h"
#include "game/render/packets/global_packets.h"
#include "game/render/testing/render_fixture.h"
#include "game/render/water/water_noise_texture.h"
#include "host/gfx_front.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"

namespace zelvo {
namespace {

class generic_frames : public render_fixture {
protected:
    std::string reference_folder() const override { return "game/render/effects/generic/tests/reference"; }
    std::string data_folder() const override { return "game/render/effects/generic/tests/data"; }

    void SetUp() override
    {
        render_fixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        pp_global_fog->fog_data = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // A quad facing +z at depth z from (left, bottom) to (right, top), each corner with its
    // colour.
    void facing_quad(c_item_t* material_item, float left, float bottom, float right, float top, float z,
                     const uint8_t (&colors)[4][4], array_t<unit_base_t*>* packets = nullptr)
    {
        render_vertex_t corners[4];
        const float xy[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (unsigned i = 0; i < 4; ++i) {
            corners[i].position = vec3_t(xy[i][0], xy[i][1], z);
            corners[i].u = i == 1 || i == 2 ? 1.0f : 0.0f;
            corners[i].v = i >= 2 ? 1.0f : 0.0f;
            for (unsigned c = 0; c < 4; ++c) corners[i].color[c] = colors[i][c];
        }
        quad(material_item, corners, packets);
    }
    // A horizontal tile of water below the camera, which looks down at it.
    void water_tile()
    {
        placement_t camera;
        camera.position = vec3_t(0.0f, 6.0f, 0.0f);
        camera.rotation.set(vec3_t(1.0f, 0.0f, 0.0f), -90.0f);
        place_camera(camera);
        render_vertex_t corners[4];
        const float xz[4][2] = {{-8.0f, 8.0f}, {8.0f, 8.0f}, {8.0f, -8.0f}, {-8.0f, -8.0f}};
        for (unsigned i = 0; i < 4; ++i) {
            corners[i].position = vec3_t(xz[i][0], 0.0f, xz[i][1]);
            corners[i].normal = vec3_t(0.0f, 1.0f, 0.0f);
        }
        quad(material("/material/water/water.mat"), corners);
    }
};

const uint8_t WHITE[4][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};

TEST_F(generic_frames, a_ui_quad_is_its_texture_tinted_through_the_ui_packets_projection)
{
    // The UI's view: reference coordinates 1024 x 768, y up.
    viewport_t view;
    view.rect = {0.0f, float(window_width()), float(window_height()), 0.0f};
    view.near_distance = -1.0f;
    view.far_distance = 1.0f;
    view.orthographic = true;
    view.ortho_rect = {0.0f, 1024.0f, 768.0f, 0.0f};
    gfx_view_push(&view);
    array_t<unit_base_t*>* ui_packets = ui_get_parameter_packet_array();
    gfx_view_pop();
    const uint8_t tint[4][4] = {{255, 160, 64, 255}, {255, 160, 64, 255}, {255, 160, 64, 255}, {255, 160, 64, 255}};
    capture_log_t log;
    // The left half of the window, its top three quarters.
    facing_quad(material("/test/generic/ui_checker.mat"), 0.0f, 192.0f, 512.0f, 768.0f, 0.0f, tint, ui_packets);
    draw();
    expect_golden("ui_quad");
    EXPECT_TRUE(render_near(pixel(100, 120), {0, 0, 0}, 2)) << "below the quad";
    EXPECT_TRUE(render_near(pixel(100, 10), {0, 0, 0}, 2)) << "right of the quad";
    for (const capture_log_t::entry_t& entry : log.entries) EXPECT_NE(entry.type, message_t::TYPE_ERROR) << entry.text;
}

TEST_F(generic_frames, dry_quads_of_vertex_colours_planar_coordinates_and_fog)
{
    pp_global_fog->fog_data = vec4_t(0.2f, 0.4f, 0.8f, 0.06f);
    const uint8_t colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    capture_log_t log;
    // Near: vertex colours, hardly fogged; far: the same, deep in the fog.
    facing_quad(material("/test/generic/dry_white.mat"), -2.5f, 0.2f, -0.2f, 2.5f, -5.0f, colors);
    facing_quad(material("/test/generic/dry_white.mat"), -1.0f, -1.0f, 5.0f, 5.0f, -15.0f, colors);
    // The checker by world x and z on a quad that lies in the ground plane.
    render_vertex_t ground[4];
    const float xz[4][2] = {{0.2f, -3.0f}, {3.0f, -3.0f}, {3.0f, -8.0f}, {0.2f, -8.0f}};
    for (unsigned i = 0; i < 4; ++i) ground[i].position = vec3_t(xz[i][0], -1.5f, xz[i][1]);
    quad(material("/test/generic/dry_checker_planar.mat"), ground);
    draw(vec4_t(0.2f, 0.4f, 0.8f, 1.0f));
    expect_golden("dry_quads");
    for (const capture_log_t::entry_t& entry : log.entries) EXPECT_NE(entry.type, message_t::TYPE_ERROR) << entry.text;
}

TEST_F(generic_frames, the_not_found_material_draws_in_a_world_queue_under_the_camera)
{
    capture_log_t log;
    c_item_t* not_found = material("/system/notfound/notfound.mat");
    facing_quad(not_found, -2.0f, -2.0f, 2.0f, 2.0f, -5.0f, WHITE);
    draw();
    // Its texels fill the middle of the window, projected by the world's camera.
    const render_rgb_t middle = pixel(64, 64);
    EXPECT_GT(middle.r + middle.g + middle.b, 60) << "drawn";
    EXPECT_TRUE(render_near(pixel(5, 5), {0, 0, 0}, 2)) << "and nothing beyond the quad";
    for (const capture_log_t::entry_t& entry : log.entries) EXPECT_NE(entry.type, message_t::TYPE_ERROR) << entry.text;
}

TEST_F(generic_frames, the_water_samples_the_procedural_map_which_moves_with_the_time)
{
    water_noise_texture_t water(64, 64, string(WATER_NOISE_TEXTURE_NAME), 0);
    ASSERT_TRUE(water.is_valid());
    // A bright sun high in front of the camera, whose highlight shows the waves.
    pp_global_scene_light->set_direction(vec3_t(0.0f, -0.6f, 0.8f));
    pp_global_scene_light->ambient = vec4_t(0.4f, 0.4f, 0.4f, 0.0f);
    pp_global_scene_light->diffuse = vec4_t(0.9f, 0.9f, 0.9f, 0.0f);
    pp_global_scene_light->specular = vec4_t(1.0f, 1.0f, 1.0f, 0.0f);
    capture_log_t log;
    water.update(2.0f);
    water_tile();
    draw();
    expect_golden("water_tile");
    const screen_image_t first = last_frame;
    water.update(2.75f);
    water_tile();
    draw();
    size_t differing = 0;
    for (size_t i = 0; i < first.rgb.size(); ++i) differing += first.rgb[i] != last_frame.rgb[i] ? 1 : 0;
    EXPECT_GT(differing, 0u) << "the map is uploaded again";
    for (const capture_log_t::entry_t& entry : log.entries) EXPECT_NE(entry.type, message_t::TYPE_ERROR) << entry.text;
}

}  // namespace
}  // namespace zelvo
