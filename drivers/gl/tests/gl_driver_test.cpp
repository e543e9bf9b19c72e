// The "gl" driver loaded through the host under a private X display with Mesa's software
// rasteriser: registration and modes, the set-up of a rendering window, clears and
// read-back, scissor, lines, render states from ".rs" files, statistics and GLSL programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include <SDL2/SDL_video.h>

#include "gl_test_support.h"
#include "host/dll_registry.h"
#include "host/gfx_front.h"
#include "host/oswindow.h"
#include "host/process_list.h"
#include "platform/os/os_window_sdl.h"
#include "rendbase/r_device.h"
#include "rendbase/r_driver.h"
#include "rendbase/r_driver_enums.h"
#include "rendbase/r_param.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/line_draw.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/viewport.h"

// What the system's libraries keep under the X11 driver (platform/os/testing/
// lsan_system_libraries.supp): the D-Bus connection SDL opens and what Mesa's GLX keeps.
// The test support keeps that library loaded to the end, so the reports can name it.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker looks this function up by its plain C name, hence the extern "C". The
    // string holds one pattern per line, and a leak is dropped when a pattern matches a frame of
    // its allocation stack.
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\n";
}

namespace zelvo {
namespace {

using pixel_set_t = std::set<std::pair<int, int>>;

// As sets, two lists of pixels compare equal whatever order they were collected in.
pixel_set_t pixel_set(const std::vector<std::pair<int, int>>& pixels) { return pixel_set_t(pixels.begin(), pixels.end()); }

// Alpha is left out of the comparison, since a frame that was read back holds only three bytes per
// pixel.
bool same(rgba_t a, rgba_t b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The tolerance is inclusive and applies to each channel by itself; alpha is ignored here too.
bool near(rgba_t a, rgba_t b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Counts the log entries that contain the text, not its occurrences, so that tests can check that
// a message came exactly once.
size_t count_messages(const capture_log_t& log, const std::string& text)
{
    return std::count_if(log.entries.begin(), log.entries.end(),
                         [&](const capture_log_t::entry_t& e) { return e.text.find(text) != std::string::npos; });
}

const rgba_t BLACK = {0, 0, 0, 255};
const rgba_t RED = {255, 0, 0, 255};
const rgba_t GREEN = {0, 255, 0, 255};
const rgba_t BLUE_HALF = {0, 0, 255, 128};

TEST_F(gl_driver_test, registers_driver_and_device_gl_with_path_5_and_the_desktops_modes)
{
    EXPECT_STREQ(gfx_driver_name(driver_), "gl");
    EXPECT_EQ(gfx_device_count(driver_), 1u);
    EXPECT_STREQ(device_->name, "gl");
    EXPECT_STREQ(device_->driver_name(), "gl");
    EXPECT_EQ(gfx_device_get_hw_state(device_), int(hw_device_t::STATE_SHUT_DOWN));
    EXPECT_TRUE(gfx_device_init(device_));
    EXPECT_EQ(gfx_device_get_hw_state(device_), int(hw_device_t::STATE_ACTIVE));
    EXPECT_EQ(gfx_available_path_count(device_), 1u);
    EXPECT_TRUE(gfx_is_path_available(device_, GFX_PATH_ARB2));
    EXPECT_EQ(gfx_texel_offset(device_), 0.0f);

    const unsigned count = gfx_mode_count(device_);
    bool has_800x600x32 = false;
    // Each listed mode must fit the 1280 x 1024 desktop. The index equal to the count is the first
    // invalid one and must be refused below.
    for (unsigned i = 0; i < count; ++i) {
        gfx_mode_info_t mode;
        ASSERT_TRUE(gfx_mode_get(device_, i, &mode));
        SCOPED_TRACE(testing::Message() << mode.width << "x" << mode.height << "x" << mode.bits_per_pixel);
        EXPECT_LE(mode.width, 1280u);
        EXPECT_LE(mode.height, 1024u);
        EXPECT_TRUE(mode.bits_per_pixel == 16 || mode.bits_per_pixel == 32);
        has_800x600x32 |= mode.width == 800 && mode.height == 600 && mode.bits_per_pixel == 32;
    }
    EXPECT_TRUE(has_800x600x32);
    gfx_mode_info_t past;
    EXPECT_FALSE(gfx_mode_get(device_, count, &past));

    // Index -1 stands for no listed mode and is accepted with the full-screen flag off. Index
    // count, one past the last mode, must fail and log an error.
    EXPECT_TRUE(gfx_mode_init(device_, -1, 0, false));
    EXPECT_TRUE(gfx_mode_init(device_, 0, 0, false));
    capture_log_t log;
    EXPECT_FALSE(gfx_mode_init(device_, int(count), 0, true));
    EXPECT_TRUE(log.contains("[gl] mode_init: there is no mode", message_t::TYPE_ERROR));
}

TEST_F(gl_driver_test, refuses_pixel_formats_it_does_not_make)
{
    uint8_t request[GFX_PIXELFORMAT_REQUEST_SIZE] = {};
    struct format_case_t {
        uint32_t colour, depth;
        bool is_made;
    };
    // Both a colour depth of 24 and a depth buffer of 32 bits are refused, each paired with a
    // value that is otherwise accepted, so the failure can be put down to one of them.
    const format_case_t cases[] = {{32, 24, true}, {16, 24, true}, {16, 16, true}, {24, 24, false}, {32, 32, false}};
    for (const format_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colour << " / " << c.depth);
        // The request is a block of bytes: byte 8 takes the colour bits and byte 12 the depth
        // bits. The rest stays zero.
        request[8] = uint8_t(c.colour);
        request[12] = uint8_t(c.depth);
        uint32_t format = 0;
        capture_log_t log;
        EXPECT_EQ(gfx_pixelformat_choose(device_, request, &format), c.is_made);
        // The chosen format packs both numbers: 32 and 24 become 32 << 8 | 24 = 0x2018.
        if (c.is_made) EXPECT_EQ(format, c.colour << 8 | c.depth);
        else EXPECT_TRUE(log.contains("[gl] no pixel format", message_t::TYPE_ERROR));
    }
}

TEST_F(gl_driver_test, a_clear_fills_the_window_and_reads_back_as_that_colour)
{
    capture_log_t log;
    open_window(320, 240);
    // The context asks to wait for the display's refresh and says once what it got.
    EXPECT_EQ(count_messages(log, "[gl] swap interval "), 1u);
    EXPECT_EQ(gfx_get_device(context_), device_);
    int width = 0, height = 0;
    gfx_get_window_size(context_, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    gfx_swapbuffers(context_);
    gfx_clear_color(context_, vec4_t(0.2f, 0.4f, 0.6f, 1.0f));
    gfx_clear(context_, true, true, true);
    const frame_t frame = read_frame();
    // The clear colour scaled to bytes: 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153. No
    // pixel of the window may differ.
    EXPECT_EQ(frame.count_other_than({51, 102, 153, 255}), 0u);
}

// glClear obeys the depth mask, so with depth writes off a plain clear would leave the old depth
// in place without any error. The driver has to let the write through for the clear.
TEST_F(gl_driver_test, the_depth_is_cleared_even_after_depth_writes_were_switched_off)
{
    open_window(320, 240);
    ortho_viewport();
    // Depth 0 is the nearest value, so nothing passes a less-than test until the second clear
    // replaces it with 1. Without this step the quad could appear even if the second clear did
    // nothing.
    gfx_clear_depth(context_, 0.0f);
    gfx_clear(context_, true, true, false);  // everything would fail a less-than test now
    gfx_depth_mask(context_, false);
    gfx_clear_depth(context_, 1.0f);
    gfx_clear(context_, false, true, false);
    gfx_depth_func(context_, R_COMPARE_LESS);
    // The quad at 0.5 passes only against the depth of 1; against a leftover 0 it would be
    // rejected and the pixel at 50, 50 would stay black.
    draw_quad(10, 10, 100, 100, 0.0f, GREEN);  // at mid depth
    const frame_t frame = read_frame();
    EXPECT_TRUE(same(frame.at(50, 50), GREEN));
    EXPECT_TRUE(same(frame.at(200, 200), BLACK));
}

TEST_F(gl_driver_test, a_scissored_clear_lands_in_the_bottom_left_corner)
{
    open_window(320, 240);
    // The whole window is made black before the scissor is set, so that every pixel outside the
    // corner has a known colour to be compared with.
    gfx_clear_color(context_, vec4_t(0, 0, 0, 1));
    gfx_clear(context_, true, true, true);
    viewport_t view;
    view.rect = {0, 320, 240, 0};
    view.set_scissor({0, 10, 10, 0});
    gfx_viewport(context_, &view);
    gfx_clear_color(context_, vec4_t(1, 0, 0, 1));
    gfx_clear(context_, true, false, false);
    const frame_t frame = read_frame();
    std::set<std::pair<int, int>> expected;
    // Here y counts upwards from the bottom of the window, as it does in lit_pixels and frame.at,
    // while the bytes in frame.rgb start with the top row.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) expected.emplace(x, y);
    const std::vector<std::pair<int, int>> lit = lit_pixels(frame);
    EXPECT_EQ(pixel_set(lit), expected);
    // Rows come from the top: the corner is in the image's last rows.
    const size_t last_row = static_cast<size_t>(239) * 320 * 3;
    EXPECT_EQ(frame.rgb[last_row], 255);
    EXPECT_EQ(frame.rgb[0], 0);

    // A row of 10 pixels takes 30 bytes, which is not a multiple of 4, GL's default pack
    // alignment. The rows must arrive without padding: padded ones would shift the red bytes and
    // run past the end of this array.
    uint8_t corner[10 * 10 * 3];
    const rect_t area = {0, 10, 10, 0};
    ASSERT_TRUE(gfx_get_image(device_, corner, &area));
    for (size_t i = 0; i < sizeof corner; i += 3) EXPECT_EQ(corner[i], 255) << i;

    viewport_t copy;
    // The query fills in the caller's own viewport_t, which must show the scissor that was set
    // above.
    gfx_query(context_, R_QUERY_VIEWPORT, &copy);
    EXPECT_TRUE(copy.scissor);
    EXPECT_EQ(copy.scissor_rect.right, 10.0f);
}

TEST_F(gl_driver_test, lines_light_exactly_their_pixels_and_an_unknown_draw_code_is_logged_once)
{
    open_window(320, 240);
    ortho_viewport();
    gfx_clear(context_, true, true, true);
    const rgba_t white = {255, 255, 255, 255};
    // The ends lie on pixel centres, hence the halves. GL leaves out the last pixel of a segment,
    // so x 30 stays dark. Code 2 is a triangle fan, but with just two vertices it is drawn as a
    // line.
    draw_points({10.5f, 20.5f, 0, 30.5f, 20.5f, 0}, white, 2);  // a segment: x 10 to 29 on row 20
    draw_points({50.5f, 10.5f, 0, 50.5f, 15.5f, 0, 60.5f, 40.5f, 0, 60.5f, 45.5f, 0}, white, 3);  // two segments
    draw_points({100.5f, 100.5f, 0, 104.5f, 100.5f, 0, 104.5f, 103.5f, 0}, white, 4);  // a strip
    std::set<std::pair<int, int>> expected;
    for (int x = 10; x < 30; ++x) expected.emplace(x, 20);
    for (int y = 10; y < 15; ++y) expected.emplace(50, y);
    for (int y = 40; y < 45; ++y) expected.emplace(60, y);
    // The strip's first segment covers x 100 to 103 and leaves the corner at 104 to the second,
    // which covers rows 100 to 102. The end pixel at 104, 103 stays dark, and the corner is lit
    // because the second segment starts there.
    for (int x = 100; x < 104; ++x) expected.emplace(x, 100);
    for (int y = 100; y < 103; ++y) expected.emplace(104, y);
    const frame_t frame = read_frame();
    const std::vector<std::pair<int, int>> lit = lit_pixels(frame);
    EXPECT_EQ(pixel_set(lit), expected);
    for (const auto& p : lit) EXPECT_TRUE(same(frame.at(p.first, p.second), white));

    capture_log_t log;
    // This diagonal would cross much of the window if it were drawn, so the comparison with the
    // earlier frame below would notice it. The repeated call shows that the message is not logged
    // for each draw.
    draw_points({0.5f, 0.5f, 0, 300.5f, 200.5f, 0}, white, 7);
    draw_points({0.5f, 0.5f, 0, 300.5f, 200.5f, 0}, white, 7);
    EXPECT_EQ(count_messages(log, "[gl] draw: unknown draw code 7"), 1u);
    EXPECT_EQ(read_frame().rgb, frame.rgb);  // and drew nothing
}

TEST_F(gl_driver_test, the_shared_line_drawing_lights_exactly_its_pixels)
{
    open_window(320, 240);
    ortho_viewport();
    gfx_clear(context_, true, true, true);
    const gfx_line_color_t yellow = {255, 255, 0, 255};
    gfx_line_plain(context_, vec3_t(10.5f, 20.5f, 0), vec3_t(30.5f, 20.5f, 0), yellow);
    const vec3_t strip[] = {{100.5f, 100.5f, 0}, {104.5f, 100.5f, 0}, {104.5f, 103.5f, 0}};
    gfx_line_strip(context_, strip, 3, yellow);
    mat4_t right_200;  // moves the strip 200 pixels to the right
    // Every fifth element of the 16 is on the diagonal, which makes the identity matrix. Element 3
    // ends the first row and holds the x translation.
    for (unsigned i = 0; i < 16; ++i) right_200.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    right_200.m[3] = 200;
    gfx_line_strip(context_, strip, 3, yellow, &right_200);
    const vec3_t pairs[] = {{50.5f, 10.5f, 0}, {50.5f, 15.5f, 0}, {60.5f, 40.5f, 0}, {60.5f, 45.5f, 0}};
    // These segments are expected at their own coordinates, so the matrix passed with the strip
    // before must apply to that one call only.
    gfx_lines_plain(context_, pairs, 4, yellow);

    pixel_set_t expected;
    for (int x = 10; x < 30; ++x) expected.emplace(x, 20);
    for (int y = 10; y < 15; ++y) expected.emplace(50, y);
    for (int y = 40; y < 45; ++y) expected.emplace(60, y);
    // The strip was drawn twice, once in place and once through the matrix, hence the same pixels
    // at shifts of 0 and 200.
    for (int shift : {0, 200}) {
        for (int x = 100; x < 104; ++x) expected.emplace(x + shift, 100);
        for (int y = 100; y < 103; ++y) expected.emplace(104 + shift, y);
    }
    const frame_t frame = read_frame();
    const std::vector<std::pair<int, int>> lit = lit_pixels(frame);
    EXPECT_EQ(pixel_set(lit), expected);
    for (const auto& p : lit) EXPECT_TRUE(same(frame.at(p.first, p.second), {255, 255, 0, 255}));
    unsigned draws = 0;
    gfx_query(context_, R_QUERY_DRAWS, &draws);
    // One draw for each of the four calls: a strip or a list of segments goes out in one piece,
    // and the clear is not counted.
    EXPECT_EQ(draws, 4u);
}

TEST_F(gl_driver_test, render_states_from_rs_files_blend_test_depth_and_cull)
{
    open_window(320, 240);
    ortho_viewport();
    c_item_t* blend = obtain("/state/blend.rs");
    c_item_t* depth = obtain("/state/depth.rs");
    c_item_t* cull = obtain("/state/cull.rs");
    ASSERT_TRUE(blend && depth && cull);

    gfx_clear(context_, true, true, true);
    // The red quad goes down before the blend state is applied, so it is opaque and forms the
    // background for the blended one.
    draw_quad(0, 0, 100, 100, 0, RED);
    gfx_render_state(context_, blend);
    draw_quad(0, 0, 100, 100, 0, BLUE_HALF);
    // With alpha 128 the blue keeps 255 * 128 / 255 = 128, and the red beneath is left with 255 *
    // 127 / 255 = 127. The tolerance of 2 allows for the rasteriser's rounding.
    EXPECT_TRUE(near(read_frame().at(50, 50), {127, 0, 128, 255}, 2));

    // The reset keeps the blend state from leaking into the depth part. The viewport and
    // projection are set up again after each reset, before anything is drawn.
    gfx_reset_state(context_);
    ortho_viewport();
    gfx_render_state(context_, depth);
    gfx_clear(context_, true, true, true);
    // Both drawing orders are tried, since only a working depth test gives the same result for
    // both: near then far must reject the second quad where they overlap, and far then near must
    // let it replace the first.
    draw_quad(0, 0, 100, 100, 0.5f, GREEN);   // near, first
    draw_quad(50, 50, 150, 150, -0.5f, RED);  // far, second
    draw_quad(200, 0, 300, 100, -0.5f, RED);  // far, first
    draw_quad(150, 50, 250, 150, 0.5f, GREEN);  // near, second
    frame_t frame = read_frame();
    // The points at 75, 75 and 225, 75 lie in the overlaps, where the near green must win. Those
    // at 125, 125 and 275, 25 are covered by the far quads alone and show that these were really
    // drawn.
    EXPECT_TRUE(same(frame.at(75, 75), GREEN));
    EXPECT_TRUE(same(frame.at(125, 125), RED));
    EXPECT_TRUE(same(frame.at(225, 75), GREEN));
    EXPECT_TRUE(same(frame.at(275, 25), RED));

    gfx_reset_state(context_);
    ortho_viewport();
    gfx_render_state(context_, cull);
    gfx_clear(context_, true, true, true);
    // The counters start again here, so the quads of the blend and depth parts do not enter the
    // numbers checked below.
    gfx_reset_stats(context_);
    draw_quad(0, 0, 100, 100, 0, GREEN);               // its front
    draw_quad(200, 0, 300, 100, 0, RED, true);         // its back: culled
    frame = read_frame();
    EXPECT_TRUE(same(frame.at(50, 50), GREEN));
    EXPECT_TRUE(same(frame.at(250, 50), BLACK));

    unsigned triangles = 0, vertices = 0, draws = 0;
    gfx_query(context_, R_QUERY_TRIANGLES, &triangles);
    gfx_query(context_, R_QUERY_VERTICES, &vertices);
    gfx_query(context_, R_QUERY_DRAWS, &draws);
    // Culling happens inside GL after the draw was submitted, so the culled quad counts in full: 2
    // + 2 triangles, 4 + 4 vertices and two draws.
    EXPECT_EQ(triangles, 4u);  // two fans of two
    EXPECT_EQ(vertices, 8u);
    EXPECT_EQ(draws, 2u);
    // The type behind the pointer depends on the query code: a bool here, unsigned for the
    // counters and a viewport_t for the viewport. The caller must pass the matching one.
    bool constants = false;
    gfx_query(context_, R_QUERY_CONST_BLEND, &constants);
    EXPECT_TRUE(constants);
    capture_log_t log;
    // An unknown code must leave the caller's variable as it was, and asking again must not log a
    // second time.
    int untouched = 42;
    gfx_query(context_, 99, &untouched);
    gfx_query(context_, 99, &untouched);
    EXPECT_EQ(untouched, 42);
    EXPECT_EQ(count_messages(log, "[gl] query: unknown code 99"), 1u);
}

TEST_F(gl_driver_test, sixteen_bit_indices_draw_and_count_their_triangles)
{
    open_window(320, 240);
    ortho_viewport();
    gfx_clear(context_, true, true, true);
    gfx_reset_stats(context_);
    const float xyz[] = {10, 10, 0, 60, 10, 0, 60, 60, 0, 10, 60, 0};
    // Two triangles that share the diagonal from vertex 0 to vertex 2 form the square.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    const rgba_t colour = GREEN;
    r_vertex_stream_t streams;
    // With the default buffer, a slot's value is the address of the array in memory. The colour's
    // format marks it as constant, so a single value serves all four vertices.
    streams.slots[0] = {reinterpret_cast<uintptr_t>(xyz), packet_float3, gfx_get_default_buffer(), 0};
    streams.slots[3] = {reinterpret_cast<uintptr_t>(&colour), packet_ubyte4_const, gfx_get_default_buffer(), 0};
    streams.vertex_count = 4;
    // The count covers slots 0 to 3, gaps included: it must be one more than the highest slot in
    // use, or the colour in slot 3 would not be reached.
    streams.slot_count = 4;  // an empty slot between the two is skipped
    r_index_stream_t index;
    index.value = reinterpret_cast<uintptr_t>(indices);
    index.format = packet_ushort1;
    index.index_count = 6;
    gfx_vertex_stream(context_, &streams);
    gfx_index_stream(context_, &index);
    gfx_draw(context_, 0);
    const frame_t frame = read_frame();
    EXPECT_TRUE(same(frame.at(30, 30), GREEN));
    EXPECT_TRUE(same(frame.at(100, 100), BLACK));
    unsigned triangles = 0, vertices = 0;
    gfx_query(context_, R_QUERY_TRIANGLES, &triangles);
    gfx_query(context_, R_QUERY_VERTICES, &vertices);
    EXPECT_EQ(triangles, 2u);
    // An indexed draw counts its indices, 6, rather than the 4 vertices they refer to.
    EXPECT_EQ(vertices, 6u);
}

// The projection of the window in pixels, followed by a move of dx, dy pixels: rows of
// the matrix with column vectors, the translation in m3 and m7.
mat4_t pixel_projection(float width, float height, float dx, float dy)
{
    mat4_t m;
    r_ortho_projection_matrix(&m, {0, width, height, 0}, -1, 1);
    // This is the matrix times a translation, cut down to the terms that are not zero in an
    // orthographic projection. For a width of 320, m0 is 2 / 320, so 40 pixels add 0.25, and a
    // quarter of the half width of 160 is 40 pixels again.
    m.m[3] += m.m[0] * dx;
    m.m[7] += m.m[5] * dy;
    return m;
}

TEST_F(gl_driver_test, glsl_programs_take_their_bindings_from_var_lines)
{
    open_window(320, 240);
    ortho_viewport();
    c_item_t* vertex = obtain("/program/flat.vp");
    c_item_t* fragment = obtain("/program/flat.fp");
    c_item_t* sun = obtain("/program/sun.fp");
    c_item_t* broken = obtain("/program/broken.vp");
    ASSERT_TRUE(vertex && fragment && sun && broken);

    // Addresses belong to one program: 0 is mvp in the vertex program and colour in the fragment
    // program. An unknown name, a null program or a broken one gives -1.
    EXPECT_EQ(gfx_uniform_address(context_, vertex, "mvp"), 0);
    EXPECT_EQ(gfx_uniform_address(context_, vertex, "position"), 1);
    EXPECT_EQ(gfx_uniform_address(context_, fragment, "colour"), 0);
    EXPECT_EQ(gfx_uniform_address(context_, fragment, "mvp"), -1);
    EXPECT_EQ(gfx_uniform_address(context_, nullptr, "mvp"), -1);
    {
        // The broken program gets a log capture of its own, which ends with the block and stays
        // apart from the one whose messages are counted later.
        capture_log_t quiet;
        EXPECT_EQ(gfx_uniform_address(context_, broken, "x"), -1);
    }
    EXPECT_TRUE(gfx_program_create(context_, vertex, 0));
    EXPECT_TRUE(gfx_program_create(context_, fragment, 1));

    capture_log_t log;
    gfx_vertex_shader(context_, vertex);
    gfx_fragment_shader(context_, fragment);
    mat4_t mvp = pixel_projection(320, 240, 0, 0);
    gfx_uniform(context_, vertex, R_PARAM_FLOAT4X4, 0, mvp.m);
    float colour[4] = {0, 1, 0, 1};
    gfx_uniform(context_, fragment, R_PARAM_FLOAT4, 0, colour);
    // If the context had kept the pointer, the quad would come out yellow (1, 1, 0) instead of
    // green.
    colour[0] = 1;  // the context copied the values at the call
    r_vertex_stream_t streams;
    const float xyz[] = {10, 10, 0, 30, 10, 0, 30, 30, 0, 10, 30, 0};
    // The slot's last field ties the array to the program's input, using the address looked up by
    // name. The cast would turn a failed lookup of -1 into a huge number, so the name has to
    // exist; this was checked above.
    streams.slots[0] = {reinterpret_cast<uintptr_t>(xyz), packet_float3, gfx_get_default_buffer(),
                        uint32_t(gfx_uniform_address(context_, vertex, "position"))};
    streams.vertex_count = 4;
    streams.slot_count = 1;
    gfx_clear(context_, true, true, true);
    gfx_vertex_stream(context_, &streams);
    gfx_draw(context_, 2);
    frame_t frame = read_frame();
    EXPECT_TRUE(same(frame.at(20, 20), GREEN));
    EXPECT_TRUE(same(frame.at(40, 40), BLACK));

    // Moved by the matrix's translation: 40 right, 20 up.
    mvp = pixel_projection(320, 240, 40, 20);
    // The vertex stream and both shaders stay bound between draws, so only the matrix has to be
    // passed again.
    gfx_uniform(context_, vertex, R_PARAM_FLOAT4X4, 0, mvp.m);
    gfx_clear(context_, true, true, true);
    gfx_draw(context_, 2);
    frame = read_frame();
    EXPECT_TRUE(same(frame.at(20, 20), BLACK));
    EXPECT_TRUE(same(frame.at(60, 40), GREEN));
    const std::vector<std::pair<int, int>> lit = lit_pixels(frame);
    ASSERT_FALSE(lit.empty());
    // The square from 10 to 30 moves to x 50 to 70 and y 30 to 50. Its upper edges are left out,
    // so the first lit pixel is 50, 30 and the last 69, 49.
    EXPECT_EQ(lit.front(), (std::pair<int, int>(50, 30)));
    EXPECT_EQ(lit.back(), (std::pair<int, int>(69, 49)));
    // Two draws have used the pair by now, yet there is one message: the linked pair is kept and
    // used again.
    EXPECT_EQ(count_messages(log, "[gl] programs '/program/flat.vp' and '/program/flat.fp' linked"), 1u);

    // A structure member named by the binding's element.
    gfx_fragment_shader(context_, sun);
    const int ambient = gfx_uniform_address(context_, sun, "ambient");
    EXPECT_EQ(ambient, 0);
    const float red[4] = {1, 0, 0, 1};
    gfx_uniform(context_, sun, R_PARAM_FLOAT4, ambient, red);
    gfx_draw(context_, 2);
    // The matrix is not passed again for the new pair of programs. GL keeps uniform values for
    // each linked program, so the context has to carry over its copy for the quad to appear at the
    // moved place.
    EXPECT_TRUE(same(read_frame().at(60, 40), RED));
    gfx_vertex_stream(context_, nullptr);
    gfx_vertex_shader(context_, nullptr);
    gfx_fragment_shader(context_, nullptr);
}

TEST_F(gl_driver_test, a_full_screen_mode_is_applied_once_the_window_exists_and_left_at_shutdown)
{
    ASSERT_TRUE(gfx_device_init(device_));
    int desktop = -1;
    // The place of the desktop's mode in the list is not fixed, so it is looked up by size and
    // depth.
    for (unsigned i = 0; i < gfx_mode_count(device_); ++i) {
        gfx_mode_info_t mode;
        gfx_mode_get(device_, i, &mode);
        if (mode.width == 1280 && mode.height == 1024 && mode.bits_per_pixel == 32) desktop = int(i);
    }
    // A search without a match must stop the test here, because mode_init also accepts -1 in other
    // uses.
    ASSERT_GE(desktop, 0);
    ASSERT_TRUE(gfx_mode_init(device_, desktop, 0, true));
    uint8_t request[GFX_PIXELFORMAT_REQUEST_SIZE] = {};
    request[8] = 32;
    request[12] = 24;
    uint32_t format = 0;
    ASSERT_TRUE(gfx_pixelformat_choose(device_, request, &format));
    window_ = oswindow_create(OSWINDOW_RENDER, "", int(format), 1280, 1024, true);
    ASSERT_NE(window_, nullptr);
    SDL_Window* sdl = os_window_sdl_window(window_->native);
    // Setting the mode and creating the window do not switch to full screen yet. That happens in
    // gfx_fbuffer_create, the first driver call to receive the window, and gfx_mode_shutdown takes
    // it back.
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
    context_ = gfx_fbuffer_create(device_, window_, format);
    ASSERT_NE(context_, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
    gfx_mode_shutdown(device_);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(gl_driver_test, the_library_stays_loaded_while_its_context_exists)
{
    open_window(64, 64);
    process_terminate_all();
    // The processes get 20 frames to end and could release the library in that time. The context
    // must hold it, because the calls that follow run code inside it.
    for (int frame = 0; frame < 20; ++frame) process_frame();
    EXPECT_EQ(dll_count(), 1u);
    gfx_clear_color(context_, vec4_t(1, 0, 0, 1));
    gfx_clear(context_, true, true, true);
    EXPECT_TRUE(same(read_frame().at(10, 10), RED));
    gfx_fbuffer_destroy(context_);
    // The context is gone after the destroy call, so the fixture's pointer is cleared at once.
    context_ = nullptr;
    // The library goes only after the processes have run down. The limit of 200 frames makes a
    // process that does not end fail the checks below instead of hanging the test.
    for (int frame = 0; frame < 200 && process_frame() != 0; ++frame) {
    }
    EXPECT_EQ(dll_count(), 0u);
    EXPECT_EQ(gfx_driver_enum("gl"), nullptr);  // withdrawn with the library
    // Both pointers led to objects of the unloaded library and must not be used again.
    driver_ = nullptr;
    device_ = nullptr;
}

TEST_F(gl_headless_test, the_dummy_video_driver_gives_no_frame_buffer)
{
    ASSERT_NE(device_, nullptr);
    // The device, the mode and the pixel format all succeed without a real display. Only the
    // creation of the frame buffer needs OpenGL, so the failure must come there, as a null context
    // and a logged error.
    EXPECT_TRUE(gfx_device_init(device_));
    EXPECT_TRUE(gfx_mode_init(device_, -1, 0, false));
    uint8_t request[GFX_PIXELFORMAT_REQUEST_SIZE] = {};
    request[8] = 32;
    request[12] = 24;
    uint32_t format = 0;
    EXPECT_TRUE(gfx_pixelformat_choose(device_, request, &format));
    window_ = oswindow_create(OSWINDOW_RENDER, "", int(format), 320, 240, false);
    ASSERT_NE(window_, nullptr);
    capture_log_t log;
    EXPECT_EQ(gfx_fbuffer_create(device_, window_, format), nullptr);
    EXPECT_TRUE(log.contains("[gl] fbuffer_create: the window can not be drawn with OpenGL", message_t::TYPE_ERROR));
    uint8_t rgb[3];
    // Without a context there is no image to read, and the call must report that by returning
    // false.
    EXPECT_FALSE(gfx_get_image(device_, rgb, nullptr));
}

}  // namespace
}  // namespace zelvo
