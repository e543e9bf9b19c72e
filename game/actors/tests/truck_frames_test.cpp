// The player's truck drawn for real through the render fixture, against golden images
// (reference/): the sample truck of the built archive standing in the real ODE scene of a
// game controller over a ground segment that the controller's world query offers, at night
// with its shadow and the pool of its low, then its high beams; and the modern cab from the
// driver's eye with its gauges at fixed values behind the windscreen after five seconds of
// rain.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/actors/base_camera.h"
#include "game/actors/game_actor.h"
#include "game/actors/game_actor_glass.h"
#include "game/game_classes.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/lang_pack.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/world_physics.h"
#include "game/model/model_classes.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/projected/projected_texture.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/render/testing/render_fixture.h"
#include "game/render/testing/render_ground.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "host/cvar_registry.h"
#include "host/inp_frontend.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"

#pragma GCC visibility push(hidden)

namespace zelvo {
namespace {

// The ground: 60 m across, from 20 m behind the start to 100 m ahead, in cells of 4 m.
constexpr float GROUND_HALF_WIDTH = 30.0f;
constexpr float GROUND_BACK = 20.0f;
constexpr float GROUND_AHEAD = 100.0f;
constexpr unsigned GROUND_COLUMNS = 15;
constexpr unsigned GROUND_ROWS = 30;

// The sample truck started at the controller's start position on a ground segment (drawn
// with the sample white material in mid grey) and a ground plane at y = 0, settled for a
// second of frames; the game process holds the view and the context, the controller the
// camera the frame is seen from.
class truck_frames : public render_fixture {
protected:
    std::string reference_folder() const override { return "game/actors/tests/reference"; }

    void SetUp() override
    {
        render_fixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        unit_system_t* system = unit_system_t::get_default();
        ASSERT_TRUE(game_register_unit_classes());
        ASSERT_TRUE(models_register_classes());
        ASSERT_TRUE(vek4_packet_classes_register(system->get_bank()));
        game_register_variables();
        process = new game_proc_t();
        process->context = context_;
        viewport_t view;
        process->get_default_view(&view);
        process->set_view_desc(view);

        controller = static_cast<base_ctrl_u*>(game_ctrl_make(system));
        controller->set_owned(true);
        controller->add_ref();
        ASSERT_EQ(current_controller(), controller);
        controller->load_unit_directories();
        controller->create_truck_storage();
        server = std::make_unique<ode_physics_server_t>();
        scene = server->create_scene(1.0f);
        ASSERT_NE(scene, nullptr);
        world_physics_set_up(scene);
        controller->physics_scene = scene;
        plane = scene->create_shape();
        plane->set_plane(nullptr, 0, 1, 0, 0.0f, nullptr);
        plane->set_material(13);
        plane->set_surface_index(2);

        ASSERT_TRUE(ground.build(GROUND_COLUMNS, GROUND_ROWS, [](unsigned c, unsigned r) {
            segment_vertex_t v;
            v.position = vec3_t(-GROUND_HALF_WIDTH + 2.0f * GROUND_HALF_WIDTH * float(c) / GROUND_COLUMNS, 0.0f,
                                -GROUND_AHEAD + (GROUND_BACK + GROUND_AHEAD) * float(r) / GROUND_ROWS);
            v.normal = vec3_t(0.0f, 1.0f, 0.0f);  // rows run along +z, so the faces look up
            v.colour = 0xFF808080;
            v.u = float(c);
            v.v = float(r);
            return v;
        }, "/material/sample/white.mat"));
        ASSERT_TRUE(controller->items.append(ground.item));
        ground.item->add_ref();
        controller->rebuild_item_trees();

        camera = unit_system_t::create_unit(system, base_camera_u::unit_descriptor);
        ASSERT_NE(camera, nullptr);
        camera->add_ref();
        camera->set_owned(true);
        truck = static_cast<game_actor_u*>(unit_system_t::create_unit(system, game_actor_u::unit_descriptor));
        ASSERT_NE(truck, nullptr);
        truck->add_ref();
        truck->set_owned(true);
        // No impulse is held (the frames read the driving impulses of the host's input
        // front end), and the frames below run without the input step, which reads only
        // while the truck's own camera is current.
        for (unsigned code = 0; code < INP_IMPULSE_COUNT; ++code) {
            inp_impulse_t* impulse = _inp_get_impulse_code(code);
            impulse->value = 0.0f;
            impulse->is_activated = false;
        }
        camera_set_current(controller, nullptr);
        truck->start();
        ASSERT_NE(truck->get_vehicle(), nullptr);
        drive(1.0f);
    }
    void TearDown() override
    {
        if (truck) unit_base_t::release_owned(truck);
        truck = nullptr;
        if (controller) {
            camera_set_current(controller, nullptr);
            controller->items.resize(0);
            controller->free_item_trees();
        }
        if (camera) unit_base_t::release_owned(camera);
        camera = nullptr;
        if (ground.item) ground.item->release_ref();
        ground.clear();
        unit_system_t::clean_garbage();
        delete plane;
        plane = nullptr;
        if (controller) {
            controller->physics_scene = nullptr;
            unit_base_t::release_owned(controller);
            controller = nullptr;
        }
        unit_system_t::clean_garbage();
        set_current_controller(nullptr);
        delete scene;
        scene = nullptr;
        server.reset();
        for (cvar_t* v : game_variables) {
            if (!v) continue;
            v->set_default();
            cvar_unregister_variable(v);
        }
        // The language pack the truck's texts loaded lives in the memory manager that the
        // render fixture takes down.
        lang_pack_release();
        delete process;
        process = nullptr;
        render_fixture::TearDown();
    }

    // Frames of one physics step each: the truck's per-frame order, then the step.
    void drive(float seconds)
    {
        const float dt = scene->get_step();
        const int frames = int(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) {
            truck->update_frame(dt);
            scene->step(dt * 1.0001f);
        }
    }
    // The projection of the game process's view and the camera's placement, as the
    // controller's frame sets them.
    void look_from(const placement_t& eye)
    {
        viewport_t view;
        process->get_view_desc(&view);
        set_projection_packets(&view, context_);
        apply_camera(eye, context_, false, false, false);
    }
    // The controller's render pass for the truck: the ground and the truck's models in the
    // game process's view, then (unless told not to) the shadow and the beams, then the cab.
    void draw_frame(const placement_t& eye, bool with_decals = true)
    {
        look_from(eye);
        draw(vec4_t(0.0f, 0.0f, 0.0f, 1.0f), [&] {
            viewport_t view;
            process->get_view_desc(&view);
            gfx_view_push(&view);
            ground.queue();
            truck->update_model_placement(context_);
            shaderlib_queue_render_and_flush(context_);
            if (with_decals) {
                truck->render_shadow_decal(context_);
                truck->render_beam_decal(context_);
            }
            look_from(eye);
            truck->render_cab(context_);
            gfx_view_pop();
        });
    }
    // The sun's packet without fog: a night of faint blue moonlight or an overcast day.
    static void sky(bool is_night)
    {
        pp_global_fog->fog_data = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        pp_global_scene_light->set_direction(vec3_t(0.0f, -0.8f, -0.6f));
        pp_global_scene_light->ambient =
            is_night ? vec4_t(0.22f, 0.22f, 0.3f, 0.0f) : vec4_t(0.5f, 0.5f, 0.5f, 0.0f);
        pp_global_scene_light->diffuse =
            is_night ? vec4_t(0.08f, 0.08f, 0.12f, 0.0f) : vec4_t(0.5f, 0.5f, 0.5f, 0.0f);
        pp_global_scene_light->specular = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // The pixels of the image at least by below darker, and by above brighter, than the
    // same pixels of before (sums of red, green and blue).
    struct change_t {
        int darker = 0, brighter = 0;
    };
    static change_t changes(const screen_image_t& before, const screen_image_t& image, int by)
    {
        change_t out;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) {
                const size_t at = (size_t(y) * image.width + x) * 3;
                const int a = before.rgb[at] + before.rgb[at + 1] + before.rgb[at + 2];
                const int b = image.rgb[at] + image.rgb[at + 1] + image.rgb[at + 2];
                out.darker += b < a - by ? 1 : 0;
                out.brighter += b > a + by ? 1 : 0;
            }
        return out;
    }
    game_proc_t* process = nullptr;
    base_ctrl_u* controller = nullptr;
    std::unique_ptr<physics_server_t> server;
    physics_scene_t* scene = nullptr;
    physics_shape_t* plane = nullptr;
    render_ground_t ground;
    unit_base_t* camera = nullptr;
    game_actor_u* truck = nullptr;
};

TEST_F(truck_frames, at_night_the_truck_throws_its_shadow_and_the_pool_of_its_low_then_its_high_beams)
{
    capture_log_t log;
    sky(true);
    ASSERT_EQ(truck->camera_mode, ACTOR_CAMERA_CHASE);
    // Seen low from behind the truck's right side, looking ahead along -z past it: the
    // shadow shows beneath the raised body and the pools ahead.
    const placement_t at = truck->get_vehicle_placement();
    base_camera_u* eye = camera_of(camera);
    ASSERT_NE(eye, nullptr);
    eye->placement.position = at.position + vec3_t(5.0f, 4.5f, 9.0f);
    eye->placement.rotation = camera_look_along(at.position + vec3_t(-1.0f, 0.0f, -15.0f) - eye->placement.position);
    camera_set_current(controller, camera);

    draw_frame(eye->placement, false);
    const screen_image_t bare = last_frame;
    // Lights off: only the shadow, darkening the road around the truck.
    draw_frame(eye->placement);
    expect_golden("truck_night_lights_off");
    const change_t shadow = changes(bare, last_frame, 6);
    EXPECT_GT(shadow.darker, 150);
    EXPECT_EQ(shadow.brighter, 0);

    truck->hlights = true;
    truck->low_beam = true;
    drive(1.0f / 60.0f);
    draw_frame(eye->placement);
    expect_golden("truck_night_low_beams");
    const change_t low = changes(bare, last_frame, 30);
    EXPECT_GT(low.brighter, 300) << "the low beams light the road ahead";

    truck->low_beam = false;
    drive(1.0f / 60.0f);
    draw_frame(eye->placement);
    expect_golden("truck_night_high_beams");
    const change_t high = changes(bare, last_frame, 30);
    EXPECT_GT(high.brighter, low.brighter + low.brighter / 2) << "the high beams light more of the road";
    for (const capture_log_t::entry_t& entry : log.entries) EXPECT_NE(entry.type, message_t::TYPE_ERROR) << entry.text;
}

TEST_F(truck_frames, the_modern_cab_shows_its_gauges_behind_the_left_glass_after_five_seconds_of_rain)
{
    capture_log_t log;
    sky(false);
    ASSERT_TRUE(truck->modern_interior);
    truck->set_camera_mode(ACTOR_CAMERA_CAB);
    truck->set_glass_weather(1.0f);
    drive(5.0f);
    game_actor_glass_u* left = truck->get_glass(0);
    ASSERT_NE(left, nullptr);
    unsigned alive = 0;
    for (uint32_t i = 0; i < GLASS_DROPS; ++i) alive += left->get_drops()[i].alive ? 1u : 0u;
    EXPECT_GT(alive, 20u) << "five seconds of rain leave drops on the glass";
    // The gauges at 60 km/h, 1500 rpm and half a tank: the state the physics step and the
    // needle's frame leave, read by the cab's step of a frame that adds no time.
    truck->engine_on = true;
    truck->tank = 0.5f;
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    vehicle->speed = 60.0f / 3.6f;
    vehicle->rpm = 1500.0f;
    truck->needle_frame = truck->frame;  // the needle has moved in this frame
    truck->rpm_needle = 1.0f;
    truck->rpm_needle = 1500.0f / truck->get_rpm_needle();
    ASSERT_NEAR(truck->get_rpm_needle(), 1500.0f, 0.01f);
    truck->update_cab(0.0f);
    // The world seen from where the truck's own camera stands in the cab view, in the cab
    // view's projection.
    base_camera_u* eye = camera_of(camera);
    ASSERT_NE(eye, nullptr);
    eye->placement = truck->get_camera_placement();
    camera_set_current(controller, camera);
    draw_frame(eye->placement);
    expect_golden("modern_cab_in_rain");
    // The needles stand where the state puts them: at rest with an empty tank they move.
    const screen_image_t running = last_frame;
    truck->engine_on = false;
    truck->tank = 0.0f;
    vehicle->speed = 0.0f;
    truck->update_cab(0.0f);
    draw_frame(eye->placement);
    const change_t moved = changes(running, last_frame, 60);
    EXPECT_GT(moved.darker + moved.brighter, 6);
    for (const capture_log_t::entry_t& entry : log.entries) EXPECT_NE(entry.type, message_t::TYPE_ERROR) << entry.text;
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
