/*
 * Checks the C-string and bit helpers against fixed expectations, mostly as tables of cases run
 * through one loop, with SCOPED_TRACE naming the failing case. Buffers are filled with a marker or
 * flanked by untouched words where a test must show that nothing was written past the end. The
 * expected values pin exact results, including those for empty texts, zero and a count of 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "zxcore/text/c_string.h"

using namespace zelvo;

TEST(c_string, strnlen_stops_at_the_terminator_or_the_limit)
{
    EXPECT_EQ(v_strnlen_impl("abc", 10), 3u);
    EXPECT_EQ(v_strnlen_impl("abcdef", 4), 4u);
    EXPECT_EQ(v_strnlen_impl("", 4), 0u);
    // Has no terminator, so only the limit of 3 keeps the read inside the array.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(v_strnlen_impl(unterminated, 3), 3u);
}

TEST(c_string, stpcpy_and_stpncpy_answer_where_the_copy_ends)
{
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    char* end = v_stpcpy_impl(buffer, "abc");
    EXPECT_EQ(end, buffer + 3);
    EXPECT_STREQ(buffer, "abc");
    // Appends by starting at the returned terminator, which the copy overwrites.
    end = v_stpcpy_impl(end, "de");
    EXPECT_STREQ(buffer, "abcde");

    struct case_t {
        const char* src;
        size_t n;
        size_t end;         // offset of the result
        const char* bytes;  // the first 6 bytes of the buffer afterwards
    };
    const case_t cases[] = {
        {"abc", 10, 3, "abc\0##"},
        {"abc", 4, 3, "abc\0##"},
        {"abc", 3, 3, "abc###"},  // no terminator copied
        {"abc", 2, 2, "ab####"},
        {"abc", 0, 0, "######"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.n);
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(v_stpncpy_impl(buffer, c.src, c.n), buffer + c.end);
        // The explicit length of 6 keeps the characters after a NUL, which a plain C-string
        // comparison would skip.
        EXPECT_EQ(std::string(buffer, 6), std::string(c.bytes, 6));
    }
}

TEST(c_string, bit_scans_find_the_lowest_and_highest_set_bit)
{
    struct case_t {
        uint32_t x;
        unsigned forward;
        unsigned reverse;
    };
    // 0x00F00F00 has bits 8 to 11 and 20 to 23 set, so the scans answer 8 and 23.
    const case_t cases[] = {
        {0, ~0u, ~0u},
        {1, 0, 0},
        {0x80000000u, 31, 31},
        {0xFFFFFFFFu, 0, 31},
        {0x00010000u, 16, 16},
        {0x00F00F00u, 8, 23},
        {6, 1, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(v_bit_scan_forward_impl(c.x), c.forward);
        EXPECT_EQ(v_bit_scan_reverse_impl(c.x), c.reverse);
    }
    for (unsigned bit = 0; bit < 32; ++bit) {
        EXPECT_EQ(v_bit_scan_forward_impl(uint32_t(1) << bit), bit);
        // The extra bit 0 must not draw the reverse scan away from the higher bit.
        EXPECT_EQ(v_bit_scan_reverse_impl((uint32_t(1) << bit) | 1u), bit);
    }
}

TEST(c_string, chop_and_skip_wspace_trim_the_ends)
{
    struct case_t {
        const char* text;
        const char* chopped;
        const char* skipped;
    };
    const case_t cases[] = {
        {"line\r\n", "line", "line\r\n"},
        {"  \t value \t", "  \t value", "value \t"},
        {"", "", ""},
        {" \r\n\t", "", ""},
        {"a\vb\v", "a\vb\v", "a\vb\v"},  // chop knows four characters only
        {"\v\fx", "\v\fx", "x"},          // isspace knows six
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[32];
        // v_chop writes into its text, so it gets a copy rather than the literal; a case must stay
        // under 32 characters.
        std::strcpy(buffer, c.text);
        v_chop(buffer);
        EXPECT_STREQ(buffer, c.chopped);
        EXPECT_STREQ(v_skip_wspace(c.text), c.skipped);
    }
    const char* empty = "";
    EXPECT_EQ(v_skip_wspace(empty), empty);
}

TEST(c_string, memset32_writes_whole_words)
{
    uint32_t words[6] = {};
    // Starts at the second word and fills four, leaving words[0] and words[5] as guards.
    v_memset32(words + 1, 0xA1B2C3D4u, 4);
    EXPECT_EQ(words[0], 0u);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(words[i], 0xA1B2C3D4u);
    EXPECT_EQ(words[5], 0u);
    v_memset32(words, 7, 0);
    EXPECT_EQ(words[0], 0u);
}

TEST(c_string, strhash_is_a_16_bit_filter)
{
    struct case_t {
        const char* text;
        unsigned hash;
    };
    // "ab" is 97 * 29 + 98 = 2911; the folding adds nothing until h passes 16 bits.
    const case_t cases[] = {
        {"", 0}, {"a", 97}, {"ab", 2911}, {"truck", 58492}, {"tractor", 61348}, {"\xe9", 65512},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(v_strhash(c.text), c.hash);
    }
    int differing = 0;
    for (char second = 'a'; second <= 'z'; ++second) {
        char name[] = {'w', second, 'e', 'e', 'l', '\0'};
        if (v_strhash(name) != v_strhash("wheel")) ++differing;
        EXPECT_LE(v_strhash(name), 0xFFFFu);
    }
    // Of the 26 names one is "wheel" itself, which leaves 25 that must differ.
    EXPECT_EQ(differing, 25);
}
