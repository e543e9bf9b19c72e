/*
 * Pins down how the string classes behave at their limits: the shared empty text, cutting in fixed
 * buffers, growth on the heap, sources that overlap their target and allocations that fail. Many
 * checks pair the returned bool with the text left behind, since a cut string answers false yet
 * holds its leading part, while a failed growth keeps the old text. Two allocators with file-wide
 * counters take the place of the usual one: the first refuses requests on demand, the second
 * counts blocks. The counters outlive a test, so the tests using them must leave them at zero.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "zxcore/strings/mstring.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

TEST(string_handle, null_becomes_shared_empty_text)
{
    string s(nullptr);
    EXPECT_EQ(s.c_str(), string::NUL_CHAR);
    EXPECT_TRUE(s.is_empty());
    EXPECT_EQ(string::EMPTY.c_str(), string::NUL_CHAR);
    EXPECT_STREQ(string::WHITESPACE.c_str(), " \t\n\r\f");
}

TEST(string_handle, compares_whole_or_leading_characters)
{
    EXPECT_EQ(string("abc").compare("abc"), 0);
    EXPECT_LT(string("abc").compare("abd"), 0);
    EXPECT_GT(string("abd").compare("abc"), 0);
    // The limit of 3 ends the comparison before the differing fourth characters.
    EXPECT_EQ(string("abcx").compare("abcy", 3), 0);
    EXPECT_EQ(string("ABC").icompare("abc"), 0);
}

TEST(fixed_string, overrun_cuts_at_capacity_minus_one_and_reports_false)
{
    string_fixed_t<5> s;
    EXPECT_FALSE(s.assign("abcdef"));
    EXPECT_STREQ(s.c_str(), "abcd");
    // The text already fills indexes 0 to 3 and the terminator takes index 4, so not even one
    // character fits.
    EXPECT_FALSE(s.append("x"));
    EXPECT_STREQ(s.c_str(), "abcd");
    EXPECT_TRUE(s.assign("abcd"));
    EXPECT_STREQ(s.c_str(), "abcd");
}

TEST(mutable_string, copy_cases)
{
    struct copy_case_t {
        const char* initial;
        const char* src;
        size_t dst_pos, src_pos, len;
        bool fitted;
        const char* result;
    };
    const copy_case_t cases[] = {
        {"hello", "", 2, 0, 0, true, "he"},                       // len 0 cuts the text
        {"", "abcdef", 0, 2, 3, true, "cde"},                     // a middle run
        {"", "abcdef", 0, 4, mstring_t::NPOS, true, "ef"},        // up to the end
        {"", "abc", 0, 5, 1, true, ""},                           // start past the end
        {"", "abc", 0, 5, mstring_t::NPOS, true, ""},
        {"xy", "abc", 2, 0, mstring_t::NPOS, true, "xyabc"},      // append
        {"", "abc", 0, 1, ~size_t(0) - 1, true, "bc"},            // src_pos + len overflows
    };
    for (const copy_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.src) + " into " + c.initial);
        // Each row runs on a fixed and a heap string, which must agree; 64 bytes are enough that
        // no row is cut.
        string_fixed_t<64> fixed(c.initial);
        EXPECT_EQ(fixed.copy(c.src, c.dst_pos, c.src_pos, c.len), c.fitted);
        EXPECT_STREQ(fixed.c_str(), c.result);
        string_dyn_t dyn(c.initial);
        EXPECT_EQ(dyn.copy(c.src, c.dst_pos, c.src_pos, c.len), c.fitted);
        EXPECT_STREQ(dyn.c_str(), c.result);
    }
}

TEST(heap_string, never_written_holds_the_shared_empty_text)
{
    string_dyn_t s;
    EXPECT_EQ(s.c_str(), string::NUL_CHAR);
    EXPECT_EQ(s.get_capacity(), 0u);
    EXPECT_TRUE(s.is_growable());
    EXPECT_TRUE(s.assign(""));
    EXPECT_EQ(s.c_str(), string::NUL_CHAR);
}

TEST(heap_string, grows_to_an_exact_fit_and_appends_itself)
{
    string_dyn_t s("abc");
    EXPECT_EQ(s.get_capacity(), 4u);
    EXPECT_TRUE(s.append("defg"));
    // Growth reserves the write position, the added length and a terminator: 3 + 4 + 1 = 8.
    EXPECT_EQ(s.get_capacity(), 8u);
    // The source lives in the buffer that growing frees, so copy must first take a private copy of
    // it.
    EXPECT_TRUE(s.append(s));
    EXPECT_STREQ(s.c_str(), "abcdefgabcdefg");
    EXPECT_TRUE(s.assign(string(s.c_str() + 7)));
    EXPECT_STREQ(s.c_str(), "abcdefg");
    string_dyn_t copy(s);
    EXPECT_STREQ(copy.c_str(), "abcdefg");
    EXPECT_NE(copy.c_str(), s.c_str());
}

TEST(mutable_string, sources_inside_the_own_buffer)
{
    string_fixed_t<32> fixed("ab");
    // Five characters are asked for but only two precede the terminator. The source has to be
    // measured before writing, because the first byte written lands on that terminator.
    EXPECT_TRUE(fixed.append(fixed, 0, 5));
    EXPECT_STREQ(fixed.c_str(), "abab");
    // Source and target overlap by all but one byte, which is why the bytes are moved rather than
    // copied.
    EXPECT_TRUE(fixed.assign(string(fixed.c_str() + 1)));
    EXPECT_STREQ(fixed.c_str(), "bab");

    string_dyn_t grown("abc");
    // The argument points into the block being outgrown, so the result is formatted in a new block
    // first.
    EXPECT_TRUE(grown.printf("%s/%s", grown.c_str(), "longer-than-before"));
    EXPECT_STREQ(grown.c_str(), "abc/longer-than-before");

    string_dyn_t text("abcdef"), out("cd");
    // Here out is both the search text and the destination; clearing it first would leave nothing
    // to search for.
    EXPECT_TRUE(text.replace(&out, out, "<>"));
    EXPECT_STREQ(out.c_str(), "ab<>ef");
    string_dyn_t with("XY");
    EXPECT_TRUE(text.replace(&with, "cd", with));
    EXPECT_STREQ(with.c_str(), "abXYef");

    string_dyn_t self("a-b");
    // Source and target share one buffer, so the characters are changed in place.
    EXPECT_TRUE(self.replace(self, '-', '+'));
    EXPECT_STREQ(self.c_str(), "a+b");
}

TEST(mutable_string, assigning_a_null_mutable_string_empties_the_text)
{
    string_dyn_t s("text");
    // The cast picks the pointer overload, which takes null as an empty text.
    EXPECT_TRUE(s.assign(static_cast<const mstring_t*>(nullptr)));
    EXPECT_STREQ(s.c_str(), "");
}

namespace {

// How many of the coming requests are refused. Each refusal uses one up, so a test sets it to 1
// right before the step that should fail.
int failing_allocations = 0;

void* flaky_new(size_t size)
{
    if (failing_allocations > 0) {
        --failing_allocations;
        return nullptr;
    }
    return std::malloc(size);
}

struct failing_allocator_t {
    static void* allocate(size_t size) { return flaky_new(size); }
    static void free(void* block) { std::free(block); }
};

typedef string_dyn_base_t<failing_allocator_t> flaky_string_t;

// Blocks allocated minus blocks freed.
int live_blocks = 0;

struct counting_allocator_t {
    static void* allocate(size_t size)
    {
        ++live_blocks;
        return std::malloc(size);
    }
    // Counts a null block too, so a string that never allocated must not call this, or the count
    // would end at -1.
    static void free(void* block)
    {
        --live_blocks;
        std::free(block);
    }
};

}  // namespace

TEST(heap_string, allocates_only_when_written_and_frees_what_it_took)
{
    {
        string_dyn_base_t<counting_allocator_t> never_written;
        EXPECT_EQ(live_blocks, 0);
    }
    EXPECT_EQ(live_blocks, 0);
    {
        string_dyn_base_t<counting_allocator_t> s("abc");
        s.append("defghijklmnop");
        // Growing took a second block, so a count of 1 shows that the first was given back.
        EXPECT_EQ(live_blocks, 1);
    }
    EXPECT_EQ(live_blocks, 0);
}

TEST(heap_string, failed_allocation_answers_false_and_keeps_the_old_text)
{
    // Built before the refusal is armed, so that the old text gets its memory.
    flaky_string_t s("old");
    failing_allocations = 1;
    EXPECT_FALSE(s.assign("a much longer text"));
    EXPECT_STREQ(s.c_str(), "old");
    failing_allocations = 1;
    EXPECT_FALSE(s.printf("%s and more", "formatted"));
    EXPECT_STREQ(s.c_str(), "old");
    failing_allocations = 1;
    // Default construction allocates nothing, which leaves the armed refusal for the assignment.
    flaky_string_t empty;
    EXPECT_FALSE(empty.assign("x"));
    EXPECT_EQ(empty.c_str(), string::NUL_CHAR);
    failing_allocations = 0;
}

TEST(mutable_string, printf_fits_or_is_cut)
{
    string_dyn_t dyn;
    EXPECT_TRUE(dyn.printf("%d-%s", 42, "x"));
    EXPECT_STREQ(dyn.c_str(), "42-x");
    std::string big(5000, 'z');
    EXPECT_TRUE(dyn.printf("%s", big.c_str()));
    EXPECT_EQ(dyn.length(), 5000u);

    string_fixed_t<6> fixed;
    EXPECT_TRUE(fixed.printf("%d", 12345));
    // Six digits and a terminator need 7 bytes; the last digit is dropped.
    EXPECT_FALSE(fixed.printf("%d", 123456));
    EXPECT_STREQ(fixed.c_str(), "12345");
}

TEST(mutable_string, element_access_is_checked_against_the_capacity)
{
    capture_log_t log;
    string_fixed_t<4> s("ab");
    // This overwrites the terminator; the next line writes a new one at index 3, the last inside
    // the capacity.
    s[2] = 'c';
    s[3] = '\0';
    EXPECT_EQ(log.count(), 0u);
    // Index 4 equals the capacity, so the access is reported and the write goes to a scratch
    // character, leaving the text alone.
    s[4] = 'X';
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("strings/strings_mutable.cpp:165: unknown fn: mstring_t bounds check failed"));
    EXPECT_STREQ(s.c_str(), "abc");
}

TEST(mutable_string, character_replace)
{
    string_dyn_t s("a.b.c");
    // The third argument has no effect: all matches are replaced.
    s.replace('.', '/', 99);
    EXPECT_STREQ(s.c_str(), "a/b/c");

    string_dyn_t copy;
    // The 31 characters and terminator outgrow the first reservation of 16, so the doubling to 32
    // is exercised as well.
    EXPECT_TRUE(copy.replace(string("x-y-z-long-enough-to-grow-twice"), '-', '_'));
    EXPECT_STREQ(copy.c_str(), "x_y_z_long_enough_to_grow_twice");

    string_fixed_t<4> small;
    EXPECT_FALSE(small.replace(string("a-b-c"), '-', '+'));
    EXPECT_STREQ(small.c_str(), "a+b");
}

TEST(mutable_string, substring_replace_cases)
{
    struct replace_case_t {
        const char *text, *what, *with, *result;
    };
    const replace_case_t cases[] = {
        {"abcab", "ab", "x", "xcx"},
        {"hello", "ab", "x", "hello"},
        {"aaa", "a", "bb", "bbbbbb"},
        {"abc", "", "x", "abc"},  // an empty search text copies and ends
        {"", "a", "b", ""},
    };
    for (const replace_case_t& c : cases) {
        SCOPED_TRACE(c.text);
        // The output starts with old text to show that replace clears it.
        string_dyn_t text(c.text), out("junk");
        EXPECT_TRUE(text.replace(&out, c.what, c.with));
        EXPECT_STREQ(out.c_str(), c.result);
    }
    string_fixed_t<4> small;
    // After "a", the three characters of "xyz" no longer fit beside the terminator, and replace
    // gives up at that first match.
    EXPECT_FALSE(string_dyn_t("abab").replace(&small, "b", "xyz"));
}
