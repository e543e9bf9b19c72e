// The "gl" driver loaded through the host for the driver's tests: the host's scheduler,
// memory manager, graphics front end and windows, gl.so registered by name, an archive of
// render states and programs mounted at the root, and helpers that set a window up as an
// application does, draw quads and lines through the host's gfx_ functions and read the
// frame back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zxcore/geometry/projection.h"
#include "zxcore/testing/temp_dir.h"
#include "zxshared/render/r_stream.h"

namespace zelvo {

class c_item_t;
class dl_lib_t;
class mm_proc_t;
class r_context_t;
class r_device_t;
class r_driver_t;
class ufs_device_t;
class xvfb_display_t;
struct oswindow_t;

// A packed colour: red, green, blue, alpha from the lowest byte.
struct rgba_t {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A frame read back, rows from the top.
struct frame_t {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // The pixel at x, y counted from the bottom-left corner (GL's and the rectangles' way).
    rgba_t at(int x, int y) const;
    // The number of pixels not of the colour.
    size_t count_other_than(rgba_t colour) const;
};

// The pixels (x, y from the bottom) of a frame that are not black.
std::vector<std::pair<int, int>> lit_pixels(const frame_t& frame);

class gl_driver_test : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The video driver SDL is to use: the private X display's "x11", or "dummy".
    virtual bool is_headless() const { return false; }

    // Sets a w x h window up in an application's order: device init, mode (in a window),
    // pixel format, rendering window, frame-buffer context, state reset, window shown.
    void open_window(unsigned width, unsigned height);
    // The viewport of the whole window, orthographic in pixels, depths -1 to 1.
    void ortho_viewport();
    frame_t read_frame();
    // A quad (clockwise, a front face, unless reversed) at depth z, of one constant colour, drawn
    // as a fan.
    void draw_quad(float left, float bottom, float right, float top, float z, rgba_t colour, bool reversed = false);
    // Points in one constant colour with a draw code, through the context's own streams.
    void draw_points(const std::vector<float>& xyz, rgba_t colour, uintptr_t code);
    // The item of a file of the archive, with a reference for the test (released at the end).
    c_item_t* obtain(const char* name);

    static xvfb_display_t* display_;
    test::temp_dir_t folder_{"zxgl"};
    ufs_device_t* archive_ = nullptr;
    mm_proc_t* mm_ = nullptr;
    dl_lib_t* library_ = nullptr;
    r_driver_t* driver_ = nullptr;
    r_device_t* device_ = nullptr;
    oswindow_t* window_ = nullptr;
    r_context_t* context_ = nullptr;
    std::vector<c_item_t*> items_;
    bool is_started_ = false;
};

// The same on SDL's dummy video driver: no GL window can exist.
class gl_headless_test : public gl_driver_test {
protected:
    bool is_headless() const override { return true; }
};

}  // namespace zelvo
