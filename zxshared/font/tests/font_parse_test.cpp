// The ".font" reader over texts, with stand-in items for the materials.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zxcore/testing/capture_log.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_parse.h"
#include "zxshared/font/tests/font_test_items.h"

namespace zelvo {
namespace {

// Nothing is opened under this name; the parser takes it for its messages.
constexpr const char* FILE_NAME = "/font/t.font";
// A character code, then left, top, width, height, x offset, y offset and advance.
constexpr const char* A_LINE = "$65, 1, 2, 3, 4, 5, 6, 7\n";

class font_parse_test : public testing::Test {
protected:
    void SetUp() override { font = std::make_unique<font_data_t>(); }
    // The block count is checked after every test, so a parse that fails must give back its memory
    // just as a successful one does.
    void TearDown() override
    {
        font->release();
        font.reset();
        EXPECT_EQ(test::font_host_t::live_blocks(), 0);
    }
    // Gives back the old font's blocks and materials before replacing it, and clears the log so
    // that each text is judged by its own messages.
    void fresh()
    {
        font->release();
        font = std::make_unique<font_data_t>();
        log.clear();
    }
    bool parse(const std::string& text) { return font_parse(font.get(), text.data(), text.size(), FILE_NAME); }
    // Joins every logged entry, whatever its type, so comparing the result also proves that no
    // further message came.
    std::string errors() const
    {
        std::string text;
        for (const auto& entry : log.entries) text += entry.text + "\n";
        return text;
    }

    test::font_host_t host;
    capture_log_t log;
    std::unique_ptr<font_data_t> font;
};

struct parse_case_t {
    const char* name;
    std::string text;
    // Independent of messages: a text with unknown characters is reported and can still parse.
    bool is_parsed;
    const char* messages;  // every message, each ending in a line feed
};

TEST_F(font_parse_test, texts_give_their_messages)
{
    // The order is parameters, characters, kerning, and at least one character is required. An
    // empty token in a message means the end of the text, reported on the line after the last line
    // feed. A character the scanner skips never reaches the parser, so after '$300' is dropped the
    // syntax error names the comma behind it. '$65.mat' shows that the longest match wins and
    // gives a file name instead of a code.
    const parse_case_t cases[] = {
        {"one character", A_LINE, true, ""},
        {"parameters and kerning without characters", "vert_span: 12\nkern: $65, $66, 1\n", false,
         "[font parse] '/font/t.font' syntax error - token [kern] at line 2\n"},
        {"empty file", "", false, "[font parse] '/font/t.font' syntax error - token [] at line 1\n"},
        {"code 300 skipped", "$300, 1, 2, 3, 4, 5, 6, 7\n", false,
         "[font scan] bad character code : '$300' at line 1\n"
         "[font parse] '/font/t.font' syntax error - token [,] at line 1\n"},
        {"unknown characters skipped", "@$65, 1, 2, 3, 4, 5, 6, 7 ;\n", true,
         "[font scan] unknown token : '@' at line 1\n[font scan] unknown token : ';' at line 1\n"},
        {"comments count lines", "# a comment\n\n  # another\n$65, 1, 2, 3, 4, 5, 6\n", false,
         "[font parse] '/font/t.font' syntax error - token [] at line 5\n"},
        {"comment at the end without a line feed", std::string(A_LINE) + "# the end", true, ""},
        {"parameters after characters", std::string(A_LINE) + "vert_span: 3\n", false,
         "[font parse] '/font/t.font' syntax error - token [vert_span] at line 2\n"},
        {"a character code read as a material", "$65.mat, 1, 2, 3, 4, 5, 6, 7\n", false,
         "[font parse] '/font/t.font' syntax error - token [$65.mat] at line 1\n"},
        {"kerning after kerning lines ends", std::string(A_LINE) + "kern: $65, $66, 1\n$66, 1, 1, 1, 1, 1, 1, 1\n",
         false, "[font parse] '/font/t.font' syntax error - token [$66] at line 3\n"},
        {"keywords in any case", std::string("VERT_Span: 1\nLine_Spacing: 2\n") + A_LINE + "KERN: $65, $66, 1\n", true,
         ""},
    };
    for (const parse_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        EXPECT_EQ(parse(c.text), c.is_parsed);
        EXPECT_EQ(errors(), c.messages);
        // The name is held just for the time of a parse and put back after success and failure
        // alike.
        EXPECT_STREQ(font_parse_file_name(), "NOT SET");
    }
}

TEST_F(font_parse_test, numbers_are_read_as_strtol_reads_them_and_cut_to_their_fields)
{
    ASSERT_TRUE(
        parse("vert_span: 300\nline_spacing: 016\n"
              "$65, 010, +7, 70000, 2, -5, 65535, 09\n"
              "# a comment\n"
              "$065, 3, 4, 5, 6, 7, 8, 9\n"
              "$66, 1, 2, 3, 4, 5, 6, 7"));
    // 300 does not fit the 8-bit field, so its low byte, 44, is kept without a message.
    EXPECT_EQ(font->vert_span, 300 & 0xFF);
    EXPECT_EQ(font->line_spacing, 14);         // octal
    const font_glyph_t& a = font->glyphs[65];  // the later line for the same code wins
    EXPECT_EQ(a.tex_left, 3.0f);
    EXPECT_EQ(a.tex_top, 4.0f);
    EXPECT_EQ(a.width, 5);
    EXPECT_EQ(a.advance, 9);
    const font_glyph_t& b = font->glyphs[66];
    EXPECT_EQ(b.height, 4);
    fresh();
    // Parsed again without the later line for code 65, which had replaced these values above.
    ASSERT_TRUE(parse("$65, 010, +7, 70000, 2, -5, 65535, 09\n"));
    const font_glyph_t& c = font->glyphs[65];
    EXPECT_EQ(c.tex_left, 8.0f);  // octal
    EXPECT_EQ(c.tex_top, 7.0f);
    // 70000 - 65536 = 4464 is what remains in 16 bits.
    EXPECT_EQ(c.width, 70000 & 0xFFFF);
    EXPECT_EQ(c.x_offset, -5);
    EXPECT_EQ(c.y_offset, -1);  // 65535 in a signed field
    // The leading 0 makes the number octal, and 9 is no octal digit, so reading stops after the 0.
    EXPECT_EQ(c.advance, 0);    // "09" reads as 0
}

TEST_F(font_parse_test, kerning_pairs_belong_to_their_first_character)
{
    ASSERT_TRUE(parse(std::string(A_LINE) + "kern: $65, $66, -1\n"
                                            "kern: $65, $67, 200\n"
                                            "kern: $66, $65, 2\n"
                                            "kern: $65, $68, 3\n"));
    EXPECT_EQ(errors(), "[font parse] line 5 : kerning info in mixed order\n");
    EXPECT_EQ(font->kern_count, 3u);
    const font_glyph_t& a = font->glyphs[65];
    ASSERT_EQ(a.kern_first, &font->kerning[0]);
    // kern_last points at the last pair itself, not one past it.
    ASSERT_EQ(a.kern_last, &font->kerning[1]);
    EXPECT_EQ(a.kern_first->second, 66);
    EXPECT_EQ(a.kern_first->amount, -1);
    // 200 in a signed byte becomes 200 - 256 = -56.
    EXPECT_EQ(a.kern_last->amount, static_cast<int8_t>(200));
    EXPECT_EQ(font->glyphs[66].kern_first, &font->kerning[2]);
    // Character 67 appears just as the second of a pair, which gives it no run of its own.
    EXPECT_EQ(font->glyphs[67].kern_first, nullptr);
}

TEST_F(font_parse_test, the_1025th_pair_is_dropped_and_parsing_goes_on)
{
    std::string text = A_LINE;
    for (int i = 0; i < 1025; ++i) text += "kern: $" + std::to_string(i / 5) + ", $1, 1\n";
    text += "kern: $1, $2, 5";
    ASSERT_TRUE(parse(text));
    EXPECT_EQ(font->kern_count, 1024u);
    // The last line also returns to character 1, out of order, yet it is reported as a full table:
    // the room is checked before the order.
    EXPECT_EQ(errors(),
              "[font parse] '/font/t.font' kerning table too small - token [1] at line 1026\n"
              "[font parse] '/font/t.font' kerning table too small - token [5] at line 1027\n");
    // Character 204 keeps the four pairs that fitted, at 1020 to 1023.
    EXPECT_EQ(font->glyphs[204].kern_last, &font->kerning[1023]);
}

TEST_F(font_parse_test, image_lines_take_their_materials)
{
    // Inside a file name '#' starts no comment and '$' no character code, and the ending may be in
    // capitals.
    test::counted_item_t* odd = host.add("a#b$1-x/y_z.MAT");
    for (int i = 0; i < 17; ++i) host.add("/m/" + std::to_string(i) + ".mat");
    std::string text = "image: a#b$1-x/y_z.MAT\nimage: /m/missing.mat\n";
    for (int i = 0; i < 16; ++i) text += "image: /m/" + std::to_string(i) + ".mat\n";
    ASSERT_TRUE(parse(text + A_LINE));
    EXPECT_EQ(errors(),
              "[font parse] '/font/t.font' material cannot be had - token [/m/missing.mat] at line 2\n"
              "[font parse] '/font/t.font' too many images (at most 16) - token [/m/15.mat] at line 18\n");
    EXPECT_EQ(font->material_count, 16u);
    EXPECT_EQ(font->materials[0], odd);
    EXPECT_EQ(odd->ref_count, 1u);
    EXPECT_EQ(font->materials[15], host.known["/m/14.mat"].get());
    EXPECT_EQ(host.known["/m/15.mat"]->ref_count, 0u);
    // One request for the odd name, one for the missing one and 15 for /m/0.mat to /m/14.mat; the
    // image beyond the limit is not even asked for.
    EXPECT_EQ(host.requests.size(), 17u);
    font->release();
    EXPECT_EQ(odd->ref_count, 0u);
    EXPECT_EQ(font->material_count, 0u);
}

TEST_F(font_parse_test, a_name_not_ending_in_mat_is_no_material)
{
    EXPECT_FALSE(parse("image: /m/a.tga\n"));
    // Without the .mat ending the scanner finds no file name, so it complains of the first slash,
    // and no item is requested.
    EXPECT_TRUE(log.contains("[font scan] unknown token : '/' at line 1"));
    EXPECT_TRUE(log.contains("syntax error"));
    EXPECT_TRUE(host.requests.empty());
}

TEST_F(font_parse_test, the_stack_overflows_past_its_limit)
{
    // A character list holds one entry a line besides the start state, the parameter list
    // and the 15 tokens of the line at hand.
    std::string lines;
    // A line has 15 tokens: the code, seven commas and seven numbers. While the last of these
    // lines is read, FONT_PARSE_STACK_LIMIT - 17 finished lines, the start state, the parameter
    // list and the 15 tokens fill the stack exactly.
    for (unsigned i = 0; i < FONT_PARSE_STACK_LIMIT - 16; ++i) lines += A_LINE;
    EXPECT_TRUE(parse(lines));
    fresh();
    // One more line needs one entry too many, and it is the 15th token, the closing 7, that finds
    // no room.
    EXPECT_FALSE(parse(lines + A_LINE));
    EXPECT_EQ(errors(), "[font parse] '/font/t.font' parser stack overflow - token [7] at line " +
                            std::to_string(FONT_PARSE_STACK_LIMIT - 15) + "\n");
}

}  // namespace
}  // namespace zelvo
