/*
 * Exercises the row converters, which reorder, add or drop channels for a given number of pixels,
 * and the per-channel product of two packed colours. Small distinct byte values show where each
 * channel ends up, and guard bytes show that nothing is written beyond the row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zxcore/image/pixel_rows.h"

using namespace zelvo;

namespace {

typedef std::vector<uint8_t> bytes_t;
// Destination, source, then the count in pixels, not bytes.
typedef void (*row_fn)(void*, const void*, unsigned);

}  // namespace

TEST(pixel_rows, conversions)
{
    struct row_case_t {
        const char* name;
        row_fn convert;
        bytes_t source;
        bytes_t expected;
    };
    // Going from three channels to four sets alpha to 255. Going back drops alpha, and the
    // four-channel swap carries it over.
    const row_case_t cases[] = {
        {"rgb_rgba", rgb_rgba, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"rgba_rgb", rgba_rgb, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}},
        {"rgb_bgra", rgb_bgra, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 255, 6, 5, 4, 255}},
        {"rgba_bgra", rgba_bgra, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"rgb_bgr", rgb_bgr, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
    };
    for (const row_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // One guard pixel's worth of bytes behind the row: count pixels and no more.
        bytes_t out(c.expected.size() + 4, 0xEE);
        c.convert(out.data(), c.source.data(), 2);
        EXPECT_EQ(bytes_t(out.begin(), out.begin() + c.expected.size()), c.expected);
        EXPECT_EQ(bytes_t(out.end() - 4, out.end()), bytes_t(4, 0xEE));

        // A count of 0 must leave the destination untouched.
        bytes_t none(8, 0xEE);
        c.convert(none.data(), c.source.data(), 0);
        EXPECT_EQ(none, bytes_t(8, 0xEE));
    }
}

TEST(pixel_rows, swaps_are_their_own_inverse_in_place)
{
    bytes_t rgba = {10, 20, 30, 40, 50, 60, 70, 80};
    // Source and destination are the same row, so a converter must read a pixel's red and blue
    // before overwriting either.
    rgba_bgra(rgba.data(), rgba.data(), 2);
    EXPECT_EQ(rgba, (bytes_t{30, 20, 10, 40, 70, 60, 50, 80}));
    rgba_bgra(rgba.data(), rgba.data(), 2);
    EXPECT_EQ(rgba, (bytes_t{10, 20, 30, 40, 50, 60, 70, 80}));

    bytes_t rgb = {1, 2, 3, 4, 5, 6};
    rgb_bgr(rgb.data(), rgb.data(), 2);
    rgb_bgr(rgb.data(), rgb.data(), 2);
    EXPECT_EQ(rgb, (bytes_t{1, 2, 3, 4, 5, 6}));
}

TEST(pixel_rows, rgb_scale)
{
    struct scale_case_t {
        uint32_t a, b, expected;
    };
    // Each of the four channels is a * b / 255, rounded down: 0x40 * 0x80 is 8192, and 8192 / 255
    // gives 32, or 0x20.
    const scale_case_t cases[] = {
        {0x80FF40FF, 0xFF808080, 0x80802080},
        {0x12345678, 0xFFFFFFFF, 0x12345678},  // 255 keeps every channel
        {0x12345678, 0x00000000, 0x00000000},
        {0xFFFFFFFF, 0x01FE7F80, 0x01FE7F80},
        {0x01010101, 0xFEFEFEFE, 0x00000000},  // 254 / 255 rounds down
        {0xFF00FF00, 0xFF00FF00, 0xFF00FF00},
    };
    for (const scale_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " x " << c.b);
        EXPECT_EQ(rgb_scale(c.a, c.b), c.expected);
        // The order of the factors must not matter.
        EXPECT_EQ(rgb_scale(c.b, c.a), c.expected);
    }
}
