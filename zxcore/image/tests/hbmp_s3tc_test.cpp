/*
 * Checks the S3TC decoder against blocks built by hand, so each expected pixel can be worked out
 * from the bytes. The helpers assemble a block (an alpha part first for DXT3 and DXT5, then the
 * colour part), decode it into a buffer prefilled with 0xEE and pick pixels out of the tightly
 * packed RGBA result. Single blocks cover the colour and alpha arithmetic, and the later tests
 * cover small levels, mip chains, refused arguments, short sources and the size functions. The
 * refusal tests also read the captured log, because the decoder's result is discarded and only the
 * message and the pixels tell what happened.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "zxcore/image/hbmp_pixels.h"
#include "zxcore/image/hbmp_s3tc.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

namespace {

typedef std::vector<uint8_t> bytes_t;
typedef std::array<uint8_t, 4> pixel_t;

// A colour part: endpoints (5:6:5) and one index byte per row.
bytes_t colour_part(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> rows)
{
    // Both endpoints go low byte first: 0xF800 is stored as 0x00, 0xF8. The rows follow from the
    // top down.
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), rows[0], rows[1], rows[2], rows[3]};
}

// A DXT5 alpha part from endpoints and 16 indices of 3 bits.
bytes_t alpha_part(uint8_t a0, uint8_t a1, const unsigned (&indices)[16])
{
    // The 16 indices fill 48 bits with pixel 0 lowest, and some straddle a byte: index 2 takes
    // bits 6 to 8. Packing them in one integer first avoids handling that split.
    uint64_t bits = 0;
    // The widening comes before the shift because the last index moves up by 45 bits, too far for
    // a 32-bit value. The mask keeps a larger index out of its neighbour's bits.
    for (unsigned i = 0; i < 16; ++i) bits |= uint64_t(indices[i] & 7) << (3 * i);
    bytes_t out = {a0, a1};
    for (unsigned i = 0; i < 6; ++i) out.push_back(uint8_t(bits >> (8 * i)));
    return out;
}

bytes_t join(bytes_t a, const bytes_t& b)
{
    // The first argument is a copy, so the caller's vector stays as it was.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

pixel_t pixel_at(const bytes_t& rgba, unsigned width, unsigned x, unsigned y)
{
    // Rows have no padding: pixel (1, 2) of a 4 wide image starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &rgba[(y * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Decodes one 4 x 4 block.
bytes_t decode(hbmp_type_t type, const bytes_t& block)
{
    // 64 bytes are 16 RGBA pixels. A pixel the decoder skips stays 0xEE in all four channels, a
    // value the block tests never expect.
    bytes_t out(64, 0xEE);
    hbmp_decompress_s3tc(out.data(), block.data(), HBMP_RGBA, type, 4, 4, 1, 1, block.size());
    return out;
}

constexpr uint16_t red565 = 0xF800, blue565 = 0x001F, green565 = 0x07E0;
// Row index byte giving the pixels of a row the indices 0, 1, 2, 3 from the left.
constexpr uint8_t ramp = 0xE4;

}  // namespace

TEST(hbmp_s3tc, dxt1_four_colour_block)
{
    // A row's leftmost pixel uses the lowest two bits. The ramp 0xE4 is 11 10 01 00 in binary and
    // so reads 0, 1, 2, 3.
    bytes_t out = decode(HBMP_DXT1, colour_part(red565, blue565, {ramp, 0x00, 0xFF, 0x1B}));
    // Index 2 is two thirds of the first endpoint and index 3 one third: red gives 2 * 255 / 3 =
    // 170 and 255 / 3 = 85, with blue the other way round.
    const pixel_t colours[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    for (unsigned x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixel_at(out, 4, x, 0), colours[x]);
        EXPECT_EQ(pixel_at(out, 4, x, 1), colours[0]);
        EXPECT_EQ(pixel_at(out, 4, x, 2), colours[3]);
        EXPECT_EQ(pixel_at(out, 4, x, 3), colours[3 - x]);  // 0x1B: 3, 2, 1, 0
    }
}

TEST(hbmp_s3tc, dxt1_rising_endpoints_still_give_four_opaque_colours)
{
    // No three-colour reading: index 2 is two thirds c0, index 3 opaque, not transparent black.
    bytes_t out = decode(HBMP_DXT1, colour_part(blue565, red565, {ramp, ramp, ramp, ramp}));
    const pixel_t colours[4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {85, 0, 170, 255}, {170, 0, 85, 255}};
    for (unsigned y = 0; y < 4; ++y) {
        for (unsigned x = 0; x < 4; ++x) EXPECT_EQ(pixel_at(out, 4, x, y), colours[x]) << x << "," << y;
    }
}

TEST(hbmp_s3tc, dxt1_equal_endpoints_give_that_colour_everywhere)
{
    // 0x8410 widens to (132, 130, 132); every index, 3 included, is that colour, opaque.
    for (uint8_t rows : {uint8_t(0x00), ramp, uint8_t(0xFF)}) {
        SCOPED_TRACE(int(rows));
        bytes_t out = decode(HBMP_DXT1, colour_part(0x8410, 0x8410, {rows, rows, rows, rows}));
        // Repeating the high bits widens the fields: red 16 becomes 128 + 4 = 132, green 32
        // becomes 128 + 2 = 130. The brackets round the pixel keep the macro from splitting it at
        // its commas.
        for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(pixel_at(out, 4, i % 4, i / 4), (pixel_t{132, 130, 132, 255})) << i;
    }
}

TEST(hbmp_s3tc, dxt3_explicit_alpha)
{
    // Alpha nibbles 0 to 15 in pixel order; the colour part always has four colours.
    bytes_t alpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    // The low nibble of a byte belongs to the earlier pixel, so 0x10 gives alpha 0 and then 1. The
    // first endpoint is the smaller one here, and four colours are still expected.
    bytes_t out = decode(HBMP_DXT3, join(alpha, colour_part(0, green565, {ramp, ramp, ramp, ramp})));
    const uint8_t greens[4] = {0, 255, 85, 170};
    for (unsigned i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // A nibble widens by 17, which takes 15 to 255 and 1 to 17.
        EXPECT_EQ(pixel_at(out, 4, i % 4, i / 4), (pixel_t{0, greens[i % 4], 0, uint8_t(i * 17)}));
    }
}

TEST(hbmp_s3tc, dxt5_interpolated_alpha)
{
    // Rising and then falling, so each index is read from two different bit positions.
    const unsigned indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
    struct alpha_case_t {
        uint8_t a0, a1;
        // Alpha by index: 0 and 1 are the endpoints, and index k from 2 up is ((8 - k) * a0 + (k -
        // 1) * a1) / 7, rounded down. For 200 and 60, index 2 is (6 * 200 + 60) / 7 = 180.
        uint8_t values[8];
    };
    const alpha_case_t cases[] = {
        // Eight values whatever the order of the endpoints: index 2 of 0 and 255 is 36.
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 36, 72, 109, 145, 182, 218}},
        {100, 100, {100, 100, 100, 100, 100, 100, 100, 100}},
        {200, 60, {200, 60, 180, 160, 140, 120, 100, 80}},
    };
    for (const alpha_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.a0) << ", " << int(c.a1));
        bytes_t out = decode(HBMP_DXT5, join(alpha_part(c.a0, c.a1, indices), colour_part(red565, 0, {0, 0, 0, 0})));
        for (unsigned i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pixel_at(out, 4, i % 4, i / 4), (pixel_t{255, 0, 0, c.values[indices[i]]}));
        }
    }
}

TEST(hbmp_s3tc, two_by_two_level_writes_only_its_pixels)
{
    // A block keeps four entries per row even when the level is 2 wide, so the level's second row
    // starts at entry 4. Pixel (1, 1) is entry 5, which holds index 1 and therefore alpha 20.
    const unsigned indices[16] = {1, 0, 0, 0, 0, 1, 0, 0};
    // The colour rows work the same way: 0x04 gives indices 0, 1 and 0x01 gives 1, 0. The lower
    // two rows lie outside the level.
    bytes_t block = join(alpha_part(10, 20, indices), colour_part(red565, blue565, {0x04, 0x01, 0xFF, 0xFF}));
    bytes_t out(2 * 2 * 4, 0xEE);  // exactly the level: anything written past it is caught
    hbmp_decompress_s3tc(out.data(), block.data(), HBMP_RGBA, HBMP_DXT5, 2, 2, 1, 1, block.size());
    EXPECT_EQ(pixel_at(out, 2, 0, 0), (pixel_t{255, 0, 0, 20}));
    EXPECT_EQ(pixel_at(out, 2, 1, 0), (pixel_t{0, 0, 255, 10}));
    EXPECT_EQ(pixel_at(out, 2, 0, 1), (pixel_t{0, 0, 255, 10}));
    EXPECT_EQ(pixel_at(out, 2, 1, 1), (pixel_t{255, 0, 0, 20}));
}

TEST(hbmp_s3tc, mip_chain_of_dxt1)
{
    // 8 x 8 with 4 levels: 4 blocks, then one block for each of 4, 2 and 1 pixels per side.
    const uint16_t level_colours[4] = {red565, green565, blue565, 0xFFFF};
    const pixel_t expected[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    bytes_t source;
    for (unsigned level = 0; level < 4; ++level) {
        unsigned blocks = level == 0 ? 4 : 1;
        for (unsigned b = 0; b < blocks; ++b) source = join(source, colour_part(level_colours[level], 0, {0, 0, 0, 0}));
    }
    // Seven blocks of 8 bytes, 56 in all. A wrong source length would make the decoding below
    // meaningless, so the test stops here.
    ASSERT_EQ(source.size(), hbmp_s3tc_level_size(HBMP_DXT1, 8, 8) + 3 * 8);
    // 64 + 16 + 4 + 1 = 85 pixels, 340 bytes.
    bytes_t out(hbmp_pixel_count(8, 8, 4) * 4, 0xEE);
    hbmp_convert(out.data(), source.data(), HBMP_RGBA, HBMP_DXT1, 8, 8, 4, 4, source.size());
    // The offset is never reset between levels, which checks that the decoded levels follow one
    // another without gaps.
    size_t offset = 0;
    unsigned side = 8;
    for (unsigned level = 0; level < 4; ++level, side /= 2) {
        SCOPED_TRACE(level);
        for (unsigned i = 0; i < side * side; ++i, offset += 4) {
            ASSERT_EQ((pixel_t{out[offset], out[offset + 1], out[offset + 2], out[offset + 3]}), expected[level]);
        }
    }
    EXPECT_EQ(offset, out.size());
}

TEST(hbmp_s3tc, refusals)
{
    const pixel_t magenta = {255, 0, 255, 255};
    struct refusal_case_t {
        const char* message;
        hbmp_type_t destination_type, source_type;
        unsigned width, height, destination_levels, source_levels;
        // True where the refused call must fill the whole output with magenta, false where it must
        // leave the buffer alone, as for a destination that is not RGBA.
        bool magenta;
    };
    const refusal_case_t cases[] = {
        {"hbmp_decompress_s3tc() can not change the number of mipmaps.", HBMP_RGBA, HBMP_DXT1, 8, 8, 3, 4, true},
        {"hbmp_decompress_s3tc() can operate only textures that are power of two.", HBMP_RGBA, HBMP_DXT5, 12, 4, 1, 1, true},
        {"hbmp_decompress_s3tc() can operate only textures that are power of two.", HBMP_RGBA, HBMP_DXT3, 4, 0, 1, 1, true},
        {"hbmp_decompress_s3tc() into non-RGBA is not implemented.", HBMP_BGRA, HBMP_DXT1, 4, 4, 1, 1, false},
        {"the source is not S3TC data", HBMP_RGBA, HBMP_RGB, 4, 4, 1, 1, true},
    };
    // More than the blocks of any case take up (four levels of 8 x 8 DXT1 need 56 bytes), so a
    // short source can't be the reason for a refusal.
    const bytes_t source(1024, 0x55);
    for (const refusal_case_t& c : cases) {
        SCOPED_TRACE(c.message);
        capture_log_t log;
        // Sized by the destination's level count, which differs from the source's in the first
        // case.
        size_t pixels = hbmp_pixel_count(c.width, c.height, c.destination_levels);
        bytes_t out(pixels * 4, 0xEE);
        hbmp_decompress_s3tc(out.data(), source.data(), c.destination_type, c.source_type, c.width, c.height,
                             c.destination_levels, c.source_levels, source.size());
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR));
        EXPECT_EQ(log.count(), 1u);
        for (size_t i = 0; i < pixels; ++i) {
            pixel_t p = {out[i * 4], out[i * 4 + 1], out[i * 4 + 2], out[i * 4 + 3]};
            const pixel_t expected = c.magenta ? magenta : pixel_t{0xEE, 0xEE, 0xEE, 0xEE};
            ASSERT_EQ(p, expected) << i;
        }
    }
}

// A texture cut short: each format refuses a source one byte short of its blocks, on the
// first level and on a later one, and reads nothing past it (the sanitizer would tell).
TEST(hbmp_s3tc, truncated_sources_are_refused)
{
    const pixel_t magenta = {255, 0, 255, 255};
    const hbmp_type_t types[] = {HBMP_DXT1, HBMP_DXT3, HBMP_DXT5};
    for (hbmp_type_t type : types) {
        for (unsigned levels : {1u, 3u}) {
            SCOPED_TRACE(std::to_string(type) + ", levels " + std::to_string(levels));
            // For DXT1 this is 16 bytes with one level and 32 with three. One byte less cuts the
            // last block of the last level, leaving the earlier levels complete.
            const size_t whole = hbmp_s3tc_chain_size(type, 8, 4, levels);
            // Exactly the bytes given, on the heap, so a read past them is caught.
            std::vector<uint8_t> source(whole - 1, 0x55);
            const size_t pixels = hbmp_pixel_count(8, 4, levels);
            bytes_t out(pixels * 4, 0xEE);
            capture_log_t log;
            hbmp_decompress_s3tc(out.data(), source.data(), HBMP_RGBA, type, 8, 4, levels, levels, source.size());
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
            EXPECT_TRUE(log.contains("hbmp_decompress_s3tc: the source holds", message_t::TYPE_ERROR));
            for (size_t i = 0; i < pixels; ++i) {
                // Levels whose blocks were all present must be magenta too: a short chain is
                // refused as a whole, not decoded up to the gap.
                ASSERT_EQ((pixel_t{out[i * 4], out[i * 4 + 1], out[i * 4 + 2], out[i * 4 + 3]}), magenta) << i;
            }
            // The missing byte completes the chain, so the same call arguments must now succeed.
            source.push_back(0x55);
            // A second capture, because the first already holds the error of the refused call.
            capture_log_t quiet;
            hbmp_convert(out.data(), source.data(), HBMP_RGBA, type, 8, 4, levels, levels, source.size());
            EXPECT_EQ(quiet.count(), 0u) << "the whole chain decodes";
        }
    }
    EXPECT_EQ(hbmp_s3tc_chain_size(HBMP_DXT1, 8, 4, 3), 16u + 8u + 8u);
    // Sides of 8, 4, 2 and 1 take 4, 1, 1 and 1 blocks of 16 bytes.
    EXPECT_EQ(hbmp_s3tc_chain_size(HBMP_DXT5, 8, 8, 4), 64u + 16u + 16u + 16u);
}

TEST(hbmp_s3tc, level_sizes)
{
    EXPECT_EQ(hbmp_s3tc_level_size(HBMP_DXT1, 8, 8), 32u);
    EXPECT_EQ(hbmp_s3tc_level_size(HBMP_DXT1, 2, 1), 8u);
    // Sides round up to whole blocks: 5 x 4 takes two blocks of 16 bytes. A type that isn't S3TC
    // gives 0.
    EXPECT_EQ(hbmp_s3tc_level_size(HBMP_DXT3, 5, 4), 32u);
    EXPECT_EQ(hbmp_s3tc_level_size(HBMP_DXT5, 16, 4), 64u);
    EXPECT_EQ(hbmp_s3tc_level_size(HBMP_RGBA, 16, 4), 0u);
}
