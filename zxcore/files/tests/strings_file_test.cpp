/*
 * Checks how strings are stored in a file buffer: an eight-byte little-endian length followed by
 * the characters without a terminator. Strings are written to an in-memory file, whose bytes,
 * write count and position are then inspected. Hand-made byte sequences drive the reader through
 * its failures, for growable and fixed strings alike.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zxcore/strings/mstring.h"
#include "zxcore/testing/memory_file.h"

using namespace zelvo;

TEST(length_prefixed_string, round_trips_through_a_file_buffer)
{
    memory_file_t file;
    ASSERT_TRUE(string("hello").write(file));
    ASSERT_TRUE(string("").write(file));
    EXPECT_EQ(file.writes, 1u + 5u + 1u);  // the prefix, then one write per character
    const std::vector<uint8_t> expected_head = {5, 0, 0, 0, 0, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(std::vector<uint8_t>(file.bytes.begin(), file.bytes.begin() + 13), expected_head);
    // Two prefixes of 8 bytes and five characters make 21; the empty string is a prefix alone.
    EXPECT_EQ(file.bytes.size(), 21u);

    // Reading shares the position that writing moved, so it must go back to the start first.
    file.position = 0;
    string_dyn_t a("previous");
    string_dyn_t b("previous");
    ASSERT_TRUE(a.read(file));
    ASSERT_TRUE(b.read(file));
    EXPECT_STREQ(a.c_str(), "hello");
    EXPECT_STREQ(b.c_str(), "");
}

TEST(length_prefixed_string, reading_failures)
{
    struct read_case_t {
        std::vector<uint8_t> bytes;
        bool growable;
        bool ok;
        const char* text;
    };
    // A failure before any character is read keeps the old text, while a cut in the characters
    // leaves those that did arrive.
    const read_case_t cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, true, false, "old"},   // length ~0
        {{3, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 'x', 'y', 'z'}, true, true, "xyz"},  // high word ignored
        {{5, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'}, true, false, "ab"},       // cut short
        {{1, 0, 0}, true, false, "old"},                               // no full prefix
        {{9, 0, 0, 0, 0, 0, 0, 0, 'a'}, false, false, "old"},          // does not fit a fixed string
    };
    for (const read_case_t& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        memory_file_t file;
        file.bytes = c.bytes;
        if (c.growable) {
            string_dyn_t s("old");
            EXPECT_EQ(s.read(file), c.ok);
            EXPECT_STREQ(s.c_str(), c.text);
        } else {
            string_fixed_t<4> s("old");
            EXPECT_EQ(s.read(file), c.ok);
            EXPECT_STREQ(s.c_str(), c.text);
        }
    }
}

TEST(length_prefixed_string, a_length_of_all_ones_reads_no_further)
{
    memory_file_t file;
    file.bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 'a', 'b'};
    string_dyn_t s;
    EXPECT_FALSE(s.read(file));
    // Only the prefix is consumed, although two more bytes follow.
    EXPECT_EQ(file.position, 8u);
}

TEST(length_prefixed_string, write_stops_at_the_first_failed_write)
{
    memory_file_t file;
    // Room for the 8-byte prefix and two of the six characters.
    file.write_limit = 10;
    EXPECT_FALSE(string("abcdef").write(file));
    EXPECT_EQ(file.bytes.size(), 10u);
}
