/*
 * Pins down the size arithmetic for images: how many mip levels a size has, how many pixels and
 * bytes a chain takes, and which power of two size replaces an unsuitable one. The tests are
 * tables of inputs and results, with zero sides, sides of 1 and the largest 16-bit sides among
 * them.
 */
#include <gtest/gtest.h>

#include "zxcore/image/hbmp.h"

using namespace zelvo;

TEST(hbmp_sizes, mip_count)
{
    struct mip_case_t {
        unsigned width, height, levels;
    };
    // The larger side decides, as if rounded up to a power of two: 3 counts as 4 and has 3 levels,
    // 257 counts as 512 and has 10. A size of 0 still has one level.
    const mip_case_t cases[] = {
        {1, 1, 1}, {0, 0, 1}, {2, 1, 2}, {3, 3, 3}, {4, 4, 3}, {5, 1, 4},
        {256, 64, 9}, {64, 256, 9}, {257, 1, 10}, {65535, 1, 17},
    };
    for (const mip_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(hbmp_mip_count(c.width, c.height), c.levels);
    }
    EXPECT_EQ(hbmp_mip_count(256u), 9u);
    EXPECT_EQ(hbmp_mip_count(257u), 10u);
}

TEST(hbmp_sizes, pixel_count_and_memory)
{
    EXPECT_EQ(hbmp_pixel_count(4, 2, 3), 11u);  // 8 + 2 + 1
    EXPECT_EQ(hbmp_pixel_count(4, 2, 0), 0u);
    EXPECT_EQ(hbmp_pixel_count(1, 8, 4), 8u + 4 + 2 + 1);
    // Sides halve rounding down and stop at 1: 5 x 3, 2 x 1, 1 x 1 and 1 x 1 again.
    EXPECT_EQ(hbmp_pixel_count(5, 3, 4), 15u + 2 + 1 + 1);
    EXPECT_EQ(hbmp_pixel_count(65535, 65535, 1), size_t(65535) * 65535);

    // One byte per pixel plus 256 palette entries of 4 bytes. The palette counts once for the
    // chain, and even when there are no levels.
    EXPECT_EQ(hbmp_mem_size(4, 2, 3, HBMP_PAL_RGBA), 11u + 1024);
    EXPECT_EQ(hbmp_mem_size(4, 2, 3, HBMP_PAL_RGB), 11u + 768);
    EXPECT_EQ(hbmp_mem_size(4, 2, 0, HBMP_PAL_RGB), 768u);
    EXPECT_EQ(hbmp_mem_size(4, 2, 3, HBMP_RGBA), 44u);
    EXPECT_EQ(hbmp_mem_size(4, 4, 3, HBMP_DXT1), 0u);
    // The result, 17179344900, does not fit 32 bits. The cast comes first because 65535 * 65535
    // already overflows an int.
    EXPECT_EQ(hbmp_mem_size(65535, 65535, 1, HBMP_RGBA), size_t(65535) * 65535 * 4);
}

TEST(hbmp_sizes, pixel_size_of_every_type)
{
    // Indexed by the numeric value of the type, so a change to the order of the enum must be made
    // here too.
    const unsigned sizes[] = {0, 3, 4, 3, 4, 1, 2, 0, 1, 1, 2, 4, 4, 2, 2, 0, 0, 0};
    for (int type = 0; type < 18; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(hbmp_pixel_size(hbmp_type_t(type)), sizes[type]);
    }
    EXPECT_EQ(hbmp_pixel_size(hbmp_type_t(18)), 0u);
    EXPECT_EQ(hbmp_pixel_size(hbmp_type_t(-1)), 0u);
}

TEST(hbmp_sizes, build_compatible)
{
    struct compatible_case_t {
        uint16_t width, height;
        bool square;
        bool needed;
        uint16_t out_width, out_height;
    };
    // Each side goes up to the next power of two, and a square takes the larger. 40000 comes down
    // to 32768 instead, since 65536 does not fit a 16-bit side.
    const compatible_case_t cases[] = {
        {300, 200, false, true, 512, 256},
        {300, 200, true, true, 512, 512},
        {256, 128, false, false, 0, 0},
        {256, 128, true, true, 256, 256},
        {64, 64, true, false, 0, 0},
        {1, 3, false, true, 1, 4},
        {0, 16, false, true, 1, 16},
        {40000, 2, false, true, 32768, 2},
    };
    for (const compatible_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " square " << c.square);
        hbmp_t in;
        in.width = c.width;
        in.height = c.height;
        // Differs from the 1 expected in the result, so a copied count would show.
        in.mip_count = 5;
        in.type = HBMP_BGR;
        hbmp_t out;
        // Depth and data are only markers here, to show that the call leaves them alone.
        out.depth = 7;
        out.data = &in;
        ASSERT_EQ(hbmp_build_compatible(&out, &in, c.square), c.needed);
        if (!c.needed) {
            EXPECT_EQ(out.width, 0);
            EXPECT_EQ(out.type, HBMP_NONE);
            continue;
        }
        EXPECT_EQ(out.width, c.out_width);
        EXPECT_EQ(out.height, c.out_height);
        EXPECT_EQ(out.mip_count, 1);
        EXPECT_EQ(out.type, HBMP_BGR);
        EXPECT_EQ(out.depth, 7);         // only the header fields it describes
        EXPECT_EQ(out.data, &in);
    }
}
