// The unit text scanner: token forms of each expectation, longest match, comments, line
// counting and its messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxcore/units/tests/kvi_test_util.h"
#include "zxcore/units/unit_text_scanner.h"

namespace zelvo {
namespace {

using kvi_test::errors;

// A scanner over text (kept alive with it) named "t.kvi".
struct scan_t {
    // The two zero bytes follow the text but are not counted in the size given to the scanner.
    // They are appended before data() is taken, because growing the string could move its buffer
    // and leave the scanner with a dangling pointer.
    explicit scan_t(const std::string& source) : text(source)
    {
        text.push_back('\0');
        text.push_back('\0');
        scanner.reset(new unit_scanner_t("t.kvi", "/t.kvi", FS_TYPE_TREE, text.data(),
                                         static_cast<uint32_t>(source.size())));
    }
    // Declared before scanner, so it is destroyed after it: the scanner is built on a pointer into
    // this buffer.
    std::string text;
    std::unique_ptr<unit_scanner_t> scanner;
    unit_scanner_t* operator->() { return scanner.get(); }
};

// Comparing bit patterns tells -0 from 0 and lets a NaN equal itself, neither of which == on
// floats does. The copy by memcpy avoids reading a float through a pointer of another type.
uint32_t bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(kvi_scanner, reals_are_decimals_with_a_lowercase_f_or_eight_hex_digits_after_amp_or_dollar)
{
    struct case_t {
        const char* text;
        bool ok;
        uint32_t bits;         // of the value when ok
        const char* found;     // the offending text when refused
    };
    // After "&" the digits give the pattern from the highest byte down, after "$" from the lowest
    // byte up: "$0000803f" has the bytes 00 00 80 3f and yields 3f800000, the same 1.0 as
    // "&3f800000". Refused words are reported whole, as "1.5F" is, while a bracket is reported
    // alone.
    const case_t cases[] = {
        {"1", true, 0x3f800000, nullptr},
        {"-0.5", true, 0xbf000000, nullptr},
        {"+.5", true, 0x3f000000, nullptr},
        {"2.", true, 0x40000000, nullptr},
        {"1e3", true, bits(1000.0f), nullptr},
        {"1.5e-1f", true, bits(0.15f), nullptr},
        {"1.5f", true, 0x3fc00000, nullptr},
        {"&3f800000", true, 0x3f800000, nullptr},
        {"&BF000000", true, 0xbf000000, nullptr},
        {"$0000803f", true, 0x3f800000, nullptr},
        {"-0", true, 0x80000000, nullptr},
        {"1.5F", false, 0, "1.5F"},
        {"&3f80000", false, 0, "&3f80000"},
        {"x1", false, 0, "x1"},
        {".", false, 0, "."},
        {"(1)", false, 0, "("},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        capture_log_t log;
        scan_t s(c.text);
        EXPECT_EQ(s->scan_real(), c.ok);
        if (c.ok) {
            EXPECT_EQ(bits(s->get_real()), c.bits);
            EXPECT_EQ(log.count(), 0u);
        } else {
            // A refusal logs two errors, first the position and then the message. Later tests rely
            // on this when they look at the last entry or at index 1.
            EXPECT_EQ(errors(log), (std::vector<std::string>{"[unit] File 't.kvi', line 1:",
                                                             std::string("Expecting real number, found '") +
                                                                 c.found + "'"}));
        }
    }
}

TEST(kvi_scanner, whole_numbers_read_as_the_c_library_reads_them)
{
    // Up to nine digits, signs and leading zeros, and past nine digits (rounded to a float
    // the same way), beside hand-written bit patterns in both letter cases.
    const char* const texts[] = {"0",         "-0",         "+0",        "7",          "-7",         "+12",
                                 "0000000012", "999999",     "8000000",   "16777217",   "-16777219",  "123456789",
                                 "999999999",  "1234567890", "-99999999999", "00000000000000000001", "&7FC00001", "&ffffffff"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        scan_t s(text);
        ASSERT_TRUE(s->scan_real());
        float expected;
        if (text[0] == '&') {
            // Skips the "&" and reads the rest as hexadecimal; strtoul takes both letter cases.
            const uint32_t pattern = uint32_t(std::strtoul(text + 1, nullptr, 16));
            // The bits are copied, not converted: "&7FC00001" is a NaN pattern, and a conversion
            // would turn it into a large ordinary number.
            std::memcpy(&expected, &pattern, sizeof expected);
        } else {
            // The expected value goes through double and is then rounded to float. 16777217 is
            // 2^24 + 1, which a float cannot hold, so it becomes 16777216; -16777219 lies halfway
            // between two floats and becomes -16777220.
            expected = static_cast<float>(std::strtod(text, nullptr));
        }
        EXPECT_EQ(bits(s->get_real()), bits(expected));
    }
}

// Tokens are matched longest first with no word boundary: what is left over is the next
// token.
TEST(kvi_scanner, longest_match_leaves_the_rest_for_the_next_expectation)
{
    {
        scan_t s("1f");  // a plain integer takes no "f"
        ASSERT_TRUE(s->scan_real());
        EXPECT_EQ(s->get_real(), 1.0f);
        // The "f" was not consumed with the number, so it is read here as a name of its own.
        ASSERT_TRUE(s->scan_name_or_close());
        EXPECT_STREQ(s->get_text().c_str(), "f");
    }
    {
        scan_t s("&3f8000001");  // exactly 8 digits
        ASSERT_TRUE(s->scan_real());
        EXPECT_EQ(s->get_real(), 1.0f);
        // The ninth digit is left over and reads as the number 1. With fewer than eight digits the
        // real itself is refused, as "&3f80000" shows above.
        ASSERT_TRUE(s->scan_unsigned());
        EXPECT_EQ(s->get_unsigned(), 1u);
    }
    {
        scan_t s("yesno");
        ASSERT_TRUE(s->scan_bool());
        EXPECT_TRUE(s->get_bool());
        ASSERT_TRUE(s->scan_bool());
        EXPECT_FALSE(s->get_bool());
    }
}

TEST(kvi_scanner, integers_convert_within_64_bits)
{
    // Only one of s and u is compared, chosen by is_signed; the other is a filler 0.
    struct case_t {
        const char* text;
        bool is_signed;
        bool ok;
        int64_t s;
        uint64_t u;
        const char* message;  // when refused
    };
    // The limits are tested on both sides: 9223372036854775807 is the largest signed value and one
    // more is refused. Range counts, not length, so many leading zeros before 42 do no harm. The
    // hexadecimal 1 repeated 17 times needs 65 bits and is refused for both kinds.
    const case_t cases[] = {
        {"-12", true, true, -12, 0, nullptr},
        {"0x1F", true, true, 31, 0, nullptr},
        {"-0x10", true, true, -16, 0, nullptr},
        {"010", true, true, 10, 0, nullptr},  // no octal
        {"9223372036854775807", true, true, INT64_MAX, 0, nullptr},
        {"-9223372036854775808", true, true, INT64_MIN, 0, nullptr},
        {"000000000000000000000000000000000000000000042", true, true, 42, 0, nullptr},
        {"+7", false, true, 0, 7, nullptr},
        {"0xFFFFFFFFFFFFFFFF", false, true, 0, UINT64_MAX, nullptr},
        {"18446744073709551615", false, true, 0, UINT64_MAX, nullptr},
        // Beyond 64 bits: refused, never held at the limit.
        {"9223372036854775808", true, false, 0, 0, "Expecting integer number, found '9223372036854775808'"},
        {"-9223372036854775809", true, false, 0, 0, "Expecting integer number, found '-9223372036854775809'"},
        {"99999999999999999999999999999999999999999999", true, false, 0, 0,
         "Expecting integer number, found '99999999999999999999999999999999999999999999'"},
        {"18446744073709551616", false, false, 0, 0,
         "Expecting positive integer number, found '18446744073709551616'"},
        {"-1", false, false, 0, 0, "Expecting unsigned value, found '-1'"},
        {"x", true, false, 0, 0, "Expecting integral value, found 'x'"},
        {"0x11111111111111111", true, false, 0, 0, "Expecting integer number, found '0x11111111111111111'"},
        {"0x11111111111111111", false, false, 0, 0, "Expecting positive integer number, found '0x11111111111111111'"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        capture_log_t log;
        scan_t s(c.text);
        const bool ok = c.is_signed ? s->scan_signed() : s->scan_unsigned();
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            // Must hold before index 1 is read below, so this one stops the test.
            ASSERT_EQ(errors(log).size(), 2u);
            EXPECT_EQ(errors(log)[1], c.message);
        } else if (c.is_signed) {
            EXPECT_EQ(s->get_signed(), c.s);
        } else {
            EXPECT_EQ(s->get_unsigned(), c.u);
        }
    }
}

TEST(kvi_scanner, booleans_indexes_and_enumeration_values)
{
    // Letter case is ignored, and a word may stand in quotes.
    const char* true_forms[] = {"1", "true", "Yes", "\"TRUE\"", "YES"};
    const char* false_forms[] = {"0", "FALSE", "no", "\"No\""};
    for (const char* t : true_forms) {
        scan_t s(t);
        ASSERT_TRUE(s->scan_bool()) << t;
        EXPECT_TRUE(s->get_bool()) << t;
    }
    for (const char* t : false_forms) {
        scan_t s(t);
        ASSERT_TRUE(s->scan_bool()) << t;
        EXPECT_FALSE(s->get_bool()) << t;
    }
    {
        capture_log_t log;
        scan_t s("on");
        EXPECT_FALSE(s->scan_bool());
        // The position comes first in the log, so the last entry is the message itself.
        EXPECT_EQ(errors(log).back(), "Expecting Boolean value, found 'on'");
    }

    {
        // Brackets with only blanks inside mean append: an index is present, but it has no number.
        scan_t s("[ \t]");
        ASSERT_TRUE(s->scan_index());
        EXPECT_TRUE(s->has_index());
        EXPECT_TRUE(s->is_append());
    }
    {
        // A leading zero does not make the index octal, and the scan stops after the closing
        // bracket, so the colon is still there to be read.
        scan_t s("[ 01 ]:");
        ASSERT_TRUE(s->scan_index());
        EXPECT_TRUE(s->has_index());
        EXPECT_FALSE(s->is_append());
        EXPECT_EQ(s->get_index(), 1u);
        EXPECT_TRUE(s->scan_colon());
    }
    {
        scan_t s(" : 3");  // the colon is left for the next expectation
        // The index is optional: with no bracket the scan succeeds and only has_index tells that
        // none was found.
        ASSERT_TRUE(s->scan_index());
        EXPECT_FALSE(s->has_index());
        EXPECT_TRUE(s->scan_colon());
    }
    {
        capture_log_t log;
        scan_t s("[x]");
        EXPECT_FALSE(s->scan_index());
        EXPECT_EQ(errors(log).back(), "Expecting index, found 'x'");
    }

    // The field number counts only when symbol is false, and text_result only when it is true.
    struct enum_case_t {
        const char* text;
        bool symbol;
        int64_t number;
        const char* text_result;
    };
    // Quotes force a symbol, so "\"12\"" is the text 12 and not the number, which lets symbols
    // made of digits survive a save. A word that is no complete number, such as 9a, is a symbol
    // too, and so is a hexadecimal number too large for 64 bits, where scan_signed would report an
    // error.
    const enum_case_t enums[] = {
        {"-5", false, -5, ""},
        {"0x1F", false, 31, ""},
        {"9a", true, 0, "9a"},
        {"diesel", true, 0, "diesel"},
        {"\"12\"", true, 0, "12"},
        {"\"\"", true, 0, ""},
        {"0x11111111111111111", true, 0, "0x11111111111111111"},
    };
    for (const enum_case_t& c : enums) {
        SCOPED_TRACE(c.text);
        scan_t s(c.text);
        ASSERT_TRUE(s->scan_enum());
        EXPECT_EQ(s->is_enum_symbol(), c.symbol);
        if (c.symbol)
            EXPECT_STREQ(s->get_text().c_str(), c.text_result);
        else
            EXPECT_EQ(s->get_signed(), c.number);
    }
}

TEST(kvi_scanner, texts_and_unit_names_unescape_only_their_quoted_forms)
{
    struct case_t {
        const char* text;
        bool ok;
        const char* result;
    };
    // The hexadecimal escapes take two digits: \x41 gives "A" and \x7e gives "~". A line end
    // inside the quotes is kept as it is, while an unknown escape, a bad hexadecimal digit or a
    // missing closing quote refuses the text.
    const case_t texts[] = {
        {"abc_1.x", true, "abc_1.x"},
        {"\"a \\\"b\\\" \\\\ \\n\\r\\x41\\x7e\"", true, "a \"b\" \\ \n\rA~"},
        {"\"two\nlines\"", true, "two\nlines"},
        {"\"\"", true, ""},
        {"\"bad \\q\"", false, nullptr},
        {"\"bad \\x4g\"", false, nullptr},
        {"\"open", false, nullptr},
    };
    for (const case_t& c : texts) {
        SCOPED_TRACE(c.text);
        capture_log_t log;
        scan_t s(c.text);
        ASSERT_EQ(s->scan_text(), c.ok);
        if (c.ok) {
            EXPECT_STREQ(s->get_text().c_str(), c.result);
        } else {
            ASSERT_EQ(errors(log).size(), 2u);
            // A search from the back that starts at position 0 can match only there, so this
            // checks the beginning of the message and leaves the offending text open.
            EXPECT_EQ(errors(log)[1].rfind("Expecting string value, found '", 0), 0u);
        }
    }
    {
        // The quoted name loses its quotes; the bare one may begin with a dot.
        scan_t s("\"_nameless.0000.1\" .a.b");
        ASSERT_TRUE(s->scan_unit_name());
        EXPECT_STREQ(s->get_text().c_str(), "_nameless.0000.1");
        ASSERT_TRUE(s->scan_unit_name());
        EXPECT_STREQ(s->get_text().c_str(), ".a.b");
    }
    {
        capture_log_t log;
        // Quotes do not widen what a unit name may hold: the blank breaks the token, and only the
        // opening quote is reported.
        scan_t s("\"a b\"");
        EXPECT_FALSE(s->scan_unit_name());
        EXPECT_EQ(errors(log).back(), "Expecting unit name, found '\"'");
    }
}

TEST(kvi_scanner, tuples_allow_blanks_comments_and_line_ends_between_their_parts)
{
    scan_t s("( 1 ,\n 2 /* c\n */, # x\n 3 )\n(1; 2, 3, 4)");
    ASSERT_TRUE(s->scan_vec3());
    EXPECT_EQ(s->get_vec3().x, 1.0f);
    EXPECT_EQ(s->get_vec3().y, 2.0f);
    EXPECT_EQ(s->get_vec3().z, 3.0f);
    EXPECT_EQ(s->get_line(), 4u);
    // A quaternion puts w first and sets it off with a semicolon, so this one has w = 1 and x, y,
    // z = 2, 3, 4.
    ASSERT_TRUE(s->scan_quat());
    EXPECT_EQ(s->get_quat().w, 1.0f);
    EXPECT_EQ(s->get_quat().z, 4.0f);

    struct case_t {
        const char* text;
        std::function<bool(unit_scanner_t&)> scan;
        const char* message;
    };
    // The message names the tuple that was expected and the first token that does not fit: a
    // bracket that comes too early, a separator of the wrong kind or one part too many. A bad
    // number inside is reported under the tuple's name too, not as a missing real.
    const case_t bad[] = {
        {"(1, 2)", [](unit_scanner_t& x) { return x.scan_vec3(); }, "Expecting 3D vector, found ')'"},
        {"(1, 2, 3, 4)", [](unit_scanner_t& x) { return x.scan_vec3(); }, "Expecting 3D vector, found ','"},
        {"(1; 2)", [](unit_scanner_t& x) { return x.scan_vec2(); }, "Expecting 2D vector, found ';'"},
        {"(1, 2, 3, 4)", [](unit_scanner_t& x) { return x.scan_quat(); }, "Expecting quaternion, found ','"},
        {"(, 2)", [](unit_scanner_t& x) { return x.scan_vec2(); }, "Expecting 2D vector, found ','"},
        {"(1.5F, 2, 3, 4)", [](unit_scanner_t& x) { return x.scan_vec4(); }, "Expecting 4D vector, found '1.5F'"},
    };
    for (const case_t& c : bad) {
        SCOPED_TRACE(c.text);
        capture_log_t log;
        scan_t t(c.text);
        EXPECT_FALSE(c.scan(*t.scanner));
        // Only the last entry is compared; the position line before it is left aside.
        EXPECT_EQ(errors(log).back(), c.message);
    }
}

TEST(kvi_scanner, comments_and_line_counting)
{
    // Line comments need their line end: on the last line they are no comments.
    {
        scan_t s("// c\n# d\r\n/* a\nb */ }");
        ASSERT_TRUE(s->scan_name_or_close());
        EXPECT_EQ(s->get_line(), 4u);
        EXPECT_TRUE(s->scan_end());
    }
    {
        capture_log_t log;
        scan_t s("\n\n# no line end");
        EXPECT_FALSE(s->scan_end());
        EXPECT_EQ(errors(log), (std::vector<std::string>{"[unit] File 't.kvi', line 3:",
                                                         "Expecting end of file, found '#'"}));
    }
    {
        capture_log_t log;
        scan_t s("/* open\n");
        EXPECT_FALSE(s->scan_end());
        EXPECT_EQ(errors(log), (std::vector<std::string>{"[unit] File 't.kvi', line 2:", "Unexpected end of file."}));
    }
    {
        capture_log_t log;
        // Blanks are skipped first, so the error names the line where the text ran out and not the
        // one where the scan began.
        scan_t s("  \n");
        EXPECT_FALSE(s->scan_colon());
        EXPECT_EQ(errors(log), (std::vector<std::string>{"[unit] File 't.kvi', line 2:", "Unexpected end of file."}));
    }
    {
        // "@include" inside a line is no directive.
        capture_log_t log;
        scan_t s(" @include \"x\"\n");
        EXPECT_FALSE(s->scan_open());
        EXPECT_EQ(errors(log).back(), "Expecting '{', found '@include'");
    }
    {
        // A line end inside a quoted text counts.
        capture_log_t log;
        scan_t s("\"a\nb\" x");
        ASSERT_TRUE(s->scan_text());
        EXPECT_FALSE(s->scan_colon());
        EXPECT_EQ(errors(log).front(), "[unit] File 't.kvi', line 2:");
    }
    {
        // After the end, messages carry the file prefix only.
        capture_log_t log;
        scan_t s("");
        // Reaching the end is what changes the prefix: the report that follows names the file
        // without a line.
        EXPECT_TRUE(s->scan_end());
        s->report("done");
        EXPECT_EQ(errors(log), (std::vector<std::string>{"[unit] File 't.kvi':", "done"}));
    }
}

TEST(kvi_scanner, file_magic_and_names)
{
    {
        // The magic word ignores letter case and needs no blank before the bracket.
        scan_t s("kViNuNiT{ Abc_9 }");
        EXPECT_TRUE(s->scan_file_magic());
        EXPECT_TRUE(s->scan_open());
        ASSERT_TRUE(s->scan_name_or_close());
        EXPECT_STREQ(s->get_text().c_str(), "Abc_9");
        ASSERT_TRUE(s->scan_name_or_close());
        // A closing bracket also counts as success, and the empty text is how a caller tells it
        // from a name.
        EXPECT_TRUE(s->get_text().is_empty());
        EXPECT_TRUE(s->scan_end());
    }
    {
        capture_log_t log;
        // A name cannot begin with a digit, and the whole word is reported, not just the digit.
        scan_t s("9abc");
        EXPECT_FALSE(s->scan_name_or_close());
        EXPECT_EQ(errors(log).back(), "Expecting attribute name/unit type name or closing bracket, found '9abc'");
    }
    {
        capture_log_t log;
        // Only the last letter differs from the magic word, so a match on the beginning is not
        // enough.
        scan_t s("KviNunix");
        EXPECT_FALSE(s->scan_file_magic());
        EXPECT_EQ(errors(log).back(), "Expecting file magic value, found 'KviNunix'");
    }
    {
        // Control bytes in the offending text are shown escaped.
        capture_log_t log;
        // The escape ends before "z", which is no hexadecimal digit, so the text is two bytes: the
        // control byte 1 and the letter.
        scan_t s(std::string("\x01z", 2));
        EXPECT_FALSE(s->scan_colon());
        // The doubled backslash stands for a single one: the message holds the four visible
        // characters \x01 in place of the raw byte.
        EXPECT_EQ(errors(log).back(), "Expecting ':', found '\\x01z'");
    }
}

}  // namespace
}  // namespace zelvo
