/*
 * Checks the text parser mostly through tables of small texts, each with the values, the return
 * code and the position expected afterwards. A fixture hands the parser an exact-size copy of the
 * text, and the tests then look at the tokens, the line count and what the next read finds, since
 * a read that returns the right value may still leave the cursor in the wrong place. Setting the
 * buffer already skips leading blanks and comments, so tests that need those bytes call reset
 * first.
 */
#include "zxcore/parser/text_parser.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelvo {
namespace {

// A parser over a copy of the text that carries no terminator, so any read past the end
// shows up under the address sanitizer.
class parser_fixture_t {
public:
    // The parser keeps pointers into bytes_, so the fixture must outlive every read and must not
    // be copied while in use. An empty text is handed over as a null pointer with length 0, which
    // covers that case as well.
    explicit parser_fixture_t(const std::string& text) : bytes_(text.begin(), text.end())
    {
        parser.set_buffer(bytes_.empty() ? nullptr : bytes_.data(), static_cast<unsigned>(bytes_.size()));
    }
    text_parser_t parser;

private:
    std::vector<char> bytes_;
};

// The size passed to the parser leaves out the terminator, hence the extra character in the
// buffer. A length of 0 means that no token is left.
std::vector<std::string> all_tokens(text_parser_t& p, unsigned size = 64)
{
    std::vector<std::string> tokens;
    std::vector<char> buffer(size + 1);
    while (p.read_token(buffer.data(), size) > 0) tokens.push_back(buffer.data());
    return tokens;
}

TEST(text_parser, set_buffer_skips_leading_blank_lines_and_comments)
{
    // Two empty lines, the end of the comment and the end of the blank line make four line feeds,
    // all passed before the first read.
    parser_fixture_t f("\n\n# a comment\n  \t\r\nfirst");
    EXPECT_EQ(f.parser.report_current_line(), 4);
    EXPECT_EQ(*f.parser.report_parse_ptr(), 'f');
    EXPECT_FALSE(f.parser.finished_reading());

    text_parser_t empty;
    EXPECT_TRUE(empty.finished_reading());
    EXPECT_EQ(empty.report_current_line(), 0);
    char buffer[8];
    EXPECT_EQ(empty.read_token(buffer, 7), 0u);
    EXPECT_EQ(empty.read_char(), -1);
}

TEST(text_parser, tokens_table)
{
    struct case_t {
        const char* text;
        std::vector<std::string> tokens;
        int lines;  // line feeds passed at the end
    } cases[] = {
        {"a b\tc", {"a", "b", "c"}, 0},
        {"a\r\nb\n\nc\n", {"a", "b", "c"}, 4},
        {"a# comment b\nc", {"a", "c"}, 1},
        {"a #c1\n#c2\n   #c3\nb", {"a", "b"}, 3},
        {"# only a comment", {}, 0},
        {"", {}, 0},
        {"  {  x } ", {"{", "x", "}"}, 0},
        {"\xff\x80 z", {"\xff\x80", "z"}, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        parser_fixture_t f(c.text);
        EXPECT_EQ(all_tokens(f.parser), c.tokens);
        EXPECT_TRUE(f.parser.finished_reading());
        EXPECT_EQ(f.parser.report_current_line(), c.lines);
    }
}

TEST(text_parser, an_over_long_token_is_read_in_pieces)
{
    parser_fixture_t f("abcdefgh ij");
    // With a limit of 3 the pieces are "abc", "def" and "gh"; the blank then separates "ij", which
    // is not joined to the short last piece.
    EXPECT_EQ(all_tokens(f.parser, 3), (std::vector<std::string>{"abc", "def", "gh", "ij"}));
}

TEST(text_parser, read_one_line_keeps_carriage_returns_and_counts_line_feeds)
{
    parser_fixture_t f("first line\r\nsecond\nlast");
    char buffer[32];
    // Ten letters and blanks plus the carriage return make 11; the line feed is passed and counted
    // but not stored.
    EXPECT_EQ(f.parser.read_one_line(buffer, 31), 11u);
    EXPECT_STREQ(buffer, "first line\r");
    EXPECT_EQ(f.parser.report_current_line(), 1);
    EXPECT_EQ(f.parser.read_one_line(buffer, 31), 6u);
    EXPECT_STREQ(buffer, "second");
    EXPECT_EQ(f.parser.read_one_line(buffer, 31), 4u);
    EXPECT_STREQ(buffer, "last");
    EXPECT_EQ(f.parser.report_current_line(), 2);
    EXPECT_TRUE(f.parser.finished_reading());
    // At the end the result is 0, as for an empty line, and the buffer is still terminated;
    // finished_reading tells the two apart.
    EXPECT_EQ(f.parser.read_one_line(buffer, 31), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(text_parser, read_one_line_of_an_over_long_line_loses_nothing)
{
    parser_fixture_t f("abcdefg\nh");
    char buffer[4];
    EXPECT_EQ(f.parser.read_one_line(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "abc");
    // The line number stays at 0 until the read that reaches the line feed, so the pieces of a cut
    // line all belong to the same line.
    EXPECT_EQ(f.parser.report_current_line(), 0);
    EXPECT_EQ(f.parser.read_one_line(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "def");
    EXPECT_EQ(f.parser.read_one_line(buffer, 3), 1u);
    EXPECT_STREQ(buffer, "g");
    EXPECT_EQ(f.parser.report_current_line(), 1);
    EXPECT_EQ(f.parser.read_one_line(buffer, 3), 1u);
    EXPECT_STREQ(buffer, "h");
}

TEST(text_parser, read_line_table)
{
    // Unlike read_one_line, read_line passes over lines that hold only blanks or a comment, so a
    // result of 0 can only mean the end of the text. The line feeds of the passed lines still
    // count: "a\r\n\r\n  \r\nb\r\n" gives two lines and four line feeds.
    struct case_t {
        const char* text;
        std::vector<std::string> lines;
        int line_feeds;
    } cases[] = {
        {"  the text value = 3  # and a comment\n", {"the text value = 3"}, 1},
        {"\n\n# comment only\n   \n\t\nvalue\n", {"value"}, 6},
        {"a\r\n\r\n  \r\nb\r\n", {"a", "b"}, 4},
        {"one\ntwo # c\n# tail comment", {"one", "two"}, 2},
        {"last line without line feed", {"last line without line feed"}, 0},
        {"#x\n#y", {}, 1},
        {"", {}, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        parser_fixture_t f(c.text);
        std::vector<std::string> lines;
        char buffer[64];
        while (f.parser.read_line(buffer, 63) > 0) lines.push_back(buffer);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(f.parser.report_current_line(), c.line_feeds);
        EXPECT_TRUE(f.parser.finished_reading());
    }
}

TEST(text_parser, read_line_skips_the_whole_comment_of_an_over_long_line)
{
    parser_fixture_t f("#a long comment line\nnext\n");
    f.parser.reset();  // start on the comment
    char buffer[5];
    // Only "#a l" fits the buffer. The remainder of the comment has to be dropped as well, or it
    // would come back as text on the next pass.
    EXPECT_EQ(f.parser.read_line(buffer, 4), 4u);
    EXPECT_STREQ(buffer, "next");
    EXPECT_EQ(f.parser.report_current_line(), 2);
}

TEST(text_parser, read_int_table)
{
    // The values listed beside a result of -1 are those stored before the failure: "1 2" read as
    // three numbers leaves 1 and 2 in the output. Numbers beyond the range of int are clamped, but
    // a token of 17 characters is refused, while one of 16 is still read and the 7 after it
    // follows as its own number.
    struct case_t {
        const char* text;
        int count;
        int base;
        int result;
        std::vector<int> values;
    } cases[] = {
        {"1 -2 +3", 3, 10, 3, {1, -2, 3}},
        {"0x1f 017 9", 3, 0, 3, {31, 15, 9}},
        {"ff", 1, 16, 1, {255}},
        {"12abc", 1, 10, -1, {}},
        {"1 2", 3, 10, -1, {1, 2}},
        {"-", 1, 10, -1, {}},
        {"", 1, 10, -1, {}},
        {"5", 0, 10, 0, {}},
        {"99999999999", 1, 10, 1, {2147483647}},
        {"-99999999999", 1, 10, 1, {-2147483647 - 1}},
        {"12345678901234567", 1, 10, -1, {}},  // longer than a number token
        {"1234567890123456 7", 2, 10, 2, {2147483647, 7}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        parser_fixture_t f(c.text);
        int values[4] = {};
        EXPECT_EQ(f.parser.read_int(values, c.count, c.base), c.result);
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(values[i], c.values[i]) << i;
    }
}

TEST(text_parser, read_float_table)
{
    // A count below 1 comes back unchanged, so -2 gives -2, where read_int answers 0. "1.5f" fails
    // because the whole token has to be a number.
    struct case_t {
        const char* text;
        int count;
        int result;
        std::vector<float> values;
    } cases[] = {
        {"1.5 -2e3 .25", 3, 3, {1.5f, -2000.0f, 0.25f}},
        {"1.5f", 1, -1, {}},
        {"1.0 # two\n 2", 2, 2, {1.0f, 2.0f}},
        {"3", -2, -2, {}},
        {"3", 0, 0, {}},
        {"", 1, -1, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        parser_fixture_t f(c.text);
        float values[4] = {};
        EXPECT_EQ(f.parser.read_float(values, c.count), c.result);
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(values[i], c.values[i]) << i;
    }
}

TEST(text_parser, read_vector_table)
{
    // The brackets are tokens of their own and need blanks or line feeds around them. Too few
    // values, too many, a missing bracket and a word among the numbers all give -1.
    struct case_t {
        const char* text;
        int minimum, maximum;
        int result;
        std::vector<float> values;
    } cases[] = {
        {"< 1 2 3 >", 3, 4, 3, {1, 2, 3}},
        {"< 1 2 3 4 >", 3, 4, 4, {1, 2, 3, 4}},
        {"< 1 2 >", 3, 4, -1, {}},
        {"< 1 x 3 >", 3, 4, -1, {}},
        {"< 1 2 3 4 5 >", 3, 4, -1, {}},
        {"1 2 3", 0, 4, -1, {}},
        {"< 1 2 3", 0, 4, -1, {}},
        {"<\n1\n>", 1, 1, 1, {1}},
        {"< >", 0, 4, 0, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        parser_fixture_t f(c.text);
        // The array has one element more than the largest maximum, and -7 appears in no text, so a
        // write past the maximum is seen even when the read fails.
        float values[5] = {-7, -7, -7, -7, -7};
        EXPECT_EQ(f.parser.read_vector(values, c.minimum, c.maximum), c.result);
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(values[i], c.values[i]) << i;
        // Never more than the maximum is written.
        for (int i = c.maximum; i < 5; ++i) EXPECT_EQ(values[i], -7.0f) << i;
    }
}

TEST(text_parser, read_string_table)
{
    // The size here includes the terminator. With size 4, "abcdef" in quotes stores "abc" and
    // returns 4 to say it was cut, and the rest starts at "def"; "abc" in quotes fits exactly and
    // returns 3. Single quotes keep the backslash, while double quotes and bare words drop it and
    // take the next character.
    struct case_t {
        const char* text;
        char quote;
        int size;
        int result;
        const char* value;
        const char* rest;  // the next token after the string ("" when none)
    } cases[] = {
        {"\"say \\\"hi\\\"\" next", 0, 32, 8, "say \"hi\"", "next"},
        {"'a \\b' next", 0, 32, 4, "a \\b", "next"},
        {"  plain\\ word next", 0, 32, 10, "plain word", "next"},
        {"word", 0, 32, 4, "word", ""},
        {"\"never closed", 0, 32, -1, "never closed", ""},
        {"\"abcdef\"", 0, 4, 4, "abc", "def\""},
        {"\"abc\" x", 0, 4, 3, "abc", "x"},
        {"   x", ' ', 32, 0, "", "x"},
        {"x y", ' ', 32, 1, "x", "y"},
        {"inside\" after", '"', 32, 6, "inside", "after"},
        {"ends with \\", 0, 32, 4, "ends", "with"},
        {"", 0, 32, -1, "", ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        parser_fixture_t f(c.text);
        // The "   x" case depends on this: with the quote ' ' a blank at the cursor is an empty
        // string.
        f.parser.reset();  // keep leading blanks
        char buffer[32] = "untouched";
        EXPECT_EQ(f.parser.read_string(buffer, c.size, c.quote), c.result);
        // An empty text fails before the buffer is touched, whereas an unclosed string fails with
        // its text stored, so only the second is compared.
        if (c.result != -1 || c.value[0]) {
            EXPECT_STREQ(buffer, c.value);
        }
        if (c.result != -1) {
            char token[32];
            f.parser.read_token(token, 31);
            EXPECT_STREQ(token, c.rest);
        }
    }
}

TEST(text_parser, read_string_counts_the_line_feeds_it_passes)
{
    parser_fixture_t f("\"two\nlines\" word\nnext");
    char buffer[32];
    // The line feed inside the quotes is part of the nine characters and also counts as a line;
    // the one after "word" ends that word and counts too.
    EXPECT_EQ(f.parser.read_string(buffer, 32, 0), 9);
    EXPECT_EQ(f.parser.report_current_line(), 1);
    EXPECT_EQ(f.parser.read_string(buffer, 32, 0), 4);
    EXPECT_STREQ(buffer, "word");
    EXPECT_EQ(f.parser.report_current_line(), 2);
}

TEST(text_parser, undo_read_returns_to_the_start_of_the_last_read)
{
    parser_fixture_t f("7 x\n8");
    int values[2];
    // The failing read has consumed "x" and the line feed after it, which is why the line is 1
    // before the undo.
    EXPECT_EQ(f.parser.read_int(values, 2, 10), -1);
    EXPECT_EQ(f.parser.report_current_line(), 1);
    f.parser.undo_read();
    EXPECT_EQ(f.parser.report_current_line(), 0);
    char token[8];
    EXPECT_EQ(f.parser.read_token(token, 7), 1u);
    EXPECT_STREQ(token, "7");
    EXPECT_EQ(f.parser.read_token(token, 7), 1u);
    EXPECT_STREQ(token, "x");
    f.parser.undo_read();
    EXPECT_EQ(f.parser.read_int(values, 1, 10), -1);
    // The failed read before this one moved past "x" without an undo, so reading goes on at 8.
    EXPECT_EQ(f.parser.read_int(values, 1, 10), 1);
    EXPECT_EQ(values[0], 8);

    f.parser.reset();
    EXPECT_EQ(f.parser.report_current_line(), 0);
    EXPECT_EQ(f.parser.read_char(), '7');
    EXPECT_EQ(f.parser.read_char(), ' ');
    f.parser.undo_read();
    EXPECT_EQ(f.parser.read_char(), ' ');
}

TEST(text_parser, skip_operations_stay_on_their_line)
{
    parser_fixture_t f("a  \t\r\nb c\nd");
    EXPECT_EQ(f.parser.read_char(), 'a');
    f.parser.skip_spaces();
    EXPECT_EQ(*f.parser.report_parse_ptr(), '\r');
    f.parser.skip_whitespace();
    EXPECT_EQ(*f.parser.report_parse_ptr(), 'b');
    EXPECT_EQ(f.parser.report_current_line(), 1);
    f.parser.skip_line();
    // skip_line stops in front of the line feed and leaves the counting to the skip_whitespace
    // that follows.
    EXPECT_EQ(*f.parser.report_parse_ptr(), '\n');
    EXPECT_EQ(f.parser.report_current_line(), 1);
    f.parser.skip_whitespace();
    f.parser.skip_line();
    EXPECT_TRUE(f.parser.finished_reading());
}

TEST(text_parser, blocks)
{
    // Braces count only as separate tokens: in " x{ } }tail" the token "x{" opens nothing, so the
    // first "}" closes the block after 5 bytes. A brace in a comment is passed over. A block that
    // never closes has span 0.
    struct case_t {
        const char* text;  // after the opening "{"
        bool closes;
        const char* after;  // next token after the block
        unsigned span;      // bytes from the start to the end of the closing "}"
    } cases[] = {
        {" a { b { c } } d } next", true, "next", 18},
        {"}", true, "", 1},
        {" x{ } }tail", true, "}tail", 5},
        {" # } in a comment\n } after", true, "after", 20},
        {" { }", false, "", 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        parser_fixture_t f(c.text);
        f.parser.reset();  // keep the leading blank: the span counts from the cursor
        const char* start = f.parser.report_parse_ptr();
        EXPECT_EQ(f.parser.measure_block(), c.span);
        // Measuring must leave the cursor where it was, or the skip_block after it would start
        // behind the block.
        EXPECT_EQ(f.parser.report_parse_ptr(), start);
        EXPECT_EQ(f.parser.skip_block(), c.closes);
        char token[16];
        f.parser.read_token(token, 15);
        EXPECT_STREQ(token, c.after);
    }
}

}  // namespace
}  // namespace zelvo
