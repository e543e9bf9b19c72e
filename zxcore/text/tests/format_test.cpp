/*
 * Runs the printf-style functions on buffers prefilled with '#', so that both the bytes a call
 * writes and the bytes it must leave alone can be compared. The two bounded functions take the
 * same arguments and return the full text length even when the text is cut. They differ at the
 * size limit, where one gives up a character for the terminator and the other does not.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zxcore/text/format.h"

using namespace zelvo;

TEST(format, snprintf0_always_terminates_and_returns_the_full_length)
{
    struct case_t {
        size_t size;
        const char* written;
    };
    const case_t cases[] = {{4, "abc"}, {6, "abcde"}, {7, "abcdef"}, {32, "abcdef"}, {1, ""}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[40];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(v_snprintf0(buffer, c.size, "%s", "abcdef"), 6);
        EXPECT_STREQ(buffer, c.written);
        // The byte just past the given size must keep its fill; with size 4 that is buffer[4],
        // after "abc" and its terminator.
        EXPECT_EQ(buffer[c.size], '#');
    }
    char untouched = '#';
    EXPECT_EQ(v_snprintf0(&untouched, 0, "%d", 12345), 5);
    EXPECT_EQ(untouched, '#');
}

TEST(format, snprintf_leaves_a_cut_text_unterminated)
{
    struct case_t {
        size_t size;
        const char* bytes;  // the first 8 bytes afterwards
    };
    const case_t cases[] = {
        {4, "abcd####"},
        {6, "abcdef##"},  // exactly the text: no room for the terminator
        {7, "abcdef\0#"},
        {0, "########"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(v_snprintf(buffer, c.size, "abc%s", "def"), 6);
        EXPECT_EQ(std::string(buffer, 8), std::string(c.bytes, 8));
    }
    // A long text that is cut needs the full formatting a second time.
    std::string long_text(2000, 'x');
    // Index 99 is the last byte a size of 100 allows, so finding 'y' there shows that the cut text
    // fills the whole size.
    long_text[99] = 'y';
    char buffer[101];
    buffer[100] = '#';
    EXPECT_EQ(v_snprintf(buffer, 100, "%s", long_text.c_str()), 2000);
    EXPECT_EQ(buffer[99], 'y');
    EXPECT_EQ(buffer[100], '#');
}

TEST(format, scprintf_measures_and_sprintf_writes_everything)
{
    EXPECT_EQ(v_scprintf("%s-%04d", "unit", 7), 9);
    EXPECT_EQ(v_scprintf("%s", ""), 0);
    char buffer[32];
    EXPECT_EQ(v_sprintf(buffer, "%s-%04d", "unit", 7), 9);
    EXPECT_STREQ(buffer, "unit-0007");
}
