// The markup language read into the layout state, with fonts from a mounted archive loaded
// through the host's memory manager and a layout that records what it is handed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxshared/font/tests/font_world.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_reader.h"
#include "zxshared/pml/pml_state.h"

namespace zelvo {
namespace {

// The top byte is alpha, then blue, green and red, in the order a color tag writes its value:
// ff0000ff is opaque red.
constexpr uint32_t RED = 0xFF0000FFu;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// Characters as they are drawn, the other calls in brackets; the colour of each character.
class recording_layout_t : public pml_layout_t {
public:
    // The character is recorded before the count is tested, so the one that uses up the room is
    // still in the record. With room 2, 'a' leaves 1 and goes on, 'b' leaves 0 and stops the text.
    // From -1 the count moves away from 0, so the text is not stopped.
    bool draw_char(unsigned char c) override
    {
        record += static_cast<char>(c);
        // The colour is sampled from the shared state at the moment of drawing, which shows that
        // an escape took effect before the character after it.
        colors.push_back(pml_state().color);
        return --room != 0;
    }
    void forget_previous() override { record += "[f]"; }
    void end_word() override { record += "[w]"; }
    void align_line() override { record += "[l]"; }
    void align_block() override { record += "[b]"; }
    void line_break(float spacing) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "[br %g]", spacing);
        record += text;
    }
    // Records the material the reader settled on, not the one the tag asked for, so a fallback
    // shows up in the record.
    bool place_image() override
    {
        record += "[img " + std::string(pml_state().image.material) + "]";
        return true;
    }

    std::string record;
    std::vector<uint32_t> colors;
    int room = -1;  // characters before the layout stops the text; -1 never
};

// Each font describes the single character 65, 'A'. They differ in line height and spacing (20 and
// 4 against 30 and 6), so the metrics in the state tell which font was loaded.
const char* const DEFAULT_FONT = "vert_span: 20\nline_spacing: 4\n$65, 0, 0, 8, 8, 0, 0, 8\n";
const char* const BIG_FONT = "vert_span: 30\nline_spacing: 6\n$65, 0, 0, 8, 8, 0, 0, 8\n";

// The markup state outlives a call of read(), so within a test each text starts from the fonts,
// alignments, colour and pen that the texts before it left behind.
class pml_reader_test : public font_world_test {
protected:
    void SetUp() override
    {
        // big.font lies in two folders so that a relative and an absolute face can be told apart.
        // The atlas is 32 x 16, the size expected wherever an image tag gives none.
        start({{"system/font/default.font", DEFAULT_FONT},
               {"font/big.font", BIG_FONT},
               {"abs/big.font", BIG_FONT},
               {"m/atlas.bin", test::bitmap_bytes(32, 16)},
               {"m/atlas.tobj", test::texture_object_bytes("/m/atlas.bin")},
               {"m/a.mat", "material : \"none\" { texture : \"atlas.tobj\" }\n"},
               {"system/notfound/notfound.mat", "material : \"none\" { notfound }\n"},
               {"system/ui/default/uidefault.mat", "material : \"none\" { texture : \"/m/atlas.tobj\" }\n"}});
        pml_init();
        // The order is left, right, top, bottom, with y growing upwards: the pen starts at 10,
        // 700. At 1024 x 768 one unit is one pixel, so expected values need no scaling.
        pml_set_bounds(1024, 768, ui_rect_t{10, 500, 700, 100}, false);
    }
    void TearDown() override
    {
        // The module holds references to the fonts it used, so it lets go of them before the world
        // they were loaded in is taken down.
        pml_shutdown();
        font_world_test::TearDown();
    }
    std::string read(const char* text, bool expect_whole = true)
    {
        // A new layout clears the record, the colours and the room, but leaves the markup state
        // alone.
        layout = recording_layout_t();
        EXPECT_EQ(pml_read(text, &layout), expect_whole) << text;
        return layout.record;
    }

    recording_layout_t layout;
    capture_log_t log;
};

// is_whole is the expected result of pml_read: false when it gave up before the end of the text.
struct text_case_t {
    const char* text;
    const char* record;
    bool is_whole;
};

TEST_F(pml_reader_test, texts_give_their_characters_and_calls)
{
    // A tag that is carried out ends with [f], so no kerning pair spans it. In the long align case
    // <ret> gives [w][f], <hbr> and both opening tags give [l][f], and </align> gives [l][b][f].
    // Unknown tags come out as plain characters, while a '<' that is never closed ends the text,
    // except inside verbatim.
    const text_case_t cases[] = {
        {"plain\r\ntext", "plaintext", true},
        {"\\rred \\wwhite", "[f]red [f]white", true},
        {"a\\\\rb", "a\\[f]b", true},        // the second backslash starts an escape
        {"a\\\\\\\\b", "a\\\\\\[f]", true},  // three drawn, then an escape
        {"ends\\", "ends", true},
        {"ab<cd", "ab", false},
        {"a<>b", "a<>b", true},
        {"a< >b", "a< >b", true},
        {"<unknown x=1>b", "<unknown x=1>b", true},
        {"<BR>x", "[br 0][w][f]x", true},  // no font tag has set a spacing yet
        {"<br offset=7.5>", "[br 7.5][w][f]", true},
        {"<verbatim>a<br>\\r<b</verbatim>c", "[f]a<br>\\r<b[f]c", true},
        {"<verbatim>a<", "[f]a<", true},
        {"<ret><hbr><align><align hstyle=right></align>", "[w][f][l][f][l][f][l][f][l][b][f]", true},
        {"<img src=/m/a.mat>", "[w][img /m/a.mat][f]", true},
        {"<img>", "[w][f]", true},
        {"<img src=/m/a.mat xscale=repeat left=0.5>", "[w][f]", true},
        {"<img src=/m/a.mat yscale=repeat left=0.5>", "[w][img /m/a.mat][f]", true},
    };
    for (const text_case_t& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this a case would inherit from the one before: "<verbatim>a<" leaves verbatim
        // on, and the tags of the next text would be drawn as characters.
        pml_reset();
        EXPECT_EQ(read(c.text, c.is_whole), c.record);
    }
}

TEST_F(pml_reader_test, escapes_set_the_colours)
{
    // Nine escapes, each followed by one character to sample. The last two, x and a capital R,
    // give black: escape letters are case-sensitive, unlike tag names.
    read("\\ba\\cb\\gc\\md\\re\\wf\\yg\\xh\\Ri");
    const std::vector<uint32_t> expected = {0xFFFF6464u, 0xFFFFFF00u, 0xFF00FF00u, 0xFFFF00FFu, RED,
                                            WHITE,       0xFF00FFFFu, 0xFF000000u, 0xFF000000u};
    EXPECT_EQ(layout.colors, expected);
    read("<color value=ff0000ff>a<COLOR VALUE=FF00FF00>b");
    EXPECT_EQ(layout.colors, (std::vector<uint32_t>{RED, 0xFF00FF00u}));
}

TEST_F(pml_reader_test, a_stopping_layout_ends_the_text)
{
    // Calls pml_read directly because read() would replace the layout and with it the room set
    // here.
    layout = recording_layout_t();
    layout.room = 2;
    EXPECT_FALSE(pml_read("abcd", &layout));
    EXPECT_EQ(layout.record, "ab");
}

TEST_F(pml_reader_test, font_tags_push_and_pop_the_font_state)
{
    pml_state_t& state = pml_state();
    // A font tag without a face still pushes, which leaves the default face named but its line
    // height at 0, since no metrics have been read.
    read("<font>");
    EXPECT_EQ(state.font_depth, 1);
    EXPECT_STREQ(state.font.face, PML_DEFAULT_FONT);
    // A relative face is looked up under /font. The type follows the face here and is therefore
    // kept.
    read("<font face=big.font type=2 xscale=1.5 yscale=0.5>");
    EXPECT_STREQ(state.font.face, "/font/big.font");
    EXPECT_EQ(state.font.line_height, 30.0f);
    EXPECT_EQ(state.font.line_spacing, 6.0f);
    EXPECT_EQ(state.font.type, 2);
    EXPECT_EQ(state.font.x_scale, 1.5f);
    EXPECT_EQ(state.font.y_scale, 0.5f);
    read("<font type=0x3 face=/abs/big.font>");  // a new face sets the type back to 0
    EXPECT_STREQ(state.font.face, "/abs/big.font");
    EXPECT_EQ(state.font.type, 0);
    // Three states were pushed. Two pops bring back the one made by the bare <font>, with its line
    // height of 0.
    read("</font></font>");
    EXPECT_STREQ(state.font.face, PML_DEFAULT_FONT);
    EXPECT_EQ(state.font.line_height, 0.0f);
    read("</font>");
    EXPECT_EQ(state.font_depth, 0);
    EXPECT_STREQ(state.font.face, PML_DEFAULT_FONT);
    read("</font>");  // an empty stack changes nothing
    EXPECT_EQ(state.font_depth, 0);

    std::string nested;
    // Each push saves the state before it, so the sixteen slots hold types 0 to 15. The
    // seventeenth tag finds the stack full but still sets type 17, and the state with type 16 is
    // saved nowhere. The pop therefore goes from 17 straight to 15.
    for (int i = 0; i < 17; ++i) nested += "<font type=" + std::to_string(i + 1) + ">";
    read(nested.c_str());
    EXPECT_EQ(state.font_depth, PML_STACK_DEPTH);  // the seventeenth push is ignored
    EXPECT_EQ(state.font.type, 17);
    read("</font>");
    EXPECT_EQ(state.font.type, 15);
}

TEST_F(pml_reader_test, faces_that_cannot_be_had_fall_back_to_the_default_font)
{
    pml_state_t& state = pml_state();
    // Loads the metrics 30 and 6 first, so that 20 and 4 afterwards prove the default font's own
    // metrics were read and not merely its name set.
    read("<font face=big.font>");
    read("<font face=missing type=4>");
    EXPECT_STREQ(state.font.face, PML_DEFAULT_FONT);
    EXPECT_EQ(state.font.line_height, 20.0f);
    EXPECT_EQ(state.font.line_spacing, 4.0f);
    EXPECT_EQ(state.font.type, 4);
    EXPECT_FALSE(log.contains("Failed to load the font"));
    log.clear();
    // A face containing a percent sign is reported as incomplete, and the default font takes its
    // place.
    read("<font face=a%sb>");
    EXPECT_TRUE(log.contains("[pml] Incomplete font specification 'a%sb'."));
    EXPECT_STREQ(state.font.face, PML_DEFAULT_FONT);
    EXPECT_EQ(state.font.line_height, 20.0f);
}

TEST_F(pml_reader_test, p2p_scales_the_font_to_output_pixels)
{
    pml_state_t& state = pml_state();
    // Twice the reference size, so a unit is 2 pixels and p2p scales by 1 / 2: the line height 30
    // becomes 15. The pen's 10.3 units are 20.6 pixels, rounded to 21, which is 10.5 units.
    pml_set_bounds(2048, 1536, ui_rect_t{10.3f, 500, 700.2f, 100}, false);
    read("<font face=big.font p2p=TRUE>");
    EXPECT_EQ(state.font.x_scale, 0.5f);
    EXPECT_EQ(state.font.y_scale, 0.5f);
    EXPECT_EQ(state.font.line_height, 15.0f);
    EXPECT_EQ(state.font.line_spacing, 3.0f);
    EXPECT_EQ(state.pen_x, 10.5f);  // snapped to whole output pixels
    EXPECT_EQ(state.pen_y, 700.0f);
    read("<font p2p=false>");  // not in pixel mode: nothing to undo
    EXPECT_EQ(state.font.x_scale, 0.5f);

    // In pixel mode the rectangle itself is kept in pixels: 10 becomes 20 and 700 becomes 1400.
    // Turning p2p off then scales the font by 2 to bring it back to reference size, 30 to 60.
    pml_set_bounds(2048, 1536, ui_rect_t{10, 500, 700, 100}, true);
    EXPECT_EQ(state.rect.left, 20.0f);
    EXPECT_EQ(state.rect.top, 1400.0f);
    read("<font face=big.font p2p=no>");
    EXPECT_EQ(state.font.x_scale, 2.0f);
    EXPECT_EQ(state.font.line_height, 60.0f);
}

TEST_F(pml_reader_test, align_attributes_apply_in_the_order_written)
{
    pml_state_t& state = pml_state();
    // An hstyle clears the right limit, so a limit counts if it is written after the style. In the
    // second tag it survives as 10 + 100 = 110.
    read("<align right=100 hstyle=center>");
    EXPECT_EQ(state.align.hstyle, PML_HSTYLE_CENTER);
    EXPECT_FALSE(state.align.has_right);
    read("<align hstyle=center right=100>");
    EXPECT_EQ(state.align.hstyle, PML_HSTYLE_CENTER);
    EXPECT_TRUE(state.align.has_right);
    EXPECT_EQ(state.align.right, 110.0f);
    EXPECT_EQ(state.align_depth, 2);
    // Negative limits are measured from the far edge, positive ones from the near edge: right is
    // 500 - 20 = 480, bottom is 700 - 30 = 670.
    read("<align right=-20 bottom=30>");
    EXPECT_EQ(state.align.right, 480.0f);
    EXPECT_EQ(state.align.bottom, 670.0f);
    EXPECT_EQ(state.align.hstyle, PML_HSTYLE_CENTER);  // carried over from the enclosing state
    // The unknown hstyle does not clear the inherited right limit either. The bottom limit is 100
    // - 5 = 95.
    read("<align hstyle=middle vstyle=bottom bottom=-5>");
    EXPECT_EQ(state.align.hstyle, PML_HSTYLE_CENTER);  // an unknown value leaves it
    EXPECT_TRUE(state.align.has_right);
    EXPECT_EQ(state.align.vstyle, PML_VSTYLE_BOTTOM);
    EXPECT_EQ(state.align.bottom, 95.0f);
    EXPECT_EQ(state.align.block_start, 0);
    read("<align vstyle=top>");
    EXPECT_FALSE(state.align.has_bottom);
    // Five states were pushed, so two pops return to the third, the one with right=-20.
    read("</align></align>");
    EXPECT_EQ(state.align.right, 480.0f);
    EXPECT_EQ(state.align_depth, 3);
}

TEST_F(pml_reader_test, the_pen_moves_with_offsets_ret_and_hbr)
{
    pml_state_t& state = pml_state();
    // A positive vshift lowers the pen, as y grows upwards: 700 - 5 = 695.
    read("<offset hshift=15 vshift=5>");
    EXPECT_EQ(state.pen_x, 25.0f);
    EXPECT_EQ(state.pen_y, 695.0f);
    // The align tag takes the pen of that moment, 25 + 7 = 32, as the left end of its line and 695
    // as the top of its block.
    read("<offset hshift=7><align>");
    EXPECT_EQ(state.align.line_left, 32.0f);
    EXPECT_EQ(state.align.block_top, 695.0f);
    read("<offset hshift=3 vshift=-4><ret>");
    EXPECT_EQ(state.pen_x, 32.0f);  // back where this text began
    EXPECT_EQ(state.pen_y, 695.0f);
    // Unlike <ret>, this goes to the left edge of the rectangle, 10, even though the current line
    // began at 32. The height is unchanged.
    read("<hbr>");
    EXPECT_EQ(state.pen_x, 10.0f);
    EXPECT_EQ(state.pen_y, 695.0f);
}

TEST_F(pml_reader_test, img_tags_fill_the_image_state)
{
    pml_state_t& state = pml_state();
    // The top and bottom clipping clashes with yscale=repeat, so no image is placed. Clipping in x
    // is allowed beside a stretch.
    read(
        "\\r<img src=/m/a.mat width=0x20 height=010 left=0.25 right=0.5 top=0.1 bottom=0.9 xscale=stretch "
        "yscale=repeat p2p=true color=ff00ff00>");
    EXPECT_TRUE(log.contains("[pml] bitmap clipping and image repeat in same axis not allowed !"));
    EXPECT_EQ(layout.record.find("[img"), std::string::npos);
    // The same tag without top and bottom is accepted. Numbers follow the C prefixes: 0x20 is 32
    // and 010 is octal 8. The vertical range is back at 0 to 1, so nothing of the refused tag's
    // 0.1 and 0.9 is carried over.
    read("<img src=/m/a.mat width=0x20 height=010 left=0.25 right=0.5 xscale=stretch yscale=repeat p2p=true>");
    const pml_image_state_t& image = state.image;
    EXPECT_STREQ(image.material, "/m/a.mat");
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 8);
    EXPECT_EQ(image.tex[0], 0.25f);
    EXPECT_EQ(image.tex[1], 0.5f);
    EXPECT_EQ(image.tex[2], 0.0f);
    EXPECT_EQ(image.tex[3], 1.0f);
    EXPECT_EQ(image.flags, PML_IMAGE_X_STRETCH | PML_IMAGE_Y_REPEAT);
    EXPECT_TRUE(image.is_pixel);
    // The red comes from the escape in the first text, which stays in force across reads.
    EXPECT_EQ(image.color, RED);  // the current colour
    read("<img src=/m/a.mat height=5>");
    EXPECT_EQ(image.width, 32) << "the texture's size";
    EXPECT_EQ(image.height, 5);
    read("<img src=/m/missing.mat>");
    EXPECT_STREQ(image.material, PML_DEFAULT_MATERIAL) << "for the material that was not found";
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 16);
    log.clear();
    read("<img src=x%dy>");
    EXPECT_TRUE(log.contains("[pml] Incomplete material specification 'x%dy'."));
    EXPECT_STREQ(image.material, PML_DEFAULT_MATERIAL);
}

TEST_F(pml_reader_test, reset_and_bounds_restore_the_defaults)
{
    // Leaves a font, an alignment and verbatim open, so the reset has to empty both stacks without
    // any closing tags.
    read("<font face=big.font><align hstyle=right><verbatim>\\r<offset hshift=9>");
    pml_reset();
    const pml_state_t& state = pml_state();
    EXPECT_EQ(state.font_depth, 0);
    EXPECT_STREQ(state.font.face, PML_DEFAULT_FONT);
    EXPECT_EQ(state.align_depth, 0);
    EXPECT_EQ(state.align.hstyle, PML_HSTYLE_LEFT);
    EXPECT_FALSE(state.is_verbatim);
    EXPECT_EQ(state.color, WHITE);
    EXPECT_EQ(state.pen_x, 10.0f);
    EXPECT_EQ(state.pen_y, 700.0f);
    EXPECT_EQ(state.align.line_left, 10.0f);
    EXPECT_EQ(state.align.block_top, 700.0f);
}

// Null stands for a key without a translation. The translated text holds an escape on purpose.
const char* translate(const char* key)
{
    return std::string(key) == "greet" ? "\\rhi" : nullptr;
}

TEST_F(pml_reader_test, texts_are_translated_while_localisation_is_on)
{
    // The callback is set after the request and cleared before the release, and localisation is
    // switched off again so that later tests read plain text.
    lcl_api_request();
    lcl_callback(&translate);
    EXPECT_EQ(read("@@greet@@"), "@@greet@@");
    pml_localized(true);
    EXPECT_TRUE(pml_is_localized());
    // The [f] shows that translation comes before the markup is read: the escape inside the
    // translated text is carried out, not drawn.
    EXPECT_EQ(read("@@greet@@!"), "[f]hi!");
    pml_localized(false);
    lcl_callback(nullptr);
    lcl_api_release();
}

TEST_F(pml_reader_test, the_shared_buffer_is_copied_or_appended_and_emptied)
{
    pml_buffer_t* shared = pml_shared_buffer();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->get_capacity(), PML_SHARED_BUFFER_SIZE);
    shared->insert(nullptr);
    shared->insert("/font/big.font");
    // Room for one item without a name. Taking over two items, one of them named, therefore makes
    // the buffer grow.
    pml_buffer_t mine(60);
    pml_buffer_get(&mine, false);
    EXPECT_EQ(mine.get_item_count(), 2);
    EXPECT_EQ(shared->get_used(), 0);
    shared->insert(nullptr);
    pml_buffer_get(&mine, true);
    EXPECT_EQ(mine.get_item_count(), 3);
    // Two items without a name at 60 bytes each and a named one at 124: 60 + 124 + 60 = 244.
    EXPECT_EQ(mine.get_used(), 244);
}

TEST_F(pml_reader_test, shutdown_releases_the_used_fonts)
{
    c_item_t* font = obtain("/font/big.font");
    ASSERT_NE(font, nullptr);
    const unsigned references = font->ref_count;
    // The second use of the same font must add neither an entry nor a reference, otherwise the
    // single release at shutdown would leave the count too high.
    pml_use_font(font);
    pml_use_font(font);
    EXPECT_EQ(pml_used_font_count(), 1u);
    EXPECT_EQ(font->ref_count, references + 1);
    // TearDown calls pml_shutdown once more, so a second shutdown has to be harmless.
    pml_shutdown();
    EXPECT_EQ(font->ref_count, references);
    EXPECT_EQ(pml_shared_buffer(), nullptr);
}

class pml_without_fonts_test : public font_world_test {
protected:
    void SetUp() override
    {
        // No default font in this archive, so a face that cannot be loaded has nothing to fall
        // back on.
        start({{"font/big.font", BIG_FONT}});
        pml_init();
    }
    void TearDown() override
    {
        pml_shutdown();
        font_world_test::TearDown();
    }
};

TEST_F(pml_without_fonts_test, a_font_tag_without_any_font_keeps_the_metrics)
{
    capture_log_t log;
    recording_layout_t layout;
    pml_read("<font face=big.font type=3>", &layout);
    // Neither the face nor the default font loads. The face is set to the default name all the
    // same, while line height, spacing and type stay as big.font's tag left them.
    pml_read("<font face=missing>", &layout);
    EXPECT_TRUE(log.contains("Failed to load the font 'missing'", message_t::TYPE_ERROR));
    const pml_state_t& state = pml_state();
    EXPECT_STREQ(state.font.face, PML_DEFAULT_FONT);
    EXPECT_EQ(state.font.line_height, 30.0f);
    EXPECT_EQ(state.font.line_spacing, 6.0f);
    EXPECT_EQ(state.font.type, 3);
}

}  // namespace
}  // namespace zelvo
