// The game's video around a mode on the driver base's recording driver: the render path,
// the default view, the reflection cube maps and textures, the mode and path changes, and
// the packed colours.
#include <gtest/gtest.h>

#include <string>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game_video_world.h"
#include "rendbase/testing/fake_drawable.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

using game_gfx = game_video_world;
typedef game_proc_t::reflection_t reflection_t;
// For the checks that must hold for all three reflections alike.
constexpr reflection_t ALL_REFLECTIONS[] = {game_proc_t::REFLECTION_VEHICLE, game_proc_t::REFLECTION_GENERIC,
                                            game_proc_t::REFLECTION_WATER};

// r_path works as an upper limit and the device narrows the choice further. With the same three
// paths on the device "5" gives ARB2 and "4" only ARB; "12" allows more than the device has and
// falls to its best, ARB or GL1X. The last row gives the value in hexadecimal.
TEST_F(game_gfx, chooses_the_render_path_from_r_path_and_the_device)
{
    ASSERT_NE(start_game(), nullptr);
    ASSERT_TRUE(set_video_up());
    // Bringing the video up has already made the choice; the loop below calls the choice alone and
    // checks what it returns.
    EXPECT_EQ(game_->render_path, GFX_PATH_ARB2) << "the default \"5\"";
    const struct {
        const char* r_path;
        std::initializer_list<gfx_path_t> paths;
        gfx_path_t chosen;
    } cases[] = {
        {"5", {GFX_PATH_GL1X, GFX_PATH_ARB, GFX_PATH_ARB2}, GFX_PATH_ARB2},
        {"4", {GFX_PATH_GL1X, GFX_PATH_ARB, GFX_PATH_ARB2}, GFX_PATH_ARB},
        {"12", {GFX_PATH_GL1X, GFX_PATH_ARB}, GFX_PATH_ARB},
        {"12", {GFX_PATH_GL1X}, GFX_PATH_GL1X},
        {"0x0e", {GFX_PATH_R2XX}, GFX_PATH_R2XX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r_path);
        ASSERT_TRUE(r_path.set(c.r_path));
        set_paths(c.paths);
        EXPECT_EQ(game_->choose_render_path(), c.chosen);
    }
}

TEST_F(game_gfx, resets_the_view_to_the_default_view_of_the_window)
{
    ASSERT_NE(start_game(), nullptr);
    ASSERT_TRUE(set_video_up());
    viewport_t view;
    game_->get_view_desc(&view);
    EXPECT_EQ(view.rect.left, 0.0f);
    EXPECT_EQ(view.rect.right, 1024.0f);
    // The top is the larger value: y grows upwards from a bottom of 0, so a rectangle with top and
    // bottom exchanged would turn the picture over.
    EXPECT_EQ(view.rect.top, 768.0f);
    EXPECT_EQ(view.rect.bottom, 0.0f);
    EXPECT_EQ(view.near_distance, 1.0f);
    EXPECT_EQ(view.far_distance, 3500.0f);
    EXPECT_EQ(view.fov, 57.0f);
    EXPECT_FALSE(view.driver_flag);
    EXPECT_FALSE(view.orthographic);
    // The orthographic rectangle follows the window size too, even though the default view is not
    // orthographic.
    EXPECT_EQ(view.ortho_rect.right, 1024.0f);
    EXPECT_EQ(view.ortho_rect.top, 768.0f);
    EXPECT_EQ(view.depth_near, 0.0f);
    EXPECT_EQ(view.depth_far, 1.0f);

    // Each setter changes its own field and leaves the rest of the view, as the far distance of
    // 3500 shows.
    game_->set_view_fov(40.0f);
    game_->set_view_near(0.5f);
    game_->get_view_desc(&view);
    EXPECT_EQ(view.fov, 40.0f);
    EXPECT_EQ(view.near_distance, 0.5f);
    EXPECT_EQ(view.far_distance, 3500.0f);
}

TEST_F(game_gfx, builds_the_three_cube_maps_with_their_drawables)
{
    ASSERT_NE(start_game(), nullptr);
    ASSERT_TRUE(set_video_up());
    const struct {
        reflection_t which;
        const char* name;
        unsigned size;
    } cases[] = {{game_proc_t::REFLECTION_VEHICLE, "/procedural/vehicle_env.tobj", 256},
                 {game_proc_t::REFLECTION_GENERIC, "/procedural/generic_env.tobj", 256},
                 {game_proc_t::REFLECTION_WATER, "/procedural/water_env.tobj", 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c_item_t* cube = game_->get_reflection_cube(c.which);
        ASSERT_NE(cube, nullptr);
        EXPECT_STREQ(cube->get_name(), c.name);
        ASSERT_NE(cube->data, nullptr);
        // The item's data is untyped, so it is cast to the texture object before its size can be
        // read; the null check above must come first.
        EXPECT_EQ(static_cast<const texobj_t*>(cube->data)->width, c.size);
        EXPECT_EQ(static_cast<const texobj_t*>(cube->data)->map_type, 5);
        EXPECT_NE(cube->flags & C_ITEM_KEEP_HW, 0u);
        r_drawable_t* drawable = game_->get_reflection_drawable(c.which);
        ASSERT_NE(drawable, nullptr);
    }
    // One drawable for each cube and no others on the device, which makes the count of 0 after the
    // shutdown meaningful.
    EXPECT_EQ(device_.drawables.size(), 3u);
    game_->shutdown_gfx2();
    EXPECT_EQ(device_.drawables.size(), 0u) << "the drawables go with the video";
    for (reflection_t which : ALL_REFLECTIONS) EXPECT_EQ(game_->get_reflection_cube(which), nullptr);
}

TEST_F(game_gfx, without_cube_map_support_builds_none_and_succeeds)
{
    // Must be set before the video comes up, because the cubes are built at that point.
    device_.has_cube_maps = false;
    ASSERT_NE(start_game(), nullptr);
    capture_log_t log;
    ASSERT_TRUE(set_video_up());
    for (reflection_t which : ALL_REFLECTIONS) EXPECT_EQ(game_->get_reflection_cube(which), nullptr);
    // Not even one attempt: support is checked before any drawable is asked for, and so its
    // absence is no error.
    EXPECT_EQ(device_.drawable_attempts, 0u);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    // Asks for the reflections to be on. With no cube to point at, the textures must keep a null
    // alias.
    game_->set_reflections_off(false);
    for (reflection_t which : ALL_REFLECTIONS)
        EXPECT_EQ(game_->get_reflection_texture(which)->alias, nullptr) << "unbound without cubes";
}

TEST_F(game_gfx, a_cube_without_a_drawable_is_dropped_with_its_message)
{
    // The numbers are those of the attempts. Each cube asks for one drawable, so refusing 1, 2 and
    // 3 fails all of them.
    device_.drawable_refusals = {1, 2, 3};
    ASSERT_NE(start_game(), nullptr);
    capture_log_t log;
    ASSERT_TRUE(set_video_up()) << "creation always counts as success";
    for (reflection_t which : ALL_REFLECTIONS) {
        // The cube is given up along with its drawable, so the two getters agree and no caller
        // finds a cube that nothing can draw into.
        EXPECT_EQ(game_->get_reflection_cube(which), nullptr);
        EXPECT_EQ(game_->get_reflection_drawable(which), nullptr);
    }
    std::vector<std::string> errors;
    for (const auto& entry : log.entries)
        if (entry.type == message_t::TYPE_ERROR) errors.push_back(entry.text);
    // Two messages for three failed cubes, in the order vehicle, then water. The full comparison
    // also proves that no other error was logged.
    const std::vector<std::string> expected = {"[game] [game_proc] Vehicle reflection cube creation failed.",
                                               "[game] [game_proc] Water reflection cube creation failed."};
    EXPECT_EQ(errors, expected) << "the generic cube fails silently";
}

TEST_F(game_gfx, reflections_bind_the_textures_to_their_cubes_and_skip_one_not_obtained)
{
    // Installed before the game starts, so that it is in place whenever the textures are obtained.
    // The return type is spelled out because the two returns, nullptr and an item, would otherwise
    // give the lambda different types.
    engine_api_table._mm_obtain_resource = [](unsigned type, const string& name, const unit_descriptor_t* descriptor,
                                              unsigned flags) -> c_item_t* {
        if (std::string(name.c_str()) == "/material/environment/water_reflection.tobj") return nullptr;
        return obtain_reflection_unloaded(type, name, descriptor, flags);
    };
    ASSERT_NE(start_game(), nullptr);
    ASSERT_TRUE(set_video_up());
    c_item_t* vehicle = game_->get_reflection_texture(game_proc_t::REFLECTION_VEHICLE);
    c_item_t* generic = game_->get_reflection_texture(game_proc_t::REFLECTION_GENERIC);
    ASSERT_NE(vehicle, nullptr);
    ASSERT_NE(generic, nullptr);
    EXPECT_STREQ(vehicle->get_name(), "/material/environment/vehicle_reflection.tobj");
    // A texture that wasn't obtained stays null, and the calls below must skip it while they still
    // bind the other two.
    EXPECT_EQ(game_->get_reflection_texture(game_proc_t::REFLECTION_WATER), nullptr);
    EXPECT_EQ(vehicle->alias, nullptr) << "unbound until asked";

    // The flag is turned round: false means the reflections are on, and each texture's alias then
    // points at its cube.
    game_->set_reflections_off(false);
    EXPECT_EQ(vehicle->alias, game_->get_reflection_cube(game_proc_t::REFLECTION_VEHICLE));
    EXPECT_EQ(generic->alias, game_->get_reflection_cube(game_proc_t::REFLECTION_GENERIC));
    game_->set_water_reflection(true);  // nothing to bind
    // Turning them off only clears the aliases; the textures themselves stay held.
    game_->set_reflections_off(true);
    EXPECT_EQ(vehicle->alias, nullptr);
    EXPECT_EQ(generic->alias, nullptr);
}

TEST_F(game_gfx, the_water_reflection_switches_alone)
{
    ASSERT_NE(start_game(), nullptr);
    ASSERT_TRUE(set_video_up());
    c_item_t* water = game_->get_reflection_texture(game_proc_t::REFLECTION_WATER);
    ASSERT_NE(water, nullptr);
    game_->set_water_reflection(true);
    EXPECT_EQ(water->alias, game_->get_reflection_cube(game_proc_t::REFLECTION_WATER));
    // The vehicle texture is still unbound, so the water switch doesn't touch its neighbours.
    EXPECT_EQ(game_->get_reflection_texture(game_proc_t::REFLECTION_VEHICLE)->alias, nullptr);
    game_->set_water_reflection(false);
    EXPECT_EQ(water->alias, nullptr);
}

TEST_F(game_gfx, a_thaw_applies_g_reflection)
{
    ASSERT_NE(start_game(), nullptr);
    ASSERT_TRUE(set_video_up());
    // "0" and then "1" in one run of the video, so the second pass also shows that the reflections
    // come back after a thaw without them.
    for (const char* value : {"0", "1"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(g_reflection.set(value));
        // Textures and cubes are both let go here, so pointers taken before a freeze must not be
        // used after it; the loop below fetches them again.
        game_->freeze_gfx2();
        EXPECT_EQ(game_->get_reflection_texture(game_proc_t::REFLECTION_VEHICLE), nullptr) << "a freeze releases";
        EXPECT_EQ(game_->get_reflection_cube(game_proc_t::REFLECTION_VEHICLE), nullptr);
        ASSERT_TRUE(game_->thaw_gfx2(request("dev", "800x600x32x0", false)));
        // The ratio is taken from the mode the thaw was asked for: 800 / 600 = 1.3333.
        EXPECT_FLOAT_EQ(game_->aspect_ratio, 800.0f / 600.0f);
        for (reflection_t which : ALL_REFLECTIONS) {
            c_item_t* texture = game_->get_reflection_texture(which);
            ASSERT_NE(texture, nullptr);
            // The variable is applied by the thaw itself, with no call to set_reflections_off()
            // from the test.
            EXPECT_EQ(texture->alias, value[0] == '0' ? nullptr : game_->get_reflection_cube(which));
        }
    }
}

TEST_F(game_gfx, a_mode_change_takes_full_screen_only_from_1_and_restores_a_refused_mode)
{
    ASSERT_NE(start_game(), nullptr);
    ASSERT_TRUE(set_video_up());
    EXPECT_TRUE(game_->change_video_mode("fake", "dev", "800x600x32x60", "1"));
    EXPECT_TRUE(game_->mode.full_screen);
    EXPECT_EQ(game_->mode.width, 800u);
    // "yes" is not "1", so the game goes back to a window. This mode is also the one that the
    // refused change below has to restore.
    EXPECT_TRUE(game_->change_video_mode("fake", "dev", "1024x768x32x0", "yes"));
    EXPECT_FALSE(game_->mode.full_screen);

    capture_log_t log;
    // A driver name that can't be had makes the new mode fail, while the way back to "fake" stays
    // open.
    EXPECT_FALSE(game_->change_video_mode("nodrv", "dev", "800x600x32x0", "0"));
    EXPECT_TRUE(log.contains("[game] Failed to switch\tvideo mode.", message_t::TYPE_ERROR));
    // The second message belongs to a failed return only; here the old mode came up again.
    EXPECT_FALSE(log.contains("back to"));
    // The stored mode must describe what is running, not what was asked for: the driver and the
    // width are both the old ones.
    EXPECT_EQ(std::string(game_->mode.driver_name), "fake");
    EXPECT_EQ(game_->mode.width, 1024u);
    EXPECT_NE(game_->context, nullptr) << "the old mode again";
    // Restoring goes through the whole start of the video, the reflection cubes included.
    EXPECT_NE(game_->get_reflection_cube(game_proc_t::REFLECTION_WATER), nullptr);
}

TEST_F(game_gfx, a_mode_change_that_cannot_go_back_shows_the_no_graphics_box)
{
    ASSERT_NE(start_game(), nullptr);
    ASSERT_TRUE(set_video_up());
    // The change fails by its driver name; these refusals are there to block the return to the old
    // mode, for up to eight attempts.
    for (unsigned i = 1; i <= 8; ++i) device_.mode_init_refusals.insert(device_.mode_init_attempts + i);
    events.clear();
    capture_log_t log;
    EXPECT_FALSE(game_->change_video_mode("nodrv", "dev", "800x600x32x0", "0"));
    EXPECT_TRUE(log.contains("[game] Failed to switch\tvideo mode.", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[game] Failed to switch\tback to\tprevious video mode.", message_t::TYPE_ERROR));
    // The whole list is compared, so there is exactly one box and no other event since the clear
    // above.
    const std::vector<std::string> expected = {"box No graphics!|Sample Hauler|0x2010"};
    EXPECT_EQ(events, expected);
    // Nothing is running after this, so code that follows a failed change can't count on a
    // context.
    EXPECT_EQ(game_->context, nullptr);
}

TEST_F(game_gfx, a_path_change_chooses_again_and_keeps_a_refused_r_path)
{
    ASSERT_NE(start_game(), nullptr);
    ASSERT_TRUE(set_video_up());
    game_->change_render_path("3");
    EXPECT_STREQ(r_path.get_string(), "3");
    EXPECT_EQ(game_->render_path, GFX_PATH_ARB);

    // Sets the variable alone. The path in use is still ARB until the next change_render_path()
    // call.
    ASSERT_TRUE(r_path.set("5"));
    r_path.on_change = [](cvar_t*, const char*) { return false; };  // refuses every value
    // The refused "12" leaves "5" in the variable, yet the path is chosen again from it: ARB2
    // below, where it was ARB before the call.
    game_->change_render_path("12");
    // Taken off again before the checks, as the variable outlives this test and would go on
    // refusing values.
    r_path.on_change = nullptr;
    EXPECT_STREQ(r_path.get_string(), "5");
    EXPECT_EQ(game_->render_path, GFX_PATH_ARB2);

    game_->shutdown_gfx2();
    game_->change_render_path("3");
    EXPECT_EQ(game_->render_path, GFX_PATH_NONE) << "no device";
}

TEST(game_colors, unpack_lowest_byte_first_as_red)
{
    float color[4];
    // From the lowest byte up, 0x80FF0000 holds 00, 00, FF, 80: red 0, green 0, blue 255 / 255 = 1
    // and alpha 128 / 255 = 0.50196.
    color_to_float4(color, 0x80FF0000u);
    EXPECT_FLOAT_EQ(color[0], 0.0f);
    EXPECT_FLOAT_EQ(color[1], 0.0f);
    EXPECT_FLOAT_EQ(color[2], 1.0f);
    EXPECT_NEAR(color[3], 0.50196f, 1e-5);
    // The opposite end: only the lowest byte is set, so red is 1 and alpha, the highest byte, is
    // 0.
    color_to_float4(color, 0x000000FFu);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[3], 0.0f);
}

}  // namespace
}  // namespace zelvo
