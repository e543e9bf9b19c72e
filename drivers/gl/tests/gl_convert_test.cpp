// The driver's conversions of the interface's numbers, and its mode list, without a display.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "drivers/gl/gl_convert.h"
#include "drivers/gl/gl_modes.h"

namespace zelvo {
namespace {

// Sides are taken by their smaller and larger value, so a rectangle given backwards still yields a
// box with a width and height that are not negative, as glScissor and glViewport demand.
TEST(gl_convert, rectangles_become_boxes_with_their_lower_left_corner)
{
    struct box_case_t {
        rect_t rect;
        gl_box_t box;
    };
    // Each rectangle is listed as left, right, top, bottom. In the third, left 50 and right 10
    // give x 10 and width 40, and top 5 and bottom 30 give y 5 and height 25. The empty one keeps
    // its corner and gets a size of zero.
    const box_case_t cases[] = {
        {{0, 10, 10, 0}, {0, 0, 10, 10}},        // the scissor of the bottom-left corner
        {{0, 320, 240, 0}, {0, 0, 320, 240}},    // a whole window
        {{50, 10, 5, 30}, {10, 5, 40, 25}},      // sides given the other way round
        {{4, 4, 8, 8}, {4, 8, 0, 0}},            // nothing
    };
    for (const box_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << " " << c.rect.right << " " << c.rect.top << " "
                                        << c.rect.bottom);
        const gl_box_t box = gl_box_of(c.rect);
        EXPECT_EQ(box.x, c.box.x);
        EXPECT_EQ(box.y, c.box.y);
        EXPECT_EQ(box.width, c.box.width);
        EXPECT_EQ(box.height, c.box.height);
    }
}

// The tables are probed at their last number and at the one after it: 7 and 8 for comparisons, 13
// and 14 for blend factors, 4 and 5 for capabilities. A table that grows or shrinks by an entry
// therefore fails here.
TEST(gl_convert, interface_numbers_map_to_gl_and_unknown_ones_to_zero)
{
    EXPECT_EQ(gl_compare(0), unsigned(GL_ALWAYS));
    EXPECT_EQ(gl_compare(2), unsigned(GL_LEQUAL));
    EXPECT_EQ(gl_compare(7), unsigned(GL_NEVER));
    EXPECT_EQ(gl_compare(8), 0u);
    EXPECT_EQ(gl_blend_factor(3), unsigned(GL_SRC_ALPHA));
    EXPECT_EQ(gl_blend_factor(7), unsigned(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(gl_blend_factor(13), unsigned(GL_ONE_MINUS_CONSTANT_ALPHA));
    EXPECT_EQ(gl_blend_factor(14), 0u);
    EXPECT_EQ(gl_capability(0), unsigned(GL_BLEND));
    EXPECT_EQ(gl_capability(3), unsigned(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(gl_capability(4), unsigned(GL_DEPTH_TEST));
    EXPECT_EQ(gl_capability(5), 0u);
}

TEST(gl_convert, draw_codes_choose_primitives_and_short_triangle_lists_are_lines)
{
    struct draw_case_t {
        uintptr_t code;
        unsigned count;
        unsigned primitive;
        unsigned triangles;
    };
    // A list of 6 vertices makes 6 / 3 = 2 triangles, a strip of 4 makes 4 - 2 = 2 and a fan of 5
    // makes 5 - 2 = 3. With two vertices the triangle codes 0 to 2 turn into lines. Codes 5 and 7
    // are unknown and give 0.
    const draw_case_t cases[] = {
        {0, 6, GL_TRIANGLES, 2},      {1, 4, GL_TRIANGLE_STRIP, 2}, {2, 5, GL_TRIANGLE_FAN, 3},
        {0, 2, GL_LINES, 0},          {1, 2, GL_LINES, 0},          {2, 2, GL_LINES, 0},
        {3, 4, GL_LINES, 0},          {4, 3, GL_LINE_STRIP, 0},     {7, 3, 0, 0},
        {5, 3, 0, 0},
    };
    for (const draw_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", " << c.count << " vertices");
        const unsigned primitive = gl_primitive(c.code, c.count);
        EXPECT_EQ(primitive, c.primitive);
        // The count works from the primitive that was chosen, not from the code, so a code 0 draw
        // of two vertices adds no triangles.
        EXPECT_EQ(gl_triangle_count(primitive, c.count), c.triangles);
    }
}

TEST(gl_convert, stream_formats_come_apart)
{
    struct format_case_t {
        uint32_t code;
        bool is_valid;
        gl_stream_format_t format;
    };
    // In 0x00200206 the last digit, 6, is the float type, the 2 before it the component count and
    // 0x20 the stride of 32 bytes. In the top byte, 1 marks normalised values and 2 a constant, so
    // 0x03 sets both and 0x01 only the first.
    const format_case_t cases[] = {
        {0x00000306u, true, {GL_FLOAT, 3, 0, false, false}},          // three floats
        {0x03000401u, true, {GL_UNSIGNED_BYTE, 4, 0, true, true}},    // one packed colour for all
        {0x01000401u, true, {GL_UNSIGNED_BYTE, 4, 0, false, true}},   // a colour per vertex
        {0x00200206u, true, {GL_FLOAT, 2, 32, false, false}},         // interleaved
        {0x00000103u, true, {GL_UNSIGNED_SHORT, 1, 0, false, false}},  // indices
        {0x00000302u, false, {}},                                      // no such type
        {0x00000506u, false, {}},                                      // five components
        {0x00000006u, false, {}},                                      // none
    };
    for (const format_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        gl_stream_format_t format;
        EXPECT_EQ(gl_stream_format(c.code, &format), c.is_valid);
        // For a refused code only the return value is part of the contract; the contents of the
        // format are left open.
        if (!c.is_valid) continue;
        EXPECT_EQ(format.gl_type, c.format.gl_type);
        EXPECT_EQ(format.components, c.format.components);
        EXPECT_EQ(format.stride, c.format.stride);
        EXPECT_EQ(format.is_constant, c.format.is_constant);
        EXPECT_EQ(format.is_normalised, c.format.is_normalised);
    }
}

TEST(gl_modes, common_modes_are_added_up_to_the_desktop_and_never_twice)
{
    const os_display_mode_t desktop = {1280, 1024, 32, 0};
    const std::vector<os_display_mode_t> display = {{1280, 1024, 32, 0}, {800, 600, 32, 60}, {1600, 1200, 32, 0}};
    const std::vector<os_display_mode_t> modes = gl_mode_list(display, desktop);
    std::vector<std::string> names;
    for (const os_display_mode_t& m : modes)
        names.push_back(std::to_string(m.width) + "x" + std::to_string(m.height) + "x" +
                        std::to_string(m.bits_per_pixel) + "@" + std::to_string(m.refresh_hz));
    // The display's own modes come first, in their order, without 1600x1200, which exceeds the
    // desktop. The common 800x600x32 is left out because the display already has that size and
    // depth at 60 Hz: the refresh rate does not make a mode different.
    const std::vector<std::string> expected = {"1280x1024x32@0", "800x600x32@60", "640x480x16@0", "640x480x32@0",
                                               "800x600x16@0",   "1024x768x16@0", "1024x768x32@0"};
    EXPECT_EQ(names, expected);

    const os_display_mode_t small = {800, 600, 32, 0};
    for (const os_display_mode_t& m : gl_mode_list({}, small)) {
        EXPECT_LE(m.width, 800u);
        EXPECT_LE(m.height, 600u);
    }
    // With nothing from the display, the common modes alone remain: 640x480 and 800x600, each in
    // 16 and 32 bits.
    EXPECT_EQ(gl_mode_list({}, small).size(), 4u);
}

}  // namespace
}  // namespace zelvo
