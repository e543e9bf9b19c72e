// The game process tests' world with video: the game world (game_proc_world.h) with the
// host's windows over the window layer's fake backend, the graphics front end, and the
// driver base's recording fakes as the driver "fake" with the device "dev" (modes 640 x
// 480 x 16, 800 x 600 x 32 and 1024 x 768 x 32; paths 1, 3 and 5). Its contexts answer a
// window of 1024 x 768 and, unless told otherwise, that cube maps are supported; a new
// context is the device's current one. The reflection textures are obtained without their
// data (the world has no texture files).
#pragma once

#include "game_proc_world.h"
#include "platform/os/testing/os_window_fake.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "rendbase/testing/fake_driver.h"
#include "zxshared/common/gfx_mode.h"
#include "zxshared/host_api/host_api.h"

// The fixture holds the module's hidden game process type.
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_video_device_t : public fake_device_t {
public:
    using fake_device_t::fake_device_t;

    r_context_t* fbuffer_create(oswindow_t* window, uint32_t format) override;

    bool has_cube_maps = true;
};

class game_video_world : public game_proc_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game process started (its own video from "r_driver" fails: there is no "gl").
    game_proc_t* start_game();
    // init_gfx2 of the game with a window of 1024 x 768 x 32 on "dev".
    bool set_video_up(bool full_screen = false);
    // The game's context as the fake it is, or null.
    fake_context_t* context() const;
    // Sets the device's render paths.
    void set_paths(std::initializer_list<gfx_path_t> paths);

    static gfx_mode_t request(const char* device, const char* mode, bool full_screen);
    // The host's _mm_obtain_resource, with the reflection textures asked for unloaded.
    static c_item_t* obtain_reflection_unloaded(unsigned type, const string& name, const unit_descriptor_t* descriptor,
                                                unsigned flags);

    os_window_fake_t windows_;
    fake_driver_t driver_{"fake"};
    game_video_device_t device_{"dev"};
    game_proc_t* game_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
