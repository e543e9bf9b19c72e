// The video mode request: its text read and written back.
#include "zxshared/common/gfx_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zelvo {
namespace {

TEST(gfx_mode, parse_reads_up_to_four_parts_and_keeps_the_defaults_of_the_rest)
{
    struct case_t {
        const char* text;
        unsigned width, height, bits_per_pixel, refresh;
    };
    // Parts fill width, height, bits and refresh from left to right, and a missing part keeps 640,
    // 480, 16 or 60. A part that is present always counts, so a refresh of 0 stays 0 and a word
    // reads as 0, not as the default. In the escaped case the width would be 640 either way; the
    // height staying 480 instead of 200 proves there was no split.
    const case_t cases[] = {
        {"1024x768", 1024, 768, 16, 60},
        {"800x600x32x0", 800, 600, 32, 0},
        {"", 640, 480, 16, 60},
        {nullptr, 640, 480, 16, 60},
        {"1280", 1280, 480, 16, 60},
        {"1280x1024x32x75x99", 1280, 1024, 32, 75},  // a fifth part is ignored
        {"0x10", 0, 10, 16, 60},                      // split at "x" before any number is read
        {"010x0X20", 8, 32, 16, 60},                  // octal and hex: an upper-case X does not split
        {"\"0x\"10", 16, 480, 16, 60},                // quotes group "0x10" into one part, read as hex
        {"640\\x200", 640, 480, 16, 60},              // an escaped "x" does not split: one part
        {"wide x tall", 0, 0, 16, 60},                // not numbers: 0
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // A new mode for each case, so a default seen here cannot be left over from the case
        // before.
        gfx_mode_t mode;
        mode.parse("gl", "gl", c.text, true);
        EXPECT_EQ(mode.width, c.width);
        EXPECT_EQ(mode.height, c.height);
        EXPECT_EQ(mode.bits_per_pixel, c.bits_per_pixel);
        EXPECT_EQ(mode.refresh, c.refresh);
    }
}

TEST(gfx_mode, parse_replaces_everything_a_former_parse_set)
{
    gfx_mode_t mode;
    mode.parse("first", "one", "1600x1200x32x85", true);
    // Only the width is given, so 1200, 32 and 85 from the first parse must fall back to the
    // defaults, and the null device must clear "one".
    mode.parse("second", nullptr, "1024", false);
    EXPECT_STREQ(mode.driver_name, "second");
    EXPECT_STREQ(mode.device_name, "");
    EXPECT_FALSE(mode.full_screen);
    EXPECT_EQ(mode.width, 1024u);
    EXPECT_EQ(mode.height, 480u);
    EXPECT_EQ(mode.bits_per_pixel, 16u);
    EXPECT_EQ(mode.refresh, 60u);
}

TEST(gfx_mode, names_keep_127_characters)
{
    const std::string long_name(300, 'd');
    gfx_mode_t mode;
    mode.parse(long_name.c_str(), long_name.c_str(), "", false);
    EXPECT_EQ(std::string(mode.driver_name), long_name.substr(0, 127));
    EXPECT_EQ(std::string(mode.device_name), long_name.substr(0, 127));
}

TEST(gfx_mode, format_mode_round_trips_through_parse)
{
    // Each text has all four parts because the output always does: "1024" would come back as
    // "1024x480x16x60". The value 4294967295 is the largest 32-bit unsigned, which a signed
    // conversion would not bring back.
    for (const char* text : {"800x600x32x0", "1024x768x16x60", "4294967295x1x2x3"}) {
        SCOPED_TRACE(text);
        gfx_mode_t mode;
        mode.parse("gl", "gl", text, false);
        char buffer[64];
        mode.format_mode(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, text);
        gfx_mode_t again;
        again.parse("gl", "gl", buffer, false);
        EXPECT_EQ(again.width, mode.width);
        EXPECT_EQ(again.height, mode.height);
        EXPECT_EQ(again.bits_per_pixel, mode.bits_per_pixel);
        EXPECT_EQ(again.refresh, mode.refresh);
    }
}

TEST(gfx_mode, format_mode_never_writes_past_the_size_given)
{
    gfx_mode_t mode;
    mode.parse("gl", "gl", "1024x768x32x75", false);
    struct case_t {
        unsigned size;
        const char* text;  // what the buffer holds; null: untouched
    };
    // The size includes the terminator. The full text has 14 characters, so 15 bytes hold it all
    // and 14 lose the final 5.
    const case_t cases[] = {{0, nullptr}, {1, ""}, {5, "1024"}, {14, "1024x768x32x7"}, {15, "1024x768x32x75"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[32];
        // The filler makes any byte written past the size visible in the last loop.
        std::memset(buffer, '#', sizeof buffer);
        mode.format_mode(buffer, c.size);
        // Size 0 has to skip this block, since c.size - 1 would wrap around to a huge unsigned
        // value.
        if (c.text) {
            EXPECT_EQ(std::string(buffer, c.size - 1), c.text);
            EXPECT_EQ(buffer[c.size - 1], '\0');
        }
        for (unsigned i = c.size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
    }
    mode.format_mode(nullptr, 16);  // nothing to write into
}

}  // namespace
}  // namespace zelvo
