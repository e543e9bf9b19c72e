/*
 * Checks the in-memory pixel operations against bytes worked out by hand. Each test builds small
 * images in byte vectors, runs one operation and compares the whole result or chosen pixels.
 * Destinations are mostly preset to 0xEE, so a byte that should have been left alone, or one that
 * should have been written, shows up. Refusals that must be reported are also checked through a
 * captured log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zxcore/image/hbmp_pixels.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

namespace {

typedef std::vector<uint8_t> bytes_t;

// Reads a pixel the way hbmp_copy defines its masks, whatever the host's byte order. bytes must
// not exceed 4, or the shift would leave the 32-bit value.
uint32_t read_le(const uint8_t* p, unsigned bytes)
{
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= uint32_t(p[i]) << (8 * i);
    return value;
}

}  // namespace

TEST(hbmp_flip, turns_rows_of_byte_formats_upside_down)
{
    bytes_t rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};  // 2 x 3 RGB
    hbmp_flip(HBMP_RGB, 2, 3, rows.data());
    // A row is 6 bytes. Three rows have one pair to swap, so the middle row, 7 to 12, stays.
    EXPECT_EQ(rows, (bytes_t{13, 14, 15, 16, 17, 18, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));

    bytes_t four = {1, 2, 3, 4, 5, 6, 7, 8};  // 1 x 2 BGRA
    hbmp_flip(HBMP_BGRA, 1, 2, four.data());
    EXPECT_EQ(four, (bytes_t{5, 6, 7, 8, 1, 2, 3, 4}));

    // Grey lies outside the types that flip. Its three rows differ, so a flip would show as 3, 2,
    // 1.
    bytes_t grey = {1, 2, 3};
    hbmp_flip(HBMP_GREY, 1, 3, grey.data());
    EXPECT_EQ(grey, (bytes_t{1, 2, 3}));
    bytes_t one_row = {1, 2, 3, 4, 5, 6};
    hbmp_flip(HBMP_RGB, 2, 1, one_row.data());
    EXPECT_EQ(one_row, (bytes_t{1, 2, 3, 4, 5, 6}));
}

TEST(hbmp_build_mips, averages_two_by_two_truncating)
{
    // 2 x 2 RGBA; the chain has room for the 1 x 1 level.
    bytes_t chain = {1, 0, 255, 10, 2, 0, 255, 20, 3, 0, 255, 30, 5, 3, 254, 41, 0xEE, 0xEE, 0xEE, 0xEE};
    hbmp_build_mips(chain.data(), HBMP_RGBA, 2, 2);
    // The sums are 11, 3, 1019 and 101; a quarter of each, cut, is 2, 0, 254 and 25. Rounding to
    // nearest would give 3, 1 and 255 for the first three.
    EXPECT_EQ(bytes_t(chain.begin() + 16, chain.end()), (bytes_t{2, 0, 254, 25}));
}

TEST(hbmp_build_mips, chains_of_odd_sizes)
{
    // 5 x 3 RGB, channel 0 = 10x + 100y: levels 2 x 1, 1 x 1, 1 x 1.
    const unsigned width = 5, height = 3;
    bytes_t chain(hbmp_mem_size(width, height, hbmp_mip_count(width, height), HBMP_RGB), 0xEE);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            uint8_t* p = &chain[(y * width + x) * 3];
            // The largest value is 40 + 200 = 240, so nothing wraps in a byte.
            p[0] = uint8_t(10 * x + 100 * y);
            p[1] = 7;
            p[2] = uint8_t(x);
        }
    }
    hbmp_build_mips(chain.data(), HBMP_RGB, width, height);
    const uint8_t* mips = &chain[width * height * 3];
    // The first pixel averages 0, 10, 100 and 110 to 55, the second 20, 30, 120 and 130 to 75;
    // column 4 and row 2 are not used. The next level has one row, taken twice: (55 + 75 + 55 +
    // 75) / 4 = 65. The last level repeats it, its one pixel being all four neighbours.
    EXPECT_EQ(bytes_t(mips, mips + 12), (bytes_t{55, 7, 0, 75, 7, 2, 65, 7, 1, 65, 7, 1}));

    // 6 x 1 grey-like RGB: neighbours are the right pixels (no wrapping at 6 or 3).
    bytes_t row(hbmp_mem_size(6, 1, hbmp_mip_count(6, 1), HBMP_RGB), 0xEE);
    // The widths are 6, 3, 1 and 1, which makes 11 pixels of 3 bytes.
    ASSERT_EQ(row.size(), (6u + 3 + 1 + 1) * 3);
    for (unsigned x = 0; x < 6; ++x) row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = uint8_t(10 * x);
    hbmp_build_mips(row.data(), HBMP_RGB, 6, 1);
    // Pairs 0 and 10, 20 and 30, 40 and 50 give 5, 25 and 45. The level of 3 yields one pixel from
    // 5 and 25, so 15, and its third pixel is dropped; the last level copies 15.
    const uint8_t expected[] = {5, 25, 45, 15, 15};
    for (unsigned i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The mips start at byte 18, behind the 6 pixels of level 0.
        EXPECT_EQ(row[18 + i * 3], expected[i]);
        EXPECT_EQ(row[18 + i * 3 + 2], expected[i]);
    }
}

TEST(hbmp_build_mips, tall_power_of_two_chain)
{
    // 1 x 4 BGR: the side of 1 pairs its one pixel with itself.
    bytes_t chain(hbmp_mem_size(1, 4, 3, HBMP_BGR), 0);
    const uint8_t column[4] = {0, 40, 80, 121};
    for (unsigned y = 0; y < 4; ++y) chain[y * 3] = column[y];
    hbmp_build_mips(chain.data(), HBMP_BGR, 1, 4);
    // Levels of 4, 2 and 1 pixels put the mips at bytes 12, 15 and 18. 0 and 40 average to 20; 80
    // and 121, each counted twice, sum to 402 and cut to 100; then 20 and 100 give 60.
    EXPECT_EQ(chain[12], 20);
    EXPECT_EQ(chain[15], 100);
    EXPECT_EQ(chain[18], 60);
}

TEST(hbmp_resample, nearest_neighbour_of_a_gradient)
{
    // 8 x 2 RGB gradient, channel 0 = 30x, channel 1 = 100y.
    bytes_t source(8 * 2 * 3);
    for (unsigned y = 0; y < 2; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            source[(y * 8 + x) * 3] = uint8_t(30 * x);
            source[(y * 8 + x) * 3 + 1] = uint8_t(100 * y);
        }
    }
    hbmp_t in;
    in.width = 8;
    in.height = 2;
    in.type = HBMP_RGB;
    in.data = source.data();

    struct resample_case_t {
        uint16_t width, height;
        std::vector<unsigned> xs, ys;  // the source pixels taken
    };
    // Going from 8 pixels to 3, the fixed-point step is 524288 / 3 = 174762, about 2.67, so the
    // positions 0, 2.67 and 5.33 take pixels 0, 2 and 5. Going to 16 the step is one half and each
    // pixel is taken twice.
    const resample_case_t cases[] = {
        {3, 1, {0, 2, 5}, {0}},
        {16, 4, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}, {0, 0, 1, 1}},
        {8, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}},
        {1, 1, {0}, {0}},
    };
    for (const resample_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        bytes_t target(size_t(c.width) * c.height * 3, 0xEE);
        hbmp_t out;
        out.width = c.width;
        out.height = c.height;
        // Only the pixel size has to match. Bytes are moved as they are, with no exchange of red
        // and blue, which is why channel 0 is still expected to hold 30x below.
        out.type = HBMP_BGR;  // same pixel size
        out.data = target.data();
        hbmp_resample(&out, &in);
        for (unsigned y = 0; y < c.height; ++y) {
            for (unsigned x = 0; x < c.width; ++x) {
                const uint8_t* p = &target[(y * c.width + x) * 3];
                EXPECT_EQ(p[0], 30 * c.xs[x]) << x << "," << y;
                EXPECT_EQ(p[1], 100 * c.ys[y]) << x << "," << y;
            }
        }
    }
}

TEST(hbmp_resample, refuses_mismatched_or_empty_images)
{
    bytes_t source(4 * 4, 1);
    hbmp_t in;
    in.width = 2;
    in.height = 2;
    in.type = HBMP_RGBA;
    in.data = source.data();
    // Room for 2 x 2 pixels of 3 bytes, the destination's own type; four pixels of the source's
    // size would need 16.
    bytes_t target(4 * 3, 0xEE);
    hbmp_t out;
    out.width = 2;
    out.height = 2;
    out.type = HBMP_RGB;  // 3 bytes against the source's 4
    out.data = target.data();
    hbmp_resample(&out, &in);
    EXPECT_EQ(target, bytes_t(12, 0xEE));

    // The types now agree, so the zero width alone has to stop the call.
    out.type = HBMP_RGBA;
    out.width = 0;
    hbmp_resample(&out, &in);
    // Now the source is the empty one, while the destination, 1 x 2 pixels of 4 bytes, fits the 12
    // bytes of target.
    in.width = 0;
    out.width = 1;
    hbmp_resample(&out, &in);
    EXPECT_EQ(target, bytes_t(12, 0xEE));
}

TEST(hbmp_convert, supported_pairs)
{
    // A palette whose entry i is (i, 255 - i, i / 2, 200).
    bytes_t palette_rgb, palette_rgba;
    for (unsigned i = 0; i < 256; ++i) {
        // The alpha of 200 differs from both 255 and the 0xEE preset, so an expected 200 can only
        // have come from the palette.
        const uint8_t entry[4] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 200};
        palette_rgb.insert(palette_rgb.end(), entry, entry + 3);
        palette_rgba.insert(palette_rgba.end(), entry, entry + 4);
    }
    // Lays out a paletted source as hbmp_convert reads it: 256 entries, then one index per pixel.
    // Two pixels make 768 + 2 = 770 bytes with a 3-byte palette and 1026 with a 4-byte one.
    auto with_palette = [](const bytes_t& palette, bytes_t indices) {
        bytes_t out = palette;
        out.insert(out.end(), indices.begin(), indices.end());
        return out;
    };

    struct convert_case_t {
        const char* name;
        hbmp_type_t to, from;
        bytes_t source;
        bytes_t destination;  // before
        bytes_t expected;     // after
    };
    // Index 10 looks up 10, 245, 5 and index 255 looks up 255, 0, 127. The alphas 77 and 88 are
    // preset to show that a 3-byte source leaves them alone. In the unsupported cases the expected
    // bytes equal the preset ones.
    const convert_case_t cases[] = {
        {"rgb to rgb", HBMP_RGB, HBMP_RGB, {1, 2, 3, 4, 5, 6}, bytes_t(6, 0xEE), {1, 2, 3, 4, 5, 6}},
        {"rgb to rgba keeps alpha", HBMP_RGBA, HBMP_RGB, {1, 2, 3, 4, 5, 6},
         {0, 0, 0, 77, 0, 0, 0, 88}, {1, 2, 3, 77, 4, 5, 6, 88}},
        {"rgba to rgba", HBMP_RGBA, HBMP_RGBA, {1, 2, 3, 4, 5, 6, 7, 8}, bytes_t(8, 0xEE),
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"bgr to rgb", HBMP_RGB, HBMP_BGR, {1, 2, 3, 4, 5, 6}, bytes_t(6, 0xEE), {3, 2, 1, 6, 5, 4}},
        {"bgr to rgba keeps alpha", HBMP_RGBA, HBMP_BGR, {1, 2, 3, 4, 5, 6},
         {0, 0, 0, 77, 0, 0, 0, 88}, {3, 2, 1, 77, 6, 5, 4, 88}},
        {"palette rgb to rgb", HBMP_RGB, HBMP_PAL_RGB, with_palette(palette_rgb, {10, 255}),
         bytes_t(6, 0xEE), {10, 245, 5, 255, 0, 127}},
        {"palette rgba to rgba", HBMP_RGBA, HBMP_PAL_RGBA, with_palette(palette_rgba, {10, 255}),
         bytes_t(8, 0xEE), {10, 245, 5, 200, 255, 0, 127, 200}},
        {"palette rgba to rgb", HBMP_RGB, HBMP_PAL_RGBA, with_palette(palette_rgba, {10, 255}),
         bytes_t(6, 0xEE), {10, 245, 5, 255, 0, 127}},
        {"palette rgb to itself", HBMP_PAL_RGB, HBMP_PAL_RGB, with_palette(palette_rgb, {10, 255}),
         bytes_t(770, 0xEE), with_palette(palette_rgb, {10, 255})},
        {"palette rgba to itself", HBMP_PAL_RGBA, HBMP_PAL_RGBA, with_palette(palette_rgba, {3, 4}),
         bytes_t(1026, 0xEE), with_palette(palette_rgba, {3, 4})},
        {"32-bit to itself", HBMP_ARGB8888, HBMP_ARGB8888, {1, 2, 3, 4, 5, 6, 7, 8}, bytes_t(8, 0xEE),
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"16-bit to itself", HBMP_ARGB4444, HBMP_ARGB4444, {1, 2, 3, 4}, bytes_t(4, 0xEE), {1, 2, 3, 4}},
        {"rgba to rgb is not supported", HBMP_RGB, HBMP_RGBA, {1, 2, 3, 4, 5, 6, 7, 8},
         bytes_t(6, 0xEE), bytes_t(6, 0xEE)},
        {"rgba to bgra is not supported", HBMP_BGRA, HBMP_RGBA, {1, 2, 3, 4, 5, 6, 7, 8},
         bytes_t(8, 0xEE), bytes_t(8, 0xEE)},
        {"565 is not supported", HBMP_RGB565, HBMP_RGB565, {1, 2, 3, 4}, bytes_t(4, 0xEE),
         bytes_t(4, 0xEE)},
        {"grey is not supported", HBMP_GREY, HBMP_GREY, {1, 2}, bytes_t(2, 0xEE), bytes_t(2, 0xEE)},
    };
    for (const convert_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        bytes_t destination = c.destination;
        // Each case is a single level of 2 x 1 pixels, and its source is exactly as long as that
        // chain needs.
        hbmp_convert(destination.data(), c.source.data(), c.to, c.from, 2, 1, 1, 1, c.source.size());
        EXPECT_EQ(destination, c.expected);
    }
}

TEST(hbmp_convert, skips_the_first_source_levels)
{
    // A 4 x 2 RGB chain of 3 levels (8 + 2 + 1 pixels); pixel i holds i, i, i.
    bytes_t source;
    for (unsigned i = 0; i < 11; ++i) source.insert(source.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    bytes_t destination(3 * 4, 0xEE);
    // The sides describe the source's first level, not the destination's. One level of 8 pixels is
    // skipped, so the output starts with pixel 8; the alpha bytes keep their preset 0xEE.
    hbmp_convert(destination.data(), source.data(), HBMP_RGBA, HBMP_RGB, 4, 2, 2, 3, source.size());
    EXPECT_EQ(destination, (bytes_t{8, 8, 8, 0xEE, 9, 9, 9, 0xEE, 10, 10, 10, 0xEE}));

    // Palette formats skip indices behind the palette.
    bytes_t paletted(768, 0);
    // Only red is set, so a looked-up colour names the palette entry it came from.
    for (unsigned i = 0; i < 256; ++i) paletted[i * 3] = uint8_t(i);
    for (unsigned i = 0; i < 11; ++i) paletted.push_back(uint8_t(100 + i));
    bytes_t last(3, 0xEE);
    // Two levels are skipped, 8 + 2 = 10 indices, all counted from the end of the palette. The
    // index left is 110, whose entry is 110, 0, 0.
    hbmp_convert(last.data(), paletted.data(), HBMP_RGB, HBMP_PAL_RGB, 4, 2, 1, 3, paletted.size());
    EXPECT_EQ(last, (bytes_t{110, 0, 0}));
}

TEST(hbmp_convert, more_destination_than_source_levels_converts_nothing)
{
    capture_log_t log;
    bytes_t source(12, 1);
    bytes_t destination(12, 0xEE);
    // The source holds its one level of 12 bytes in full, so the level counts are the only thing
    // wrong.
    hbmp_convert(destination.data(), source.data(), HBMP_RGB, HBMP_RGB, 2, 2, 3, 1, source.size());
    EXPECT_EQ(destination, bytes_t(12, 0xEE));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
}

TEST(hbmp_convert, a_source_shorter_than_its_chain_is_refused)
{
    struct short_case_t {
        const char* name;
        hbmp_type_t from, to;
        size_t given, needed;
    };
    // 4 x 2 with 2 levels: 8 + 2 pixels.
    const short_case_t cases[] = {
        {"rgb", HBMP_RGB, HBMP_RGBA, 29, 30},
        {"palette rgb", HBMP_PAL_RGB, HBMP_RGB, 777, 778},
        {"palette rgba", HBMP_PAL_RGBA, HBMP_RGBA, 1024, 1034},
    };
    for (const short_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer really has all the needed bytes; only the size passed in is short. A
        // conversion that ignored that size would fail the comparison instead of reading outside
        // the vector.
        bytes_t source(c.needed, 1);
        // Sized for the 4-byte destinations; the RGB one would fill just 30 of the 40 bytes.
        bytes_t destination(10 * 4, 0xEE);
        capture_log_t log;
        hbmp_convert(destination.data(), source.data(), c.to, c.from, 4, 2, 2, 2, c.given);
        EXPECT_EQ(destination, bytes_t(10 * 4, 0xEE));
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
        // The same call with the exact size must go through, which pins the limit from both sides.
        hbmp_convert(destination.data(), source.data(), c.to, c.from, 4, 2, 2, 2, c.needed);
        EXPECT_NE(destination, bytes_t(10 * 4, 0xEE)) << "the whole chain converts";
    }
}

TEST(hbmp_convert, to_s3tc_reports_that_there_is_no_compressor)
{
    capture_log_t log;
    bytes_t source(16 * 4, 1);
    bytes_t destination(8, 0xEE);
    // 4 x 4 RGBA is 64 bytes, all present, so a short source can not be the cause of the error.
    hbmp_convert(destination.data(), source.data(), HBMP_DXT1, HBMP_RGBA, 4, 4, 1, 1, source.size());
    EXPECT_EQ(destination, bytes_t(8, 0xEE));
    EXPECT_TRUE(log.contains("hbmp_compress_s3tc() is not implemented.", message_t::TYPE_ERROR));
}

// Every bit-mask format to and from 32-bit RGBA: one colour (255, 128, 8, 128) packed by
// hand, and what comes back (the bits below each destination channel's width are lost).
TEST(hbmp_copy, every_format_to_and_from_rgba)
{
    const uint32_t rgba[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000u};
    struct format_case_t {
        const char* name;
        unsigned bytes;
        uint32_t masks[4];
        uint32_t packed;
        uint32_t back;
    };
    // For rgb565, red 255 keeps 31 (0xF800), green 128 keeps 32 (0x400) and blue 8 keeps 1,
    // together 0xFC01. Coming back, 31 moves up to 0xF8 and the missing alpha reads 0. In argb4444
    // blue 8 is below the lowest bit kept, so it is lost.
    const format_case_t cases[] = {
        {"rgb565", 2, {0xF800, 0x7E0, 0x1F, 0}, 0xFC01, 0x000880F8},
        {"argb1555", 2, {0x7C00, 0x3E0, 0x1F, 0x8000}, 0xFE01, 0x800880F8},
        {"xrgb1555", 2, {0x7C00, 0x3E0, 0x1F, 0}, 0x7E01, 0x000880F8},
        {"argb4444", 2, {0xF00, 0xF0, 0xF, 0xF000}, 0x8F80, 0x800080F0},
        {"argb8888", 4, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 0x80FF8008, 0x800880FF},
        {"xrgb8888", 4, {0xFF0000, 0xFF00, 0xFF, 0}, 0x00FF8008, 0x000880FF},
        {"bgr", 3, {0xFF0000, 0xFF00, 0xFF, 0}, 0xFF8008, 0xFF0880FF},
        {"rgb", 3, {0xFF, 0xFF00, 0xFF0000, 0}, 0x0880FF, 0xFF0880FF},
        {"rgba", 4, {0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, 0x800880FF, 0x800880FF},
    };
    // 2 x 2 pixels: the colour, black, white, and the colour again.
    const uint8_t source[16] = {0xFF, 0x80, 0x08, 0x80, 0, 0, 0, 0, 255, 255, 255, 255,
                                0xFF, 0x80, 0x08, 0x80};
    for (const format_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t* m = c.masks;
        bytes_t packed(4 * c.bytes, 0xEE);
        hbmp_copy(packed.data(), source, 2, 2, 2 * c.bytes, 8, m[0], m[1], m[2], m[3], rgba[0],
                  rgba[1], rgba[2], rgba[3], c.bytes, 4);
        EXPECT_EQ(read_le(&packed[0], c.bytes), c.packed);
        // Pixel 3 ends the second row, so it is right only if both pitches were applied.
        EXPECT_EQ(read_le(&packed[3 * c.bytes], c.bytes), c.packed);
        // The black source pixel has alpha 0 too, hence no bit at all is set.
        EXPECT_EQ(read_le(&packed[c.bytes], c.bytes), 0u);
        uint32_t full = 0;
        for (uint32_t mask : c.masks) full |= mask;
        // White sets every bit of every mask; a bit that no mask covers, such as the top one of
        // xrgb1555, has to be written as 0.
        EXPECT_EQ(read_le(&packed[2 * c.bytes], c.bytes), full);

        uint8_t back[16];
        // Preset so that an alpha of 0 coming back must have been written.
        std::memset(back, 0xEE, sizeof(back));
        hbmp_copy(back, packed.data(), 2, 2, 8, 2 * c.bytes, rgba[0], rgba[1], rgba[2], rgba[3],
                  m[0], m[1], m[2], m[3], 4, c.bytes);
        EXPECT_EQ(read_le(back, 4), c.back);
        EXPECT_EQ(read_le(back + 12, 4), c.back);
        // Black returns with alpha 0, except from the 3-byte formats, whose pixels are always made
        // opaque.
        EXPECT_EQ(read_le(back + 4, 4), c.bytes == 3 ? 0xFF000000u : 0u);
    }
}

TEST(hbmp_copy, white_565_into_32_bits)
{
    const uint8_t white[2] = {0xFF, 0xFF};
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    hbmp_copy(out, white, 1, 1, 4, 2, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 0xF800, 0x7E0, 0x1F,
              0, 4, 2);
    // Bits are moved and the low ones stay 0, so 31 becomes 0xF8 and 63 becomes 0xFC. widen_565 in
    // the S3TC decoder repeats the top bits instead and gets 255. The source's alpha mask is 0, so
    // alpha is 0 as well.
    EXPECT_EQ(read_le(out, 4), 0x00F8FCF8u);
}

TEST(hbmp_copy, three_byte_source_gives_opaque_alpha)
{
    const uint8_t black[3] = {0, 0, 0};
    struct alpha_case_t {
        uint32_t alpha_mask;
        unsigned bytes;
        uint32_t expected;
    };
    // Opaque means the top 8 bits of the mask: the 12-bit mask 0xFFF00000 yields 0xFF000000,
    // narrower masks are filled whole, and a mask of 0 gets nothing.
    const alpha_case_t cases[] = {
        {0x8000, 2, 0x8000}, {0xF000, 2, 0xF000}, {0xFF000000u, 4, 0xFF000000u},
        {0xFFF00000u, 4, 0xFF000000u}, {0, 4, 0},
    };
    for (const alpha_case_t& c : cases) {
        SCOPED_TRACE(c.alpha_mask);
        uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        // With a black source the colour channels add no bits, so the value read back is the alpha
        // alone.
        hbmp_copy(out, black, 1, 1, 4, 3, 0xF00, 0xF0, 0xF, c.alpha_mask, 0xFF, 0xFF00,
                  0xFF0000, 0, c.bytes, 3);
        EXPECT_EQ(read_le(out, c.bytes), c.expected);
    }
}

TEST(hbmp_copy, pitches_and_unsupported_sizes)
{
    // 1 x 2 RGB into 16-bit rows of pitch 6: the padding stays.
    const uint8_t source[8] = {255, 0, 0, 0xAA, 0, 0, 255, 0xAA};
    bytes_t out(12, 0xEE);
    hbmp_copy(out.data(), source, 1, 2, 6, 4, 0xF800, 0x7E0, 0x1F, 0, 0xFF, 0xFF00, 0xFF0000, 0,
              2, 3);
    // Red becomes 0xF800, stored as 00 F8, and blue 0x001F, stored as 1F 00. Each row uses 2 of
    // its 6 bytes, and the source's 0xAA bytes are stepped over by its pitch of 4.
    EXPECT_EQ(out, (bytes_t{0x00, 0xF8, 0xEE, 0xEE, 0xEE, 0xEE, 0x1F, 0x00, 0xEE, 0xEE, 0xEE, 0xEE}));

    struct size_pair_t {
        unsigned destination, source;
    };
    // Destination size first, then source size. The 8-byte buffers hold one pixel even of the
    // largest size listed.
    const size_pair_t unsupported[] = {{2, 2}, {4, 1}, {1, 4}, {8, 4}, {4, 0}};
    for (const size_pair_t& p : unsupported) {
        SCOPED_TRACE(testing::Message() << p.source << " to " << p.destination);
        uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        bytes_t target(8, 0xEE);
        hbmp_copy(target.data(), in, 1, 1, 8, 8, 0xFF, 0xFF00, 0, 0, 0xFF, 0xFF00, 0, 0,
                  p.destination, p.source);
        EXPECT_EQ(target, bytes_t(8, 0xEE));
    }
}

TEST(hbmp_fill, writes_byte_formats_into_a_surface)
{
    // 2 x 1 RGB and BGRA into a 32-bit BGRA surface (masks 0xFF0000 red ... 0xFF000000 alpha)
    // with a pitch of 12.
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    bytes_t surface(12, 0xEE);
    hbmp_fill(surface.data(), rgb, HBMP_RGB, 2, 1, 12, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 32, 0);
    // Red 1 goes to bits 16 to 23 and so to the third byte. The alpha is 255 because the source
    // has 3 bytes per pixel, and the last 4 bytes of the pitch stay as they were.
    EXPECT_EQ(surface, (bytes_t{3, 2, 1, 255, 6, 5, 4, 255, 0xEE, 0xEE, 0xEE, 0xEE}));

    const uint8_t bgra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    bytes_t same(8, 0xEE);
    hbmp_fill(same.data(), bgra, HBMP_BGRA, 2, 1, 8, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 32, 0);
    // The source's layout already matches the surface's masks, so its bytes, alpha included, come
    // out unchanged.
    EXPECT_EQ(same, (bytes_t{1, 2, 3, 4, 5, 6, 7, 8}));

    const uint8_t rgba[4] = {0xFF, 0x80, 0x08, 0x80};
    bytes_t small(2, 0xEE);
    hbmp_fill(small.data(), rgba, HBMP_RGBA, 1, 1, 2, 0xF00, 0xF0, 0xF, 0xF000, 16, 0);
    // The same colour and masks as the argb4444 case of the hbmp_copy test, so the same packed
    // value.
    EXPECT_EQ(read_le(small.data(), 2), 0x8F80u);
}

TEST(hbmp_fill, copies_s3tc_blocks_and_ignores_other_types)
{
    const uint8_t blocks[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    bytes_t surface(10, 0xEE);
    // The size of 9 alone decides how much is copied, neither the sides nor the pitch nor whole
    // blocks; the tenth byte proves it.
    hbmp_fill(surface.data(), blocks, HBMP_DXT5, 4, 4, 16, 0, 0, 0, 0, 0, 9);
    EXPECT_EQ(surface, (bytes_t{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE}));

    bytes_t untouched(10, 0xEE);
    // Both calls pass a usable mask, pitch and size, so only the type can be what keeps the
    // surface untouched.
    hbmp_fill(untouched.data(), blocks, HBMP_GREY, 2, 1, 4, 0xFF, 0, 0, 0, 8, 10);
    hbmp_fill(untouched.data(), blocks, HBMP_PAL_RGB, 2, 1, 4, 0xFF, 0, 0, 0, 8, 10);
    EXPECT_EQ(untouched, bytes_t(10, 0xEE));
}
