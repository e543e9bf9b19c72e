// The font generator's recipes, and a DejaVu font rendered and read back by the ".font"
// reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/fontgen/fontgen.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_parse.h"
#include "zxshared/font/tests/font_test_items.h"

namespace zelvo {
namespace {

const std::string RECIPE =
    "# the default font\n"
    "face /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"
    "pixels 14\n"
    "atlas 256 128\n"
    "chars 32 126\n"
    "material /system/font/default.mat\n"
    "line_spacing 2\n";

struct recipe_case_t {
    std::string text;
    const char* error;  // "" when the recipe is good
};

// Several refused recipes are incomplete as well, yet they expect the error of their line, because
// the check for missing keys runs only after all lines were read. The last row has four good lines
// and so reaches that check.
TEST(fontgen_recipe_test, recipes_are_read_or_refused_with_the_line)
{
    const recipe_case_t cases[] = {
        {RECIPE, ""},
        {RECIPE + "pixels 12\n", "r:8: 'pixels' given twice"},
        {"face f\npixels 3\n", "r:2: bad value for 'pixels'"},
        {"size 12\n", "r:1: unknown key 'size'"},
        {"chars 100 50\n", "r:1: bad value for 'chars'"},
        {"atlas 256\n", "r:1: bad value for 'atlas'"},
        {"material /a.tga\n", "r:1: bad value for 'material'"},
        {"face a b\n", "r:1: bad value for 'face'"},
        {"face f\npixels 12\natlas 64 64\nchars 32 40\n", "r: 'material' is missing"},
    };
    for (const recipe_case_t& c : cases) {
        SCOPED_TRACE(c.text);
        font_recipe_t recipe;
        std::string error;
        // An empty expected error stands for success. The comparison after it then also proves
        // that a good recipe leaves the error string empty.
        EXPECT_EQ(font_recipe_parse(c.text, "r", &recipe, &error), *c.error == '\0');
        EXPECT_EQ(error, c.error);
    }
    font_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(font_recipe_parse(RECIPE, "r", &recipe, &error));
    EXPECT_EQ(recipe.pixels, 14u);
    EXPECT_EQ(recipe.atlas_height, 128u);
    EXPECT_EQ(recipe.last, 126u);
    EXPECT_EQ(recipe.line_spacing, 2u);
}

// Checks the generator by itself first, then feeds its text to the font reader and compares the
// two sides.
TEST(fontgen_test, a_rendered_font_reads_back_as_written)
{
    font_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(font_recipe_parse(RECIPE, "r", &recipe, &error));
    fontgen_font_t font;
    ASSERT_TRUE(fontgen_render(recipe, &font, &error)) << error;
    // Codes 32 to 126 make 95 characters. The exact count shows that none was skipped for want of
    // a glyph.
    EXPECT_EQ(font.glyphs.size(), 95u);
    EXPECT_GT(font.vert_span, 14u);
    EXPECT_LE(font.kerning.size(), FONT_KERN_PAIRS);
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
        const fontgen_glyph_t& a = font.glyphs[i];
        EXPECT_LE(a.x + a.width, font.width);
        EXPECT_LE(a.y + a.height, font.height);
        for (size_t j = i + 1; j < font.glyphs.size(); ++j) {
            const fontgen_glyph_t& b = font.glyphs[j];
            // Two rectangles overlap when each starts before the other ends, on both axes. The
            // strict comparisons let touching edges pass, and glyphs without width, such as a
            // space, cover nothing and are left out.
            const bool overlap = a.width && b.width && a.x < b.x + b.width && b.x < a.x + a.width &&
                                 a.y < b.y + b.height && b.y < a.y + a.height;
            EXPECT_FALSE(overlap) << a.code << " and " << b.code;
        }
    }
    // Position and code differ by 32 only because the list starts at 32 and has no gaps, which the
    // count of 95 above has shown.
    const fontgen_glyph_t& big_a = font.glyphs['A' - 32];
    unsigned covered = 0;
    for (unsigned y = big_a.y; y < big_a.y + big_a.height; ++y)
        for (unsigned x = big_a.x; x < big_a.x + big_a.width; ++x)
            covered += font.pixels[(y * font.width + x) * 4 + 3] > 128;
    EXPECT_GT(covered, 10u);

    test::font_host_t host;
    // Added before the parse under the same name as the recipe's material, so that the parsed font
    // can be checked to hold this very item.
    test::counted_item_t* material = host.add("/system/font/default.mat");
    capture_log_t log;
    auto data = std::make_unique<font_data_t>();
    const std::string text = fontgen_text(font);
    ASSERT_TRUE(font_parse(data.get(), text.data(), text.size(), "gen.font"));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_EQ(data->material_count, 1u);
    EXPECT_EQ(data->materials[0], material);
    EXPECT_EQ(data->vert_span, font.vert_span);
    EXPECT_EQ(data->line_spacing, 2);
    EXPECT_EQ(data->kern_count, font.kerning.size());
    // The reader's table is indexed by the character code itself, unlike the generator's list,
    // which is indexed by position.
    const font_glyph_t& read_a = data->glyphs['A'];
    EXPECT_EQ(read_a.tex_left, static_cast<float>(big_a.x));
    EXPECT_EQ(read_a.width, big_a.width);
    EXPECT_EQ(read_a.y_offset, big_a.y_offset);
    EXPECT_EQ(read_a.advance, big_a.advance);
    // Released while the host that supplied the material still exists.
    data->release();
}

TEST(fontgen_test, a_full_atlas_and_a_missing_face_are_refused)
{
    font_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(font_recipe_parse(RECIPE, "r", &recipe, &error));
    // Changed after the parse, so the rest of the recipe stays good. 32 by 32 is only 1024 pixels
    // for 95 characters at 14 pixels.
    recipe.atlas_width = recipe.atlas_height = 32;
    fontgen_font_t font;
    EXPECT_FALSE(fontgen_render(recipe, &font, &error));
    EXPECT_NE(error.find("has no room for character"), std::string::npos) << error;
    // The small atlas is still set but does not matter: the face is opened before anything is
    // packed.
    recipe.face = "/nonexistent/face.ttf";
    EXPECT_FALSE(fontgen_render(recipe, &font, &error));
    EXPECT_EQ(error, "cannot open the face '/nonexistent/face.ttf'");
}

}  // namespace
}  // namespace zelvo
