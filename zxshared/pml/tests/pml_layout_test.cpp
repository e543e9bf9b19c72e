// Markup texts laid out with the test font (pml_world.h) from a mounted archive. The
// expected positions are worked out by hand from the font's metrics, at the output sizes
// 1024 x 768 (scale 1) and 800 x 600 (scale 0.78125 on both axes: one reference unit is
// 0.78125 pixels, so one pixel is 1.28 units).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/pml/pml_state.h"
#include "zxshared/pml/tests/pml_test_font.h"
#include "zxshared/pml/tests/pml_world.h"

namespace zelvo {
namespace {

constexpr uint32_t RED = 0xFF0000FFu;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
// A font tag that sets the line height 20 and the spacing 4 from the test font.
const std::string FONT = "<font face=/system/font/default.font>";

struct box_t {
    float x0, x1, y0, y1;
};

class pml_layout_test : public pml_world_test {
protected:
    void SetUp() override { start_pml(); }

    // Sets the bounds (reference units, pixel mode off unless asked) and lays the text out.
    void lay_out(const std::string& text, int width = 1024, int height = 768, ui_rect_t rect = {0, 100, 640, 540},
                 bool pixels = false)
    {
        pml_shared_buffer()->reset();
        pml_set_bounds(width, height, rect, pixels);
        pml_render(text.c_str());
        collect();
    }
    void collect()
    {
        items.clear();
        pml_buffer_t* buffer = pml_shared_buffer();
        buffer->set_position(0);
        while (const pml_item_t* item = buffer->get()) items.push_back(*item);
    }

    std::vector<pml_item_t> items;  // copies without their names
    capture_log_t log;
};

void expect_rect(const pml_item_t& item, box_t rect)
{
    EXPECT_NEAR(item.rect[0], rect.x0, 1e-4);
    EXPECT_NEAR(item.rect[1], rect.x1, 1e-4);
    EXPECT_NEAR(item.rect[2], rect.y0, 1e-4);
    EXPECT_NEAR(item.rect[3], rect.y1, 1e-4);
}

void expect_cell(const pml_item_t& item, box_t cell)
{
    EXPECT_NEAR(item.cell[0], cell.x0, 1e-4);
    EXPECT_NEAR(item.cell[1], cell.x1, 1e-4);
    EXPECT_NEAR(item.cell[2], cell.y0, 1e-4);
    EXPECT_NEAR(item.cell[3], cell.y1, 1e-4);
}

struct glyph_case_t {
    const char* text;
    int width, height;  // the output size
    unsigned index;     // the item looked at
    box_t rect, cell;
    float pen_x;  // after the text
};

TEST_F(pml_layout_test, glyphs_follow_the_metric_rules_at_both_scales)
{
    const glyph_case_t cases[] = {
        // A gap after the glyph: at scale 0.78125 the advance of 10 is 8 pixels, the gap
        // 1 pixel, the bearing 1 and the glyph 6; the top offset 2 and the height 10 are 12
        // units, 9 pixels, of which the offset takes 2 and the glyph 7.
        {"A", 1024, 768, 0, {1, 9, 638, 628}, {0, 10, 640, 620}, 10},
        {"A", 800, 600, 0, {1.28f, 8.96f, 637.44f, 628.48f}, {0, 10.24f, 640, 619.52f}, 10.24f},
        // The gap rounded first: 12 units are 9 pixels, the gap 2 of them, the bearing 1,
        // the glyph the 6 left (rounding the 9 units alone would give 7).
        {"F", 1024, 768, 0, {1, 10, 638, 628}, {0, 12, 640, 620}, 12},
        {"F", 800, 600, 0, {1.28f, 8.96f, 637.44f, 628.48f}, {0, 11.52f, 640, 619.52f}, 11.52f},
        // A negative bearing: each value snapped alone.
        {"B", 1024, 768, 0, {-1, 7, 638, 628}, {0, 8, 640, 620}, 8},
        {"B", 800, 600, 0, {-1.28f, 6.4f, 637.44f, 628.48f}, {0, 7.68f, 640, 619.52f}, 7.68f},
        // An advance shorter than the glyph: the glyph rounded on its own.
        {"C", 1024, 768, 0, {1, 9, 638, 628}, {0, 6, 640, 620}, 6},
        {"C", 800, 600, 0, {1.28f, 8.96f, 637.44f, 628.48f}, {0, 6.4f, 640, 619.52f}, 6.4f},
        // Bearing and glyph rounded together: 3 units are 2 pixels, the bearing 1 of them.
        {"G", 1024, 768, 0, {1, 3, 638, 628}, {0, 1, 640, 620}, 1},
        {"G", 800, 600, 0, {1.28f, 2.56f, 637.44f, 628.48f}, {0, 1.28f, 640, 619.52f}, 1.28f},
        {"D", 800, 600, 0, {0, 10.24f, 637.44f, 628.48f}, {0, 10.24f, 640, 619.52f}, 10.24f},
        // The vertical rule with a negative top offset: top and height snapped alone.
        {"E", 800, 600, 0, {0, 7.68f, 642.56f, 632.32f}, {0, 7.68f, 640, 619.52f}, 7.68f},
        // Kerning A then B by -2 moves B's rectangle and the pen, not B's cell.
        {"AB", 1024, 768, 1, {7, 15, 638, 628}, {10, 18, 640, 620}, 16},
        {"AB", 800, 600, 1, {6.4f, 14.08f, 637.44f, 628.48f}, {10.24f, 17.92f, 640, 619.52f}, 15.36f},
        // No kerning across a tag.
        {"A<color value=ffffffff>B", 1024, 768, 1, {9, 17, 638, 628}, {10, 18, 640, 620}, 18},
        // A space draws nothing and advances.
        {" A", 1024, 768, 1, {6, 14, 638, 628}, {5, 15, 640, 620}, 15},
    };
    for (const glyph_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
        lay_out(c.text, c.width, c.height);
        ASSERT_GT(items.size(), c.index);
        expect_rect(items[c.index], c.rect);
        expect_cell(items[c.index], c.cell);
        EXPECT_NEAR(pml_state().pen_x, c.pen_x, 1e-4);
        EXPECT_EQ(items[c.index].kind, 0);
        EXPECT_EQ(items[c.index].flags, 0);
    }
}

TEST_F(pml_layout_test, the_first_item_of_a_text_names_its_font)
{
    lay_out(" AB");
    pml_buffer_t* buffer = pml_shared_buffer();
    buffer->set_position(0);
    const pml_item_t* first = buffer->get();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name(), PML_DEFAULT_FONT);
    EXPECT_EQ(first->flags, PML_ITEM_WHITESPACE);
    EXPECT_EQ(buffer->get()->name_length, 0);
    EXPECT_EQ(buffer->get()->name_length, 0);
    EXPECT_EQ(items[1].color, WHITE);
}

struct line_case_t {
    const char* name;
    std::string text;
    unsigned index;
    box_t rect;
    float pen_x, pen_y;
};

TEST_F(pml_layout_test, lines_wrap_break_and_return)
{
    const line_case_t cases[] = {
        // The second word passes the right edge at its fifth D and moves whole: below the
        // line's lowest edge 628 and its cell 620, less the spacing 4.
        {"whole word", FONT + "DDDDD DDDDD", 6, {0, 10, 614, 604}, 50, 616},
        {"whole word's end", FONT + "DDDDD DDDDD", 10, {40, 50, 614, 604}, 50, 616},
        {"the first word stays", FONT + "DDDDD DDDDD", 4, {40, 50, 638, 628}, 50, 616},
        // One word longer than the line: only its last character moves down.
        {"long word", FONT + "DDDDDDDDDDD", 9, {90, 100, 638, 628}, 10, 616},
        {"long word's last", FONT + "DDDDDDDDDDD", 10, {0, 10, 614, 604}, 10, 616},
        // The space at the wrap stays where it was, culled; the next line starts at 0.
        {"space at the wrap", FONT + "DDDDDDDDDD D", 11, {0, 10, 614, 604}, 10, 616},
        {"br", FONT + "D<br>D", 1, {0, 10, 614, 604}, 10, 616},
        {"br with offset", FONT + "D<br>D<br offset=10>D", 2, {0, 10, 584, 574}, 10, 586},
        {"hbr", "D<hbr>A", 1, {1, 9, 638, 628}, 10, 640},
        {"ret", FONT + "DD<br>D<ret>A", 3, {1, 9, 638, 628}, 10, 640},
        {"offset", "<offset hshift=3 vshift=5>A", 0, {4, 12, 633, 623}, 13, 635},
    };
    for (const line_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        lay_out(c.text);
        ASSERT_GT(items.size(), c.index);
        expect_rect(items[c.index], c.rect);
        EXPECT_NEAR(pml_state().pen_x, c.pen_x, 1e-4);
        EXPECT_NEAR(pml_state().pen_y, c.pen_y, 1e-4);
    }
    lay_out(FONT + "DDDDDDDDDD D");
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[10].flags, PML_ITEM_WHITESPACE | PML_ITEM_CULLED);
    expect_rect(items[10], {100, 104, 640, 640});
}

TEST_F(pml_layout_test, lines_and_blocks_align)
{
    const line_case_t cases[] = {
        // Three D's, 30 wide, centred in 0..100 start at 35; at 800 x 600 they are 30.72
        // wide and (100 - 30.72) / 2 = 34.64 snaps to 27 pixels, 34.56.
        {"centre", "<align hstyle=center>DDD</align>", 0, {35, 45, 638, 628}, 65, 640},
        {"right", "<align hstyle=right>DDD</align>", 2, {90, 100, 638, 628}, 100, 640},
        // The block's cell runs from 640 to 620 in a rectangle from 640 to 540.
        {"block centred", "<align vstyle=center>D</align>", 0, {0, 10, 598, 588}, 10, 600},
        {"block at the bottom", "<align vstyle=bottom>D</align>", 0, {0, 10, 558, 548}, 10, 560},
        {"own bottom limit", "<align vstyle=bottom bottom=50>D</align>", 0, {0, 10, 608, 598}, 10, 610},
    };
    for (const line_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        lay_out(c.text);
        ASSERT_GT(items.size(), c.index);
        expect_rect(items[c.index], c.rect);
        EXPECT_NEAR(pml_state().pen_x, c.pen_x, 1e-4);
        EXPECT_NEAR(pml_state().pen_y, c.pen_y, 1e-4);
    }
    lay_out("<align hstyle=center>DDD</align>", 800, 600);
    ASSERT_EQ(items.size(), 3u);
    expect_rect(items[0], {34.56f, 44.8f, 637.44f, 628.48f});
    expect_cell(items[2], {55.04f, 65.28f, 640, 619.52f});
}

TEST_F(pml_layout_test, text_below_the_bottom_stops_and_is_culled)
{
    // Lines at 640, 616, 592, 568 and 544; the pen at 520 is below the bottom.
    const std::string text = FONT + "D<br>D<br>D<br>D<br>D<br>D<br>D";
    lay_out(text);
    ASSERT_EQ(items.size(), 5u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(items[i].flags, 0) << i;
    expect_rect(items[4], {0, 10, 542, 532});
    EXPECT_EQ(items[4].flags, PML_ITEM_CULLED);  // 532 lies more than 1 below 540
    lay_out(text, 1024, 768, {0, 100, 640, 531});
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[4].flags, 0);  // 532 is not below 531 - 1
    // A glyph more than 1 past the right edge is culled.
    lay_out("<offset hshift=95>A", 1024, 768, {0, 100, 640, 540});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].flags, PML_ITEM_CULLED);
}

TEST_F(pml_layout_test, images_stretch_repeat_and_wrap)
{
    // Stretched from the pen to the right edge; the next text starts on a new line below
    // the line's lowest edge (the D's 628).
    lay_out("D<img src=/ui/box.mat xscale=stretch height=10>D");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].kind, PML_ITEM_IMAGE);
    expect_rect(items[1], {10, 100, 640, 630});
    EXPECT_NEAR(items[1].cell[1], 100, 1e-4);
    EXPECT_NEAR(items[1].cell[3], 540, 1e-4);
    expect_rect(items[2], {0, 10, 626, 616});

    // Repeated over the 96 units from the pen to the right edge, every 32 units (the
    // material's texture width): the u range ends at 3.
    lay_out("<offset hshift=4><img src=/ui/tex32.mat xscale=repeat height=10>");
    ASSERT_EQ(items.size(), 1u);
    expect_rect(items[0], {4, 100, 640, 630});
    EXPECT_FLOAT_EQ(items[0].tex[0], 0.0f);
    EXPECT_FLOAT_EQ(items[0].tex[1], 3.0f);
    // Scaling words are read without regard to case, as the UI frame writes them.
    lay_out("<OFFSET HSHIFT=4><IMG SRC=/ui/tex32.mat XSCALE=REPEAT HEIGHT=10>");
    ASSERT_EQ(items.size(), 1u);
    expect_rect(items[0], {4, 100, 640, 630});
    EXPECT_FLOAT_EQ(items[0].tex[1], 3.0f);
    // Without a repeat the material's texture gives the size.
    lay_out("<img src=/ui/tex32.mat>A");
    ASSERT_EQ(items.size(), 2u);
    expect_rect(items[0], {0, 32, 640, 624});
    expect_rect(items[1], {33, 41, 638, 628});

    // Without a width, and a material without a texture, the image is 64 times its u range
    // wide.
    lay_out("<img src=/ui/box.mat left=0.25 right=0.75 height=8>A");
    ASSERT_EQ(items.size(), 2u);
    expect_rect(items[0], {0, 32, 640, 632});
    EXPECT_FLOAT_EQ(items[0].tex[0], 0.25f);
    expect_rect(items[1], {33, 41, 638, 628});

    // An image passing the right edge moves to the next line below the others' 628.
    lay_out(FONT + "DDDDDDDDD<img src=/ui/box.mat width=20 height=10>A");
    ASSERT_EQ(items.size(), 11u);
    expect_rect(items[9], {0, 20, 624, 614});
    expect_rect(items[10], {21, 29, 622, 612});

    // Alone on its line it stays, clipped to the rectangle; the text goes on below it.
    lay_out(FONT + "<img src=/ui/box.mat width=120 height=10>A");
    ASSERT_EQ(items.size(), 2u);
    expect_rect(items[0], {0, 100, 640, 630});
    EXPECT_NEAR(items[0].tex[1], 100.0f / 120.0f, 1e-5);
    expect_rect(items[1], {1, 9, 624, 614});
    // p2p snaps the image's edges to whole output pixels: 3 units are 2 pixels at 800 x
    // 600, 13 are 10 and 630 are 492.
    lay_out("<offset hshift=3><img src=/ui/box.mat width=10 height=10 p2p=true>", 800, 600);
    ASSERT_EQ(items.size(), 1u);
    expect_rect(items[0], {2.56f, 12.8f, 640, 629.76f});
    EXPECT_FALSE(log.contains("not found"));  // the materials are had
    EXPECT_TRUE(log.contains("material: get_size() failed, NULL texture item"));
}

TEST_F(pml_layout_test, an_image_outside_the_rectangle_is_culled_and_a_missing_material_reported)
{
    lay_out("<offset hshift=200><img src=/ui/box.mat width=10 height=10>");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].flags, PML_ITEM_CULLED);
    lay_out("<img src=/ui/box.mat yscale=stretch width=10>");
    ASSERT_EQ(items.size(), 1u);
    expect_rect(items[0], {0, 10, 640, 540});
    // An image whose resource is no material is reported (and drawn as it is).
    lay_out("<img src=/system/font/default.font width=10 height=10>");
    EXPECT_TRUE(log.contains("[pml] material '/system/font/default.font//system/font/default.font' not found !!"));
    ASSERT_EQ(items.size(), 1u);

    // A material whose file was not found is drawn as the default material.
    lay_out("<img src=/ui/missing.png width=10 height=10>");
    pml_buffer_t* buffer = pml_shared_buffer();
    buffer->set_position(0);
    const pml_item_t* image = buffer->get();
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->name(), PML_DEFAULT_MATERIAL);
    EXPECT_EQ(image->flags, 0);
}

TEST_F(pml_layout_test, pixel_mode_lays_out_in_pixels_and_converts_back)
{
    // The rectangle becomes 0..78 by 500..422 pixels. D: 8 pixels of advance and width,
    // converted back 8 / 0.78125^2; its top 2 pixels under the pen at 500.
    lay_out("D", 800, 600, {0, 100, 640, 540}, true);
    ASSERT_EQ(items.size(), 1u);
    expect_rect(items[0], {0, 13.1072f, 636.7232f, 625.2544f});
    expect_cell(items[0], {0, 13.1072f, 640, 614.4f});
    // One texel to one pixel in reference mode: the scales become 1.28, the 10 texels of D
    // 10 pixels (12.8 units), its height of 10 texels 10 pixels and its top 2.
    lay_out("<font p2p=true>D", 800, 600);
    ASSERT_EQ(items.size(), 1u);
    expect_rect(items[0], {0, 12.8f, 637.44f, 624.64f});
    // p2p=false in pixel mode: the scales become 0.78125, and D's 7.8125 units round to 6
    // output pixels (7.68), its top to 1 (1.28) and its height to 6.
    lay_out("<font p2p=false>D", 800, 600, {0, 100, 640, 540}, true);
    ASSERT_EQ(items.size(), 1u);
    expect_rect(items[0], {0, 9.8304f, 638.3616f, 628.5312f});
}

TEST_F(pml_layout_test, escapes_and_tags_that_need_the_layout)
{
    lay_out("\\rAB \\wCD");
    ASSERT_EQ(items.size(), 5u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(items[i].color, RED) << i;
    for (unsigned i = 3; i < 5; ++i) EXPECT_EQ(items[i].color, WHITE) << i;

    lay_out("AB<CD");
    EXPECT_EQ(items.size(), 2u);

    // An unknown tag is drawn as its characters (none of them in the test font).
    lay_out("<xy>A");
    ASSERT_EQ(items.size(), 5u);
    expect_rect(items[4], {1, 9, 638, 628});

    lay_out(FONT + "<verbatim>A<br>A</verbatim>A");
    ASSERT_EQ(items.size(), 7u);
    for (const pml_item_t& item : items) EXPECT_NEAR(item.cell[2], 640, 1e-4);  // one line

    pml_colormod(0xFF808080u);
    lay_out("\\rA");
    pml_colormod(WHITE);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].color, 0xFF000080u);
}

TEST_F(pml_layout_test, get_bounds_leaves_the_buffer_and_resets_the_state)
{
    lay_out(FONT + "AB<br>D");
    pml_buffer_t* buffer = pml_shared_buffer();
    const std::string before(buffer->get_memory(), buffer->get_end());
    const int count = buffer->get_item_count();
    buffer->set_position(0);
    buffer->get();
    char* const cursor = buffer->get_position();

    ui_rect_t bounds;
    pml_get_bounds("<align hstyle=right><font>DD<br>DDD", &bounds);
    EXPECT_FLOAT_EQ(bounds.left, 70);
    EXPECT_FLOAT_EQ(bounds.right, 100);
    EXPECT_FLOAT_EQ(bounds.top, 614);
    EXPECT_FLOAT_EQ(bounds.bottom, 580);
    EXPECT_EQ(std::string(buffer->get_memory(), buffer->get_end()), before);
    EXPECT_EQ(buffer->get_item_count(), count);
    EXPECT_EQ(buffer->get_position(), cursor);
    const pml_state_t& state = pml_state();
    EXPECT_EQ(state.font_depth, 0);
    EXPECT_EQ(state.align_depth, 0);
    EXPECT_EQ(state.align.hstyle, PML_HSTYLE_LEFT);
    EXPECT_FLOAT_EQ(state.pen_x, 0);
    EXPECT_FLOAT_EQ(state.pen_y, 640);

    // An alignment state that "</align>" brings back from the earlier text does not move
    // that text's finished items.
    lay_out("<align vstyle=bottom>D<align>");
    const std::string laid_out(buffer->get_memory(), buffer->get_end());
    pml_get_bounds("</align>", &bounds);
    EXPECT_EQ(std::string(buffer->get_memory(), buffer->get_end()), laid_out);
    lay_out("D<align>");
    pml_render("</align><align hstyle=right>D</align>");
    collect();
    ASSERT_EQ(items.size(), 2u);
    expect_rect(items[0], {0, 10, 638, 628});  // the first text's D stays
    expect_rect(items[1], {90, 100, 638, 628});

    pml_get_bounds("", &bounds);
    EXPECT_FLOAT_EQ(bounds.left, 0);
    EXPECT_FLOAT_EQ(bounds.right, 0);
    EXPECT_FLOAT_EQ(bounds.top, 640);
    EXPECT_FLOAT_EQ(bounds.bottom, 640);
}

TEST_F(pml_layout_test, a_full_buffer_keeps_and_finishes_what_was_laid_out)
{
    // The first item carries the font's name (124 bytes), every further one 60.
    const unsigned fitting = 1 + (PML_SHARED_BUFFER_SIZE - 124) / 60;
    lay_out("<align hstyle=right>" + std::string(fitting + 10, 'D'), 1024, 768, {0, 1e6f, 640, 540});
    EXPECT_EQ(items.size(), fitting);
    EXPECT_TRUE(log.contains("[pml] buffer too small, dropping pml item."));
    // The closing pass still aligns the line to the right edge.
    EXPECT_FLOAT_EQ(items.back().rect[1], 1e6f);
    EXPECT_FLOAT_EQ(items.front().rect[0], 1e6f - 10.0f * fitting);
}

// A world without a default font: a line break keeps the line height in force.
class pml_layout_fontless_test : public pml_world_test {
protected:
    void SetUp() override
    {
        std::string other = PML_TEST_FONT;
        start({{"font/other.font", other}, {"font/test.mat", "m"}});
        pml_init();
    }
};

TEST_F(pml_layout_fontless_test, a_line_break_without_its_font_keeps_the_line_height)
{
    capture_log_t log;
    pml_set_bounds(1024, 768, ui_rect_t{0, 100, 640, 540}, false);
    pml_render("<font face=/font/other.font>D<font face=/font/nope.font><br>D");
    EXPECT_TRUE(log.contains("Failed to load the font '/font/nope.font'"));
    EXPECT_TRUE(log.contains("Failed to load the font '/system/font/default.font'"));
    EXPECT_TRUE(log.contains("[pml] cannot load font /system/font/default.font. Character 'D' skipped."));
    EXPECT_FLOAT_EQ(pml_state().pen_y, 616);  // below 640 - 20, less the spacing 4
    EXPECT_EQ(pml_shared_buffer()->get_item_count(), 2);
}

}  // namespace
}  // namespace zelvo
