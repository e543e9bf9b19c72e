// The reflection cube maps and the rear-view mirror on the game process with video: the
// faces and views, the sky cubes' schedule, the vehicle cube's halves (for the game and the
// menu), and the mirror's rectangle and drawing. A test truck stands in for the player's
// truck, the traffic and the menu's truck; the host's graphics calls are noted in one list
// with the stand-ins' calls, so that their order shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/management/reflection_cubes.h"
#include "game/management/reflection_links.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/tests/game_video_world.h"
#include "game/world/environment/environment.h"
#include "game/world/items/kdop_item.h"
#include "game/world/prefabs/tr_light_item.h"
#include "game/world/roads/sign_item.h"
#include "game/world/segments/segment.h"
#include "rendbase/testing/fake_drawable.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_declare.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/viewport.h"

namespace zelvo {
namespace {

// The calls of one pass, in order.
std::vector<std::string> pass_events;

// Events pile up across passes. SetUp empties the list last, and a test that wants one frame's
// calls alone must clear it first; the vehicle cube test leaves it growing so that both halves
// show in a row.
void note(const std::string& event) { pass_events.push_back(event); }

// What the stand-ins see while a face or the mirror is drawn.
struct seen_t {
    vec3_t camera;
    float sign_distance_sq;
    float light_distance_sq;
    // -1 stands for a missing scene light, which keeps it apart from a light that is switched off
    // and reads 0.
    float sun_specular;
    float camera_x_axis;  // the main camera matrix's first element: -1 when mirrored
};
std::vector<seen_t> seen;

// Adds one record per call, so the size of seen tells how many faces were begun and how many
// traffic calls came. Both global pointers may be null; the fallbacks, -1 for the specular and 0
// for the camera axis, differ from the 0 and -1 that the tests expect, so a missing light or
// camera can't pass for the right answer.
void look()
{
    seen_t now{};
    gfx_get_camera(&now.camera);
    now.sign_distance_sq = sign_lamps_only_distance_sq;
    now.light_distance_sq = tr_light_flares_only_distance_sq;
    now.sun_specular = pp_global_scene_light ? pp_global_scene_light->specular.x : -1.0f;
    now.camera_x_axis = pp_global_camera ? pp_global_camera->matrix[0] : 0.0f;
    seen.push_back(now);
}



}  // namespace

// The unit classes of the test: the truck (also the menu's) and a world item. Like the
// module's classes they stay inside it.
#pragma GCC visibility push(hidden)
class reflection_test_truck_u : public unit_t, public reflection_truck_t, public reflection_vehicle_t {
    ZX_UNIT(reflection_test_truck_u, unit_t);

    // The point lies 1.5 above the position, and the cubes are centred on it: a truck at y 2 gives
    // a centre at y 3.5, one at y 1 gives 2.5.
    vec3_t get_focus_point() const override { return position + vec3_t(0.0f, 1.5f, 0.0f); }
    int get_mirror_side() const override { return side; }
    void get_cab_camera_matrices(mat4_t* view_out, mat4_t* projection_out) const override
    {
        *view_out = view;
        *projection_out = projection;
    }
    // Fills exactly four corners. The sides are kept apart so that a test can put one mirror on
    // the screen and the other off it, and so notice when the wrong side is asked for.
    void get_mirror_corners(bool left, vec3_t out[4]) const override
    {
        for (unsigned i = 0; i < 4; ++i) out[i] = left ? left_corners[i] : right_corners[i];
    }
    void render_interior_mirrors(r_context_t*) override { note("interior_mirrors"); }
    // The note places this call between the mirror's own viewport and the model placement in the
    // expected list.
    placement_t update_mirror_camera() override
    {
        note("mirror_camera");
        return mirror_camera;
    }
    void update_model_placement(r_context_t*) override { note("model_placement"); }
    vec3_t get_vehicle_position() const override { return position; }

    vec3_t position{0.0f, 0.0f, 0.0f};
    // With no side chosen a frame draws no mirror, so tests that are not about the mirror need not
    // set the corners or the matrices.
    int side = MIRROR_SIDE_NONE;
    mat4_t view{};
    mat4_t projection{};
    vec3_t left_corners[4] = {};
    vec3_t right_corners[4] = {};
    placement_t mirror_camera;
};
ZX_UNIT_DEFINE(reflection_test_truck_u);

// A world item whose extra drawing is counted.
class reflection_test_item_u : public kdop_item_u {
    ZX_UNIT(reflection_test_item_u, kdop_item_u);

    // Only counts the call. One note comes for each face in which the item is drawn, which shows
    // which faces leave it out.
    void draw_extras() override { note("extras"); }
};
ZX_UNIT_DEFINE(reflection_test_item_u);
#pragma GCC visibility pop

namespace {

class test_traffic_t : public reflection_traffic_t {
public:
    // The note comes first, then one look at the globals, so every traffic call leaves exactly one
    // record in seen. Passes that also begin faces therefore alternate: face, traffic, face,
    // traffic.
    void render_traffic(int pass, bool is_reflection) override
    {
        note("traffic(" + std::to_string(pass) + ", " + std::to_string(int(is_reflection)) + ")");
        look();
    }
};



// The host's calls, noted and then passed on.
engine_api_t host_calls;

std::string flags3(bool a, bool b, bool c)
{
    return std::to_string(int(a)) + ", " + std::to_string(int(b)) + ", " + std::to_string(int(c));
}
// Notes first and then calls through host_calls, the copy taken before the table was changed.
// Calling through engine_api_table here would come straight back to this function.
void noted_clear(r_context_t* c, bool colour, bool depth, bool stencil)
{
    note("clear(" + flags3(colour, depth, stencil) + ")");
    host_calls.gfx_clear(c, colour, depth, stencil);
}
void noted_clear_depth(r_context_t* c, float depth)
{
    // The depth is cut to a whole number, which is enough to tell the 0 and 1 the mirror uses
    // apart; a value such as 0.5 would read as 0.
    note("clear_depth(" + std::to_string(int(depth)) + ")");
    host_calls.gfx_clear_depth(c, depth);
}
void noted_viewport(r_context_t* c, const viewport_t* view)
{
    char text[256];
    char scissor[64] = "0";
    // The scissor rectangle is read only while the scissor is on; otherwise the text keeps its
    // \"0\". Both rectangles are written left, right, top, bottom, and %g drops trailing zeros, so
    // 256.0 reads as 256 and 0.9999 stays whole.
    if (view->scissor)
        std::snprintf(scissor, sizeof scissor, "%g %g %g %g", view->scissor_rect.left, view->scissor_rect.right,
                      view->scissor_rect.top, view->scissor_rect.bottom);
    std::snprintf(text, sizeof text, "viewport(%g %g %g %g, scissor %s, depth %g-%g, flag %d)", view->rect.left,
                  view->rect.right, view->rect.top, view->rect.bottom, scissor, view->depth_near, view->depth_far,
                  int(view->driver_flag));
    note(text);
    host_calls.gfx_viewport(c, view);
}
void noted_cache_sweep()
{
    note("cache_sweep");
    host_calls.gfx_cache_sweep();
}
void noted_begin_face(r_drawable_t* d, int target)
{
    // Targets are numbered from REFLECTION_FIRST_TARGET, so target 2 is noted as face 0 and target
    // 7 as face 5. The look is taken before the face's own camera is loaded and so still shows the
    // camera of whatever was drawn before.
    note("face(" + std::to_string(target - REFLECTION_FIRST_TARGET) + ")");
    look();
    host_calls.gfx_drawable_begin_update(d, target);
}
void noted_begin_update(r_context_t* c, gfx_path_t path)
{
    note("begin_update");
    host_calls.gfx_begin_update(c, path);
}
void noted_end_update(r_context_t* c)
{
    note("end_update");
    host_calls.gfx_end_update(c);
}

class reflections_world : public game_video_world {
protected:
    void SetUp() override
    {
        game_video_world::SetUp();
        ASSERT_NE(start_game(), nullptr);
        ASSERT_TRUE(set_video_up());
        game_->obtain_reflection_textures();
        host_calls = engine_api_table;
        engine_api_table.gfx_clear = noted_clear;
        engine_api_table.gfx_clear_depth = noted_clear_depth;
        engine_api_table.gfx_viewport = noted_viewport;
        engine_api_table.gfx_cache_sweep = noted_cache_sweep;
        engine_api_table.gfx_drawable_begin_update = noted_begin_face;
        engine_api_table.gfx_begin_update = noted_begin_update;
        engine_api_table.gfx_end_update = noted_end_update;
        ASSERT_TRUE(g_reflection.set("1"));
        // The toggles are globals that outlive a test. Starting both at true fixes which half
        // comes first: faces 2, 5, 4, and then 3, 0, 1.
        reflection_game_toggle = true;
        reflection_menu_toggle = true;
        game_->render_path = GFX_PATH_ARB;
        // Cleared last, so that calls made while the game and the video came up don't count as
        // part of a pass.
        pass_events.clear();
        seen.clear();
    }
    void TearDown() override
    {
        // The host's own calls go back first, so nothing done while the controller is dropped is
        // noted. The controller and its units are then collected before the base fixture takes the
        // game down.
        engine_api_table = host_calls;
        game_->set_controller(nullptr);
        set_current_controller(nullptr);
        unit_system_t::clean_garbage();
        game_video_world::TearDown();
    }

    // A game controller with an environment and, unless told otherwise, the test truck.
    game_ctrl_u* make_game(bool with_truck = true)
    {
        unit_system_t* system = unit_system_t::get_default();
        game_ctrl_u* game = static_cast<game_ctrl_u*>(game_ctrl_make(system));
        game_->set_controller(game);
        unit_base_t* environment = environment_u::create_instance(system);
        // The environment is marked as owned and given a reference before it is handed to the
        // controller, the same pairing the tests use for units they later give back with
        // release_owned.
        environment->set_owned(true);
        environment->add_ref();
        game->environment = static_cast<environment_u*>(environment);
        if (with_truck) {
            truck_ = static_cast<reflection_test_truck_u*>(reflection_test_truck_u::create_instance(system));
            game->game_actor = truck_;
        }
        return game;
    }
    fake_drawable_t* drawable(game_proc_t::reflection_t which) const
    {
        // The cast holds because this fixture's host makes fake drawables, whose begun and ended
        // targets the tests read.
        return static_cast<fake_drawable_t*>(game_->get_reflection_drawable(which));
    }
    // The faces the pass_events show drawn, in order.
    static std::vector<int> faces_drawn()
    {
        std::vector<int> faces;
        for (const std::string& event : pass_events)
            if (event.rfind("face(", 0) == 0) faces.push_back(std::stoi(event.substr(5)));
        return faces;
    }
    static unsigned count_of(const std::string& name)
    {
        unsigned count = 0;
        // The whole text must match, so counting \"clear(0, 1, 1)\" leaves out both
        // \"clear_depth(1)\" and a clear with other flags.
        for (const std::string& event : pass_events) count += event == name;
        return count;
    }

    reflection_test_truck_u* truck_ = nullptr;
};

// The rotation by degrees about a unit axis, and the Hamilton product, written out.
quat_t axis_angle(float x, float y, float z, double degrees)
{
    // Dividing by 360 rather than 180 turns degrees into half the angle in radians, which a
    // quaternion needs. 180 degrees gives a half angle of pi/2, so w is about 0 and the vector
    // part is the axis itself.
    const double half = degrees * M_PI / 360.0;
    const double s = std::sin(half);
    return quat_t(float(std::cos(half)), float(x * s), float(y * s), float(z * s));
}
// The order of the factors matters. For face 0, 180 degrees about z times 90 about y gives w 0, x
// -0.7071, y 0, z 0.7071; swapping the two would turn x into +0.7071.
quat_t hamilton(const quat_t& a, const quat_t& b)
{
    return quat_t(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                  a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w);
}

TEST_F(reflections_world, faces_views_and_the_mirror_defaults)
{
    const quat_t expected[REFLECTION_FACES] = {
        hamilton(axis_angle(0, 0, 1, 180), axis_angle(0, 1, 0, 90)),
        hamilton(axis_angle(0, 0, 1, 180), axis_angle(0, 1, 0, -90)),
        axis_angle(1, 0, 0, 90),
        axis_angle(1, 0, 0, -90),
        axis_angle(1, 0, 0, 180),
        axis_angle(0, 0, 1, 180),
    };
    for (unsigned face = 0; face < REFLECTION_FACES; ++face) {
        SCOPED_TRACE(face);
        // The parts are compared one by one, so a quaternion with all four signs turned round
        // would fail even though it is the same rotation.
        const quat_t q = reflection_face_rotation(face);
        EXPECT_NEAR(q.w, expected[face].w, 1e-6);
        EXPECT_NEAR(q.x, expected[face].x, 1e-6);
        EXPECT_NEAR(q.y, expected[face].y, 1e-6);
        EXPECT_NEAR(q.z, expected[face].z, 1e-6);
    }

    viewport_t cube;
    reflection_cube_view(game_->get_reflection_drawable(game_proc_t::REFLECTION_WATER), &cube);
    EXPECT_EQ(cube.rect.left, 0.0f);
    EXPECT_EQ(cube.rect.right, 64.0f);
    // The top edge holds the larger number, as in the mirror's rectangle below. The water cube's
    // faces are 64 wide, while the generic and vehicle cubes show 256 in their viewports.
    EXPECT_EQ(cube.rect.top, 64.0f);
    EXPECT_EQ(cube.rect.bottom, 0.0f);
    EXPECT_EQ(std::memcmp(&cube.ortho_rect, &cube.rect, sizeof(rect_t)), 0);
    EXPECT_EQ(cube.near_distance, 1.0f);
    EXPECT_EQ(cube.far_distance, 80.0f);
    // Six views of 90 degrees along the axes meet at their edges and cover every direction; a
    // smaller angle would leave gaps between the faces.
    EXPECT_EQ(cube.fov, 90.0f);
    EXPECT_FALSE(cube.driver_flag || cube.scissor || cube.orthographic);

    // A reference into the controller, which stays valid because game_ holds the controller until
    // TearDown.
    const viewport_t& mirror = make_game()->mirror_view;
    EXPECT_EQ(mirror.rect.left, 200.0f);
    EXPECT_EQ(mirror.rect.right, 400.0f);
    EXPECT_EQ(mirror.rect.top, 400.0f);
    EXPECT_EQ(mirror.rect.bottom, 200.0f);
    EXPECT_EQ(std::memcmp(&mirror.ortho_rect, &mirror.rect, sizeof(rect_t)), 0);
    EXPECT_EQ(mirror.near_distance, 1.0f);
    EXPECT_EQ(mirror.far_distance, 3500.0f);
    EXPECT_EQ(mirror.fov, 57.0f);
    EXPECT_FALSE(mirror.driver_flag || mirror.scissor || mirror.orthographic);
}

TEST_F(reflections_world, the_sky_cubes_keep_their_periods_and_never_share_a_frame)
{
    game_ctrl_u* game = make_game();
    game->apply_reflection_setting();
    // Frames of 0.5 s: W the water cube, G the generic cube; the setting is applied again
    // before frame 7, making the generic cube due at once.
    const char* const expected[] = {"W", "G", "", "", "W", "", "G", "", "W", "", "", "", "W", "", "", "", "W", "G"};
    // 0.5 has an exact binary form, so the summed times carry no rounding and a cube comes due on
    // the same frame in each run. The water cube's four frames make 2 s.
    game_->last_delta = 0.5;
    for (unsigned frame = 1; frame <= std::size(expected); ++frame) {
        SCOPED_TRACE(frame);
        // Frame 7 is not a water frame, so the generic cube can go at once, and the water cube
        // still keeps to frames 5 and 9. The generic cube comes next on frame 18, 5.5 s later and
        // just after the water cube's turn on 17.
        if (frame == 7) game->apply_reflection_setting();
        drawable(game_proc_t::REFLECTION_WATER)->begun_targets.clear();
        drawable(game_proc_t::REFLECTION_GENERIC)->begun_targets.clear();
        drawable(game_proc_t::REFLECTION_VEHICLE)->begun_targets.clear();
        game->prepare_frame();
        std::string drawn;
        if (!drawable(game_proc_t::REFLECTION_WATER)->begun_targets.empty()) drawn += "W";
        if (!drawable(game_proc_t::REFLECTION_GENERIC)->begun_targets.empty()) drawn += "G";
        EXPECT_EQ(drawn, expected[frame - 1]);
        // Half of the six faces are drawn in each frame, including the frames in which a sky cube
        // is drawn too.
        EXPECT_EQ(drawable(game_proc_t::REFLECTION_VEHICLE)->begun_targets.size(), 3u) << "half the vehicle cube";
    }
}

TEST_F(reflections_world, a_sky_cube_clears_each_face_without_its_colour_and_draws_it_from_the_truck)
{
    game_ctrl_u* game = make_game();
    truck_->position = vec3_t(10.0f, 2.0f, -5.0f);
    game->render_environment_cube(game_->get_reflection_drawable(game_proc_t::REFLECTION_GENERIC));
    std::vector<std::string> expected = {"begin_update", "viewport(0 256 256 0, scissor 0, depth 0-1, flag 0)"};
    for (int face = 0; face < 6; ++face) {
        // Colour is left alone while depth and stencil are cleared, and the clear is noted before
        // the face's target begins. The viewport is set just once, ahead of the first face.
        expected.push_back("clear(0, 1, 1)");
        expected.push_back("face(" + std::to_string(face) + ")");
    }
    expected.push_back("end_update");
    EXPECT_EQ(pass_events, expected);
    // Each begun face must also be ended, in the same order; faces 0 to 5 are targets 2 to 7.
    EXPECT_EQ(drawable(game_proc_t::REFLECTION_GENERIC)->ended_targets, (std::vector<int>{2, 3, 4, 5, 6, 7}));
    // Each face's camera is loaded after its target began: the first sees the default
    // camera, the others the cube's centre.
    ASSERT_EQ(seen.size(), 6u);
    for (unsigned i = 1; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i].camera.x, 10.0f, 1e-4f);
        EXPECT_NEAR(seen[i].camera.y, 3.5f, 1e-4f);
        EXPECT_NEAR(seen[i].camera.z, -5.0f, 1e-4f);
    }
}

TEST_F(reflections_world, reflections_off_or_a_path_without_cubes_draw_nothing)
{
    const struct {
        const char* setting;
        int path;
        bool drawn;
    } cases[] = {{"0", GFX_PATH_ARB, false}, {"1", GFX_PATH_NONE, false}, {"1", GFX_PATH_GL1X, false},
                 {"1", GFX_PATH_D3D8_FFP, false}, {"1", GFX_PATH_ARB, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " path " + std::to_string(c.path));
        // Each case gets a new controller, so neither the schedule nor the environment's flag
        // carries over from the case before.
        game_ctrl_u* game = make_game();
        ASSERT_TRUE(g_reflection.set(c.setting));
        game->apply_reflection_setting();
        game_->render_path = c.path;
        pass_events.clear();
        game_->last_delta = 0.5;
        // Two frames, because the sky cubes don't share one: the water cube would take the first
        // and the generic cube the second, so both have had their chance to draw.
        game->prepare_frame();
        game->prepare_frame();
        EXPECT_EQ(!pass_events.empty(), c.drawn);
        const bool is_off = c.setting[0] == '0';
        EXPECT_EQ(game->environment->reflections_off, is_off ? 1 : 0);
        for (unsigned which = 0; which < game_proc_t::REFLECTION_COUNT; ++which) {
            const auto kind = game_proc_t::reflection_t(which);
            ASSERT_NE(game_->get_reflection_texture(kind), nullptr);
            // The alias follows the setting alone. On a path that draws no cubes, with the setting
            // at \"1\", the textures still point at their cubes; only the setting \"0\" clears the
            // alias.
            EXPECT_EQ(game_->get_reflection_texture(kind)->alias, is_off ? nullptr : game_->get_reflection_cube(kind));
        }
        game_->set_controller(nullptr);
        set_current_controller(nullptr);
        unit_system_t::clean_garbage();
    }
}

TEST_F(reflections_world, the_vehicle_cube_draws_its_halves_near_the_truck_with_lowered_sign_distances)
{
    game_ctrl_u* game = make_game();
    test_traffic_t traffic;
    game->traffic_drawing = &traffic;
    truck_->position = vec3_t(10.0f, 2.0f, -5.0f);
    // A world item by the truck: its segment is gathered and its extras drawn.
    unit_system_t* system = unit_system_t::get_default();
    reflection_test_item_u* item = static_cast<reflection_test_item_u*>(reflection_test_item_u::create_instance(system));
    item->set_owned(true);
    item->add_ref();
    // The box reaches 2 to each side of the truck's position, so the cube's centre at (10, 3.5,
    // -5) lies inside it and the item surrounds the camera.
    item->bounds.set_box(vec3_t(8.0f, 0.0f, -7.0f), vec3_t(12.0f, 4.0f, -3.0f));
    segment_t* segment = game->alloc_segment();
    ASSERT_NE(segment, nullptr);
    segment->item.set(item);
    // The hours' sun specular, as the sun light shows it while on.
    for (hour_colours_t& hour : game->environment->hours) hour.specular = vec3_t(0.6f, 0.6f, 0.6f);
    pp_global_scene_light->specular = vec4_t(0.6f, 0.6f, 0.6f, 1.0f);

    game->render_vehicle_cube();
    const std::vector<int> first = faces_drawn();
    // The list isn't cleared between the calls, so the second result holds both halves. It takes
    // two calls to renew all six faces once.
    game->render_vehicle_cube();
    EXPECT_EQ(first, (std::vector<int>{2, 5, 4}));
    EXPECT_EQ(faces_drawn(), (std::vector<int>{2, 5, 4, 3, 0, 1}));
    EXPECT_EQ(count_of("extras"), 5u) << "every face but face 3";
    EXPECT_EQ(count_of("traffic(0, 1)"), 6u);
    EXPECT_EQ(count_of("clear(0, 1, 1)"), 6u);
    EXPECT_EQ(count_of("viewport(0 256 256 0, scissor 0, depth 0-1, flag 0)"), 2u);
    // What the traffic saw inside every face: the centre, the lowered distances, no sun.
    // seen holds each face's look as it begins, then the traffic's.
    ASSERT_EQ(seen.size(), 12u);
    // Odd entries are the traffic's looks, taken after the face's camera and distances are in
    // place. The even ones come from the start of a face and may still show the state before it.
    for (unsigned i = 1; i < seen.size(); i += 2) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(seen[i].camera.x, 10.0f, 1e-4f);
        EXPECT_NEAR(seen[i].camera.y, 3.5f, 1e-4f);
        EXPECT_NEAR(seen[i].camera.z, -5.0f, 1e-4f);
        EXPECT_EQ(seen[i].sign_distance_sq, 5120.0f);
        EXPECT_EQ(seen[i].light_distance_sq, 5120.0f);
        EXPECT_EQ(seen[i].sun_specular, 0.0f) << "the sun light is off";
    }
    // The usual distances, 250 squared, must be back after the pass; left at 5120 they would
    // shorten the view of signs and lights in the main picture as well.
    EXPECT_EQ(sign_lamps_only_distance_sq, 62500.0f);
    EXPECT_EQ(tr_light_flares_only_distance_sq, 62500.0f);
    EXPECT_NEAR(pp_global_scene_light->specular.x, 0.6f, 1e-6f) << "the sun light is on again";
    EXPECT_TRUE(reflection_game_toggle) << "two passes";

    // The segment goes before the item it points to, and the item last, since the test holds its
    // own reference.
    game->free_segment(segment);
    unit_base_t::release_owned(item);
}

TEST_F(reflections_world, without_a_truck_the_vehicle_cube_centres_on_the_origin)
{
    game_ctrl_u* game = make_game(false);
    test_traffic_t traffic;
    game->traffic_drawing = &traffic;
    game->render_vehicle_cube();
    ASSERT_FALSE(seen.empty());
    const seen_t& last = seen.back();
    // The centre is the bare origin: without a truck there is no focus point and so no rise of
    // 1.5.
    EXPECT_NEAR(last.camera.x, 0.0f, 1e-4f);
    EXPECT_NEAR(last.camera.y, 0.0f, 1e-4f);
    EXPECT_NEAR(last.camera.z, 0.0f, 1e-4f);
    EXPECT_FALSE(game->compute_mirror_rect(true)) << "no truck, no mirror";
}

TEST_F(reflections_world, the_menu_cube_centres_on_its_truck_with_its_own_toggle_and_no_reflection_setting)
{
    ASSERT_TRUE(g_reflection.set("0"));
    unit_system_t* system = unit_system_t::get_default();
    menu_ctrl_u* menu = static_cast<menu_ctrl_u*>(menu_ctrl_make(system, false));
    game_->set_controller(menu);
    menu->prepare_frame();
    EXPECT_TRUE(pass_events.empty()) << "no truck, no environment: nothing";

    menu->load_menu_map();
    reflection_test_truck_u* truck = static_cast<reflection_test_truck_u*>(reflection_test_truck_u::create_instance(system));
    truck->set_owned(true);
    truck->add_ref();
    truck->position = vec3_t(-4.0f, 1.0f, 6.0f);
    menu->truck = truck;
    // Drops whatever the loading of the map noted, so the lists hold one frame only.
    pass_events.clear();
    seen.clear();
    menu->prepare_frame();
    EXPECT_EQ(faces_drawn(), (std::vector<int>{2, 5, 4}));
    EXPECT_FALSE(reflection_menu_toggle);
    EXPECT_TRUE(reflection_game_toggle) << "the game's toggle is its own";
    // The menu has no traffic, so only the three face starts leave a record. The last of them
    // shows the camera loaded for the face before it, already at the truck's centre.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[2].camera.x, -4.0f, 1e-4f);
    EXPECT_NEAR(seen[2].camera.y, 2.5f, 1e-4f);
    EXPECT_NEAR(seen[2].camera.z, 6.0f, 1e-4f);
    menu->prepare_frame();
    EXPECT_EQ(faces_drawn(), (std::vector<int>{2, 5, 4, 3, 0, 1}));
}

TEST_F(reflections_world, the_mirror_rectangle_is_the_projected_corners_bounds_while_on_the_screen)
{
    game_ctrl_u* game = make_game();
    // The view moves x by 0.5 and the projection doubles x: a corner at x 0 lands at 1
    // (view first), not at 0.5.
    matrix_set_translate(&truck_->view, vec3_t(0.5f, 0.0f, 0.0f));
    matrix_set_scale(&truck_->projection, vec3_t(2.0f, 1.0f, 1.0f));
    // The defaults are kept because a mirror off the screen must leave both rectangles as they
    // were, and the first two cases expect exactly this value.
    const rect_t kept = game->mirror_view.rect;
    const struct {
        const char* name;
        bool left;
        vec3_t corners[4];
        bool on_screen;
        rect_t rect;
    } cases[] = {
        {"all left of the screen", true, {{-2.0f, 0, 0}, {-1.5f, 0, 0}, {-2.0f, 0.5f, 0}, {-1.5f, 0.5f, 0}}, false, kept},
        {"all right of it", false, {{0.6f, 0, 0}, {1.0f, 0, 0}, {0.6f, 0.5f, 0}, {1.0f, 0.5f, 0}}, false, kept},
        // x: (x + 0.5) * 2 = -0.5 .. 2.0 -> 256 .. 1536; y -0.5 .. 0.25 -> 192 .. 480.
        {"partly on it", true, {{-0.75f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.75f, 0.25f, 0}, {0.5f, 0.25f, 0}}, true,
         rect_t{256.0f, 1536.0f, 480.0f, 192.0f}},
        {"the right mirror at x 0", false, {{0.0f, 0, 0}, {0.0f, 0, 0}, {0.0f, 1.0f, 0}, {0.0f, 1.0f, 0}}, true,
         rect_t{1024.0f, 1024.0f, 768.0f, 384.0f}},
    };
    // Pixels follow from (x + 1) * 512 and (y + 1) * 384. A bound past the edge isn't cut off: x
    // 2.0 gives 1536 on a screen 1024 wide. In the last case x lands on exactly 1, which still
    // counts as on the screen, though the rectangle has no width.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned i = 0; i < 4; ++i) {
            // The other mirror is put far outside, x (-9 + 0.5) * 2 = -17, so reading the wrong
            // side's corners would fail the cases that expect a mirror on the screen.
            truck_->left_corners[i] = c.left ? c.corners[i] : vec3_t(-9.0f, -9.0f, 0.0f);
            truck_->right_corners[i] = c.left ? vec3_t(-9.0f, -9.0f, 0.0f) : c.corners[i];
        }
        game->mirror_view.rect = kept;
        game->mirror_view.ortho_rect = kept;
        EXPECT_EQ(game->compute_mirror_rect(c.left), c.on_screen);
        for (const rect_t* r : {&game->mirror_view.rect, &game->mirror_view.ortho_rect}) {
            EXPECT_FLOAT_EQ(r->left, c.rect.left);
            EXPECT_FLOAT_EQ(r->right, c.rect.right);
            EXPECT_FLOAT_EQ(r->top, c.rect.top);
            EXPECT_FLOAT_EQ(r->bottom, c.rect.bottom);
        }
    }
}

TEST_F(reflections_world, the_mirror_is_drawn_in_its_rectangle_with_the_mirrored_camera)
{
    capture_log_t log;
    game_ctrl_u* game = make_game();
    test_traffic_t traffic;
    game->traffic_drawing = &traffic;
    // With both matrices at identity the corners are already screen coordinates: -0.5 to 0.5
    // becomes 256 to 768 across and 192 to 576 up.
    matrix_set_identity(&truck_->view);
    matrix_set_identity(&truck_->projection);
    const vec3_t corners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    for (unsigned i = 0; i < 4; ++i) truck_->left_corners[i] = corners[i];
    truck_->side = MIRROR_SIDE_LEFT;
    log.clear();  // the environment's missing files
    game->render_mirror(context(), true);
    // The first half works on the whole screen with the scissor set to the mirror: depth there is
    // cleared to 0, and the clear value goes straight back to 1 for later clears. After the
    // interior mirrors the viewport itself becomes the mirror's rectangle, and the mirrored world
    // is drawn. The last entry gives the full screen back.
    const std::vector<std::string> expected = {
        "viewport(0 1024 768 0, scissor 256 768 576 192, depth 0-1, flag 0)",
        "clear_depth(0)",
        "clear(0, 1, 1)",
        "clear_depth(1)",
        "viewport(0 1024 768 0, scissor 256 768 576 192, depth 0.9999-1, flag 0)",
        "interior_mirrors",
        "viewport(256 768 576 192, scissor 0, depth 0-1, flag 1)",
        "mirror_camera",
        "model_placement",
        "traffic(1, 0)",
        "cache_sweep",
        "viewport(0 1024 768 0, scissor 0, depth 0-1, flag 0)",
    };
    EXPECT_EQ(pass_events, expected);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].camera_x_axis, -1.0f) << "the world's x mirrored";
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);

    // The frame draws the mirror the driver looks at, and only while it is on the screen.
    const struct {
        int side;
        bool is_left_on_screen;
        bool is_right_on_screen;
        unsigned drawn;
    } cases[] = {{MIRROR_SIDE_NONE, true, true, 0}, {MIRROR_SIDE_LEFT, true, false, 1},
                 {MIRROR_SIDE_LEFT, false, true, 0}, {MIRROR_SIDE_RIGHT, true, false, 0},
                 {MIRROR_SIDE_RIGHT, false, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " " + std::to_string(c.is_left_on_screen));
        truck_->side = c.side;
        for (unsigned i = 0; i < 4; ++i) {
            // At identity x -5 and 5 lie outside the range -1 to 1, so that mirror is off the
            // screen.
            truck_->left_corners[i] = c.is_left_on_screen ? corners[i] : vec3_t(-5.0f, 0.0f, 0.0f);
            truck_->right_corners[i] = c.is_right_on_screen ? corners[i] : vec3_t(5.0f, 0.0f, 0.0f);
        }
        pass_events.clear();
        game->render();
        // Only these two notes are counted, because a full frame makes other calls as well; both
        // belong to the mirror's pass and must come together.
        EXPECT_EQ(count_of("interior_mirrors"), c.drawn);
        EXPECT_EQ(count_of("cache_sweep"), c.drawn);
    }
}

}  // namespace
}  // namespace zelvo
