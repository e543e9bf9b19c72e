// The render fixture: the game's render code drawing real frames.
//
// A rendering test derives its fixture from render_fixture. The test program links the
// game's code (game_code) and the host; each test gets:
//   - the host's scheduler, memory manager, graphics front end and windows, with the "gl"
//     driver loaded by name, on a private X display (24-bit, Mesa's llvmpipe; every test is
//     skipped without one);
//   - the sample archive "base.qar" of the build mounted at the root, and the test's own
//     data folder (the program's source folder "data", when there is one) above it;
//   - the game's table bound to this program's exports, the game's effects registered
//     (vek4_effects_register), the global packets created and the shader library's queues
//     made;
//   - a window of the size the fixture asks for, its context on the "arb2" path, with the
//     effects started for it.
// A test places the camera (place_camera; the view looks along -z of the placement),
// sets the global packets it needs (pp_global_*), queues protos (quad makes one of the
// immediate cache with a material from the tree, its packets pp_array_default), then
// draw() clears, renders the shader library's queues and reads the frame back.
//
// Golden images: expect_golden(name) compares the last frame with the reference
// "<reference folder>/<name>.png" (at most 128 x 128) by the screen comparison's rule and
// tolerances (game/ui/testing/ui_screen_compare.h): on a miss the frame and a difference
// image are written to the folder "render_golden" of the working directory (the build
// tree); only ZX_UPDATE_REFERENCES=1 writes a new reference, into the source tree, which
// its author and reviewer look at before it is committed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/ui/testing/ui_screen_compare.h"
#include "host/tests/console_test_util.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/vec.h"

namespace zelvo {

template <class T>
class array_t;
class c_item_t;
class dl_lib_t;
struct oswindow_t;
class r_context_t;
class r_device_t;
class r_proto_t;
class ufs_device_t;
class unit_base_t;
class xvfb_display_t;

// A packed colour read back.
struct render_rgb_t {
    int r = 0, g = 0, b = 0;
};

// One vertex of a quad: world position, normal, colour (bytes) and texture coordinates.
struct render_vertex_t {
    vec3_t position;
    vec3_t normal{0.0f, 0.0f, 1.0f};
    uint8_t color[4] = {255, 255, 255, 255};
    float u = 0.0f, v = 0.0f;
};

class render_fixture : public console_test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The window's size; the fixture opens it in SetUp.
    virtual unsigned window_width() const { return 128; }
    virtual unsigned window_height() const { return 128; }
    // The folder of references, a source-tree path below ZX_SOURCE_DIR.
    virtual std::string reference_folder() const = 0;
    // The test's own data folder mounted above the archive (a source-tree path below
    // ZX_SOURCE_DIR), or empty for none.
    virtual std::string data_folder() const { return ""; }

    // The camera of the view: placement, field of view (degrees), near and far distances.
    // Sets the projection and camera packets and the lights' eye-space values.
    void place_camera(const placement_t& camera, float fov = 60.0f, float near_distance = 0.5f,
                      float far_distance = 500.0f);
    // A material of the tree, loaded, held by the fixture (null, and a failure, when it cannot
    // be had).
    c_item_t* material(const char* path);
    // Queues a quad of the four corners, given counter-clockwise seen from its front (drawn
    // as a clockwise fan, the engine's front face), with the material through the shader
    // library; its packets are packets (pp_array_default when null).
    void quad(c_item_t* material_item, const render_vertex_t (&corners)[4], array_t<unit_base_t*>* packets = nullptr);
    // Clears to the colour, runs scene (code that draws into context_ itself, such as
    // the sky's flares), renders and empties the shader library's queues and reads the
    // frame back (last_frame).
    void draw(const vec4_t& clear_color = vec4_t(0.0f, 0.0f, 0.0f, 1.0f), const std::function<void()>& scene = {});
    // The last frame's pixel at x, y counted from the top-left corner.
    render_rgb_t pixel(int x, int y) const;
    // The last frame against its reference (see above).
    void expect_golden(const char* name);

    static xvfb_display_t* display_;
    r_context_t* context_ = nullptr;
    screen_image_t last_frame;

private:
    ufs_device_t* archive_ = nullptr;
    ufs_device_t* data_ = nullptr;
    dl_lib_t* library_ = nullptr;
    r_device_t* device_ = nullptr;
    oswindow_t* window_ = nullptr;
    std::vector<c_item_t*> materials_;
    bool is_started_ = false;
    bool is_own_usystem_ = false;
};

// Whether two colours are within tolerance per channel.
::testing::AssertionResult render_near(render_rgb_t actual, render_rgb_t expected, int tolerance);

}  // namespace zelvo
