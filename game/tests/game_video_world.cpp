/*
 * Adds a working video path to the game world by registering a fake driver and device with the
 * host's graphics front end. A test calls start_game and then set_video_up, which makes the game
 * open a mode on that device; context then gives access to the fake context behind it. The order
 * of teardown matters because the driver and device are members that the game must let go of
 * first.
 */
#include "game_video_world.h"

#include <cstdlib>
#include <cstring>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "host/gfx_front.h"
#include "host/oswindow.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

gfx_mode_info_t info(uint32_t width, uint32_t height, uint32_t bits_per_pixel)
{
    gfx_mode_info_t mode;
    mode.width = width;
    mode.height = height;
    mode.bits_per_pixel = bits_per_pixel;
    mode.refresh = 60;
    return mode;
}

}  // namespace

c_item_t* game_video_world::obtain_reflection_unloaded(unsigned type, const string& name,
                                                       const unit_descriptor_t* descriptor, unsigned flags)
{
    // 22 is the length of the prefix, so "/material/environment/a" is asked for as type 1 while
    // other names keep their type. The call goes to the host's function directly, since the table
    // entry now points here.
    if (std::strncmp(name.c_str(), "/material/environment/", 22) == 0) type = 1;
    return host_api::_mm_obtain_resource(type, name, descriptor, flags);
}

r_context_t* game_video_device_t::fbuffer_create(oswindow_t* window, uint32_t format)
{
    r_context_t* made = fake_device_t::fbuffer_create(window, format);
    // A failed creation gives null, which skips the set-up and is returned as it is.
    if (fake_context_t* context = static_cast<fake_context_t*>(made)) {
        context->window_width = 1024;
        context->window_height = 768;
        // Read once for each context, so a test has to change has_cube_maps before set_video_up.
        context->set_query_answer(1, uint8_t(has_cube_maps ? 1 : 0));
        current_context = context;  // as a driver's new frame-buffer context is
    }
    return made;
}

void game_video_world::SetUp()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // the front end reads the desktop mode
    game_proc_world::SetUp();
    gfx_register();
    // Called directly because the recorder in the table only notes the game's own call and opens
    // nothing.
    ASSERT_TRUE(oswindow_init("Test", "", 0));
    device_.modes = {info(640, 480, 16), info(800, 600, 32), info(1024, 768, 32)};
    set_paths({GFX_PATH_GL1X, GFX_PATH_ARB, GFX_PATH_ARB2});
    ASSERT_TRUE(driver_.add_device(&device_));
    ASSERT_EQ(gfx_driver_register(&driver_), &driver_);
    // Must follow the base SetUp, which saves the table and fills in the recorders. The base
    // TearDown restores the whole table and with it this entry.
    engine_api_table._mm_obtain_resource = obtain_reflection_unloaded;
}

void game_video_world::TearDown()
{
    // The game has to release its context while the device and driver are still registered. The
    // base TearDown's own call then returns at once.
    run_to_the_end();
    oswindow_shutdown();
    while (gfx_driver_count() > 0) gfx_driver_unregister(gfx_driver_get(0));
    gfx_unregister();
    game_proc_world::TearDown();
}

game_proc_t* game_video_world::start_game()
{
    game_ = start();
    return game_;
}

// Needs start_game to have succeeded, as game_ is used without a test for null.
bool game_video_world::set_video_up(bool full_screen)
{
    return game_->init_gfx2(request("dev", "1024x768x32x0", full_screen), false);
}

fake_context_t* game_video_world::context() const
{
    return static_cast<fake_context_t*>(game_->context);
}

void game_video_world::set_paths(std::initializer_list<gfx_path_t> paths)
{
    device_.path_count = 0;
    for (gfx_path_t path : paths) device_.paths[device_.path_count++] = path;
}

gfx_mode_t game_video_world::request(const char* device, const char* mode, bool full_screen)
{
    gfx_mode_t out;
    out.parse("fake", device, mode, full_screen);
    return out;
}

}  // namespace zelvo
