/*
 * Checks the TGA functions against file images built byte by byte in memory. The decoding tests
 * fill a tga_fields_t, append colour map and pixel bytes with tga_file, and pass the result to
 * decode, which sizes the output from the same header. The compress and write tests go the other
 * way: they produce an image, decode it again and undo the channel exchange, and for tga_compress
 * also the row order, to get the source pixels back. Refusals are checked through the captured log
 * as well, because some must be silent and others must report exactly one error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/files/fs.h"
#include "zxcore/image/hbmp_pixels.h"
#include "zxcore/image/pixel_rows.h"
#include "zxcore/image/tga_image.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/file_size_limit.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/testing/tga_header.h"
#include "zxcore/testing/temp_dir.h"

using namespace zelvo;

namespace {

typedef std::vector<uint8_t> bytes_t;

using test::tga_fields_t;

// A header (followed by an image ID of id_length bytes), then the given body.
bytes_t tga_file(const tga_fields_t& f, const bytes_t& body)
{
    const std::string header = test::tga_header(f);
    bytes_t out(header.begin(), header.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bytes_t join(std::initializer_list<bytes_t> parts)
{
    bytes_t out;
    for (const bytes_t& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Decodes a file image into a buffer of exactly the size its header announces.
bool decode(const bytes_t& file, bytes_t* out)
{
    // The 0xEE filler makes pixels that the decoder left unwritten show up in a comparison.
    out->assign(size_t(tga_x_size(file.data(), file.size())) * tga_y_size(file.data(), file.size()) *
                    hbmp_pixel_size(tga_type(file.data(), file.size())),
                0xEE);
    // An image without pixels leaves the vector empty, and its data() may then be null.
    // tga_decompress refuses a null destination, so it gets the address of a dummy byte that a
    // zero pixel count leaves untouched.
    uint8_t dummy;
    return tga_decompress(out->empty() ? &dummy : out->data(), file.data(), file.size());
}

bytes_t pattern(size_t size, unsigned seed)
{
    bytes_t out(size);
    // The value wraps at 256. As 13 is odd, any 256 neighbouring bytes all differ, so a shifted or
    // exchanged byte is noticed: seed 1 gives 1, 14, 27, 40.
    for (size_t i = 0; i < size; ++i) out[i] = uint8_t(i * 13 + seed);
    return out;
}

}  // namespace

TEST(tga_header, type_and_sizes)
{
    struct type_case_t {
        uint8_t depth, entry_bits;
        hbmp_type_t type;
    };
    // Depth 8 takes its format from the entry size, and any size but 24 counts as BGRA, even the
    // 16 bits that decoding refuses later. For other depths the entry size has no influence.
    const type_case_t cases[] = {
        {8, 24, HBMP_BGR}, {8, 32, HBMP_BGRA}, {8, 16, HBMP_BGRA}, {24, 0, HBMP_BGR},
        {32, 0, HBMP_BGRA}, {16, 0, HBMP_NONE}, {15, 0, HBMP_NONE}, {0, 0, HBMP_NONE},
    };
    for (const type_case_t& c : cases) {
        SCOPED_TRACE(int(c.depth));
        tga_fields_t f;
        f.depth = c.depth;
        f.entry_bits = c.entry_bits;
        f.width = 640;
        // The two bytes differ, so reading them in the wrong order would give 0x3412.
        f.height = 0x1234;
        bytes_t file = tga_file(f, {});
        EXPECT_EQ(tga_type(file.data(), file.size()), c.type);
        EXPECT_EQ(tga_x_size(file.data(), file.size()), 640u);
        EXPECT_EQ(tga_y_size(file.data(), file.size()), 0x1234u);
    }
    bytes_t file = tga_file(tga_fields_t(), {});
    // One byte short of a header: the size alone must stop the read, although the buffer really
    // holds 18 bytes.
    EXPECT_EQ(tga_type(file.data(), 17), HBMP_NONE);
    EXPECT_EQ(tga_x_size(file.data(), 17), 0u);
    EXPECT_EQ(tga_y_size(nullptr, 18), 0u);
}

TEST(tga_compress, stores_bottom_row_first_with_red_and_blue_exchanged)
{
    // 2 x 2 RGB, rows from the top.
    const bytes_t rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bytes_t out(18 + 12, 0xEE);
    ASSERT_TRUE(tga_compress(out.data(), rgb.data(), 2, 2, HBMP_RGB));
    // Byte 2 is the image type, bytes 12 and 14 are the low bytes of width and height, and byte 16
    // is the depth. The rest stays zero.
    const bytes_t header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    EXPECT_EQ(bytes_t(out.begin(), out.begin() + 18), header);
    // The bottom row 7..12 comes first, and each pixel is turned round: 7, 8, 9 becomes 9, 8, 7.
    EXPECT_EQ(bytes_t(out.begin() + 18, out.end()), (bytes_t{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));

    // Read back: rows as stored; turning them over and exchanging red and blue restores them.
    bytes_t decoded;
    ASSERT_TRUE(decode(out, &decoded));
    EXPECT_EQ(tga_type(out.data(), out.size()), HBMP_BGR);
    hbmp_flip(HBMP_BGR, 2, 2, decoded.data());
    bytes_t restored(12);
    hbmp_convert(restored.data(), decoded.data(), HBMP_RGB, HBMP_BGR, 2, 2, 1, 1, decoded.size());
    EXPECT_EQ(restored, rgb);
}

TEST(tga_compress, rgba_and_refused_types)
{
    const bytes_t rgba = pattern(3 * 2 * 4, 1);
    bytes_t out(18 + rgba.size());
    ASSERT_TRUE(tga_compress(out.data(), rgba.data(), 3, 2, HBMP_RGBA));
    EXPECT_EQ(out[16], 32);
    bytes_t decoded;
    ASSERT_TRUE(decode(out, &decoded));
    hbmp_flip(HBMP_BGRA, 3, 2, decoded.data());
    rgba_bgra(decoded.data(), decoded.data(), 6);
    EXPECT_EQ(decoded, rgba);

    // BGR and BGRA are refused too, although they match the stored byte order: the input has to be
    // RGB or RGBA.
    const hbmp_type_t refused[] = {HBMP_BGR, HBMP_BGRA, HBMP_GREY, HBMP_PAL_RGB, HBMP_DXT1};
    for (hbmp_type_t type : refused) {
        SCOPED_TRACE(type);
        bytes_t untouched(18 + rgba.size(), 0xEE);
        EXPECT_FALSE(tga_compress(untouched.data(), rgba.data(), 3, 2, type));
        EXPECT_EQ(untouched, bytes_t(18 + rgba.size(), 0xEE));
    }
    capture_log_t log;
    // 70000 exceeds 65535, the largest side the header can hold. The output has room for just 3 x
    // 2 pixels, so the refusal must come before anything is written.
    EXPECT_FALSE(tga_compress(out.data(), rgba.data(), 70000, 1, HBMP_RGBA));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
}

TEST(tga_write, writes_rows_in_order_and_keeps_the_callers_pixels)
{
    struct write_case_t {
        hbmp_type_t type;
        unsigned width, height;
    };
    // 100 x 50 RGB needs several rounds of the 4096-byte buffer in tga_write: three of 1365 pixels
    // and a last one of 905. The 1 x 0 image has no pixels and must still give a valid header.
    const write_case_t cases[] = {{HBMP_RGB, 3, 2}, {HBMP_RGBA, 3, 2}, {HBMP_RGB, 100, 50}, {HBMP_RGBA, 1, 0}};
    for (const write_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.width << " x " << c.height);
        unsigned pixel_size = hbmp_pixel_size(c.type);
        const bytes_t pixels = pattern(size_t(c.width) * c.height * pixel_size, 5);
        bytes_t given = pixels;
        memory_file_t file;
        ASSERT_TRUE(tga_write(file, given.data(), c.width, c.height, c.type));
        EXPECT_EQ(given, pixels);

        bytes_t in_memory(18 + pixels.size());
        ASSERT_TRUE(tga_compress(in_memory.data(), pixels.data(), c.width, c.height, c.type));
        ASSERT_EQ(file.bytes.size(), in_memory.size());
        // The headers must agree, but the pixel bytes may not: tga_compress stores the bottom row
        // first, while tga_write keeps the given order.
        EXPECT_TRUE(std::equal(file.bytes.begin(), file.bytes.begin() + 18, in_memory.begin()));

        bytes_t decoded;
        ASSERT_TRUE(decode(file.bytes, &decoded));
        // Undoing the red and blue exchange is enough here. No flip is needed, since both
        // tga_write and the decoder leave the row order alone.
        for (size_t i = 0; i + pixel_size <= decoded.size(); i += pixel_size) std::swap(decoded[i], decoded[i + 2]);
        EXPECT_TRUE(decoded == pixels);
    }
}

TEST(tga_write, failures)
{
    const bytes_t pixels = pattern(100 * 50 * 3, 0);
    // The limits lie around the write boundaries: inside the header, right after it, just past the
    // first buffer of 4095 bytes, and one byte before the end of the image.
    const size_t limits[] = {0, 17, 18, 18 + 4096, 18 + pixels.size() - 1};
    for (size_t limit : limits) {
        SCOPED_TRACE(limit);
        memory_file_t file;
        file.write_limit = limit;
        EXPECT_FALSE(tga_write(file, pixels.data(), 100, 50, HBMP_RGB));
    }
    memory_file_t file;
    EXPECT_FALSE(tga_write(file, pixels.data(), 10, 10, HBMP_BGR));
    EXPECT_FALSE(tga_write(file, pixels.data(), 10, 10, HBMP_RGB565));
    // Both refusals used the same file, so not even a header may have been written by either.
    EXPECT_TRUE(file.bytes.empty());

    // A full disk that only the flush finds: every write fits the stream's buffer.
    test::temp_dir_t dir;
    // The image takes 18 + 300 = 318 bytes, well over the limit of 100, so the failure has to
    // surface through get_write_error after the flush.
    test::file_size_limit_t full(100);
    ASSERT_TRUE(full.is_set());
    file_t* native = fs_create(dir.at("small.tga").c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(tga_write(*native, pixels.data(), 10, 10, HBMP_RGB));
    delete native;
}

TEST(tga_decompress, run_length_matches_uncompressed)
{
    for (uint8_t depth : {uint8_t(24), uint8_t(32)}) {
        SCOPED_TRACE(int(depth));
        unsigned size = depth / 8;
        // 4 x 2: three of A, B, C, two of D, E.
        bytes_t a = pattern(size, 1), b = pattern(size, 2), c = pattern(size, 3), d = pattern(size, 4),
                e = pattern(size, 5);
        tga_fields_t f;
        f.depth = depth;
        f.width = 4;
        f.height = 2;
        f.image_type = 2;
        bytes_t plain = tga_file(f, join({a, a, a, b, c, d, d, e}));
        f.image_type = 10;
        // 0x82 repeats A three times, 0x01 announces two literal pixels, 0x81 repeats D twice and
        // 0x00 announces one literal: 3 + 2 + 2 + 1 = 8 pixels. The packet with B and C runs from
        // the first row into the second, which the decoder allows because it counts pixels, not
        // rows.
        bytes_t packed = tga_file(f, join({{0x82}, a, {0x01}, b, c, {0x81}, d, {0x00}, e}));
        bytes_t from_plain, from_packed;
        ASSERT_TRUE(decode(plain, &from_plain));
        ASSERT_TRUE(decode(packed, &from_packed));
        EXPECT_EQ(from_plain, join({a, a, a, b, c, d, d, e}));
        EXPECT_EQ(from_packed, from_plain);
    }
}

TEST(tga_decompress, colour_mapped)
{
    const bytes_t map24 = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    tga_fields_t f;
    f.image_type = 1;
    f.depth = 8;
    f.entry_bits = 24;
    f.map_length = 3;
    // The image ID moves the colour map to offset 18 + 5 = 23, so a decoder that ignored it would
    // look up wrong entries.
    f.id_length = 5;
    f.width = 3;
    f.height = 1;
    bytes_t decoded;
    // Indices 2, 0, 1 select the third, first and second entry of three bytes each.
    ASSERT_TRUE(decode(tga_file(f, join({map24, {2, 0, 1}})), &decoded));
    EXPECT_EQ(decoded, (bytes_t{7, 8, 9, 1, 2, 3, 4, 5, 6}));

    f.image_type = 9;
    f.width = 5;
    // 0x82 with index 1 gives the second entry three times. 0x01 then brings two indices, 0 and 2.
    // In a mapped image a packet carries one index byte per value, not a whole pixel.
    ASSERT_TRUE(decode(tga_file(f, join({map24, {0x82, 1, 0x01, 0, 2}})), &decoded));
    EXPECT_EQ(decoded, (bytes_t{4, 5, 6, 4, 5, 6, 4, 5, 6, 1, 2, 3, 7, 8, 9}));

    const bytes_t map32 = {1, 2, 3, 4, 5, 6, 7, 8};
    f.image_type = 1;
    f.entry_bits = 32;
    f.map_length = 2;
    f.width = 2;
    ASSERT_TRUE(decode(tga_file(f, join({map32, {1, 1}})), &decoded));
    EXPECT_EQ(decoded, (bytes_t{5, 6, 7, 8, 5, 6, 7, 8}));
}

TEST(tga_decompress, skips_the_colour_map_of_a_true_colour_image)
{
    // A true-colour image may carry a colour map, which is skipped: 15-bit entries take
    // two bytes each.
    const bytes_t pixels = pattern(2 * 1 * 3, 9);
    for (uint8_t entry_bits : {uint8_t(15), uint8_t(16), uint8_t(24), uint8_t(32)}) {
        SCOPED_TRACE(int(entry_bits));
        tga_fields_t f;
        f.width = 2;
        f.height = 1;
        f.entry_bits = entry_bits;
        f.map_length = 3;
        f.id_length = 2;
        // Rounded up to whole bytes, the entries take 2, 2, 3 and 4 bytes, so the map has 6, 6, 9
        // or 12. If too little were skipped, 0xAB would appear among the decoded pixels.
        const bytes_t map(3 * ((entry_bits + 7) / 8), 0xAB);
        bytes_t decoded;
        ASSERT_TRUE(decode(tga_file(f, join({map, pixels})), &decoded));
        EXPECT_EQ(decoded, pixels);
    }
}

TEST(tga_decompress, unsupported_types_and_depths)
{
    struct unsupported_case_t {
        uint8_t image_type, depth, entry_bits;
    };
    // Some cases fail on the image type (0, 3, 11), the others on a depth that does not go with
    // their type, such as a mapped image of 24 bits.
    const unsupported_case_t cases[] = {
        {2, 16, 0}, {10, 16, 0}, {2, 8, 24}, {3, 8, 0}, {11, 8, 0}, {0, 24, 0}, {1, 24, 24}, {9, 32, 32},
    };
    for (const unsupported_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.image_type) << " " << int(c.depth));
        tga_fields_t f;
        f.image_type = c.image_type;
        f.depth = c.depth;
        f.entry_bits = c.entry_bits;
        bytes_t file = tga_file(f, bytes_t(64, 0));
        capture_log_t log;
        bytes_t decoded;
        EXPECT_FALSE(decode(file, &decoded));
        // Unsupported is not damaged: the result is false and nothing is logged.
        EXPECT_EQ(log.count(), 0u);
    }
}

TEST(tga_decompress, damaged_images_are_refused)
{
    const bytes_t map24 = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Width and height keep the defaults of tga_fields_t. The index cases below need those to give
    // at least four pixels, or the bad index or the run of four would not be reached.
    auto mapped = [](uint8_t image_type, uint8_t entry_bits) {
        tga_fields_t f;
        f.image_type = image_type;
        f.depth = 8;
        f.entry_bits = entry_bits;
        f.map_length = 3;
        return f;
    };
    auto true_colour = [](uint8_t image_type, uint16_t width, uint16_t height) {
        tga_fields_t f;
        f.image_type = image_type;
        f.width = width;
        f.height = height;
        return f;
    };
    tga_fields_t long_id = true_colour(2, 1, 1);
    long_id.id_length = 200;
    const bytes_t long_id_file = tga_file(long_id, {});
    struct damaged_case_t {
        const char* name;
        bytes_t file;
        const char* message;
    };
    // Each image breaks one rule while passing the checks that come before it. The raw packet past
    // the pixel count, for instance, brings all 15 bytes for its five pixels, so the count of four
    // is what stops it. In the index cases the map has three entries, so index 3 is the first one
    // out of range.
    const damaged_case_t cases[] = {
        {"header cut", bytes_t(10, 0), "the header is incomplete"},
        {"image ID past the data", bytes_t(long_id_file.begin(), long_id_file.begin() + 40),
         "the image ID or the colour map reaches past the data"},
        {"colour map past the data", tga_file(mapped(1, 24), {1, 2, 3, 4}),
         "the image ID or the colour map reaches past the data"},
        {"pixels cut short", tga_file(true_colour(2, 2, 2), bytes_t(11, 7)), "the pixel data ends early"},
        {"huge header, few pixels", tga_file(true_colour(2, 65535, 65535), bytes_t(3, 7)),
         "the pixel data ends early"},
        {"run past the pixel count", tga_file(true_colour(10, 2, 2), {0x85, 1, 2, 3}),
         "a run-length packet runs past the image"},
        {"raw packet past the pixel count", tga_file(true_colour(10, 2, 2), join({{0x04}, bytes_t(15, 1)})),
         "a run-length packet runs past the image"},
        {"raw packet cut short", tga_file(true_colour(10, 2, 2), {0x03, 1, 2, 3, 4, 5, 6}),
         "the pixel data ends early"},
        {"packets end early", tga_file(true_colour(10, 2, 2), {0x82, 1, 2, 3}), "the pixel data ends early"},
        {"index past the colour map", tga_file(mapped(1, 24), join({map24, {0, 1, 2, 3}})),
         "an index lies past the colour map"},
        {"run index past the colour map", tga_file(mapped(9, 24), join({map24, {0x83, 200}})),
         "an index lies past the colour map"},
        {"16-bit colour map entries", tga_file(mapped(1, 16), bytes_t(10, 0)),
         "the colour map entries do not match the pixel format"},
    };
    for (const damaged_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        capture_log_t log;
        bytes_t decoded(16, 0xEE);
        const size_t announced = size_t(tga_x_size(c.file.data(), c.file.size())) *
                                 tga_y_size(c.file.data(), c.file.size()) *
                                 hbmp_pixel_size(tga_type(c.file.data(), c.file.size()));
        // The huge header announces about 12.9 GB, so its buffer stays at 16 bytes. That is
        // enough, as decoding stops after the single pixel present. The lower bound of 16 keeps
        // data() from being null, which would be refused without the expected message.
        if (announced < (size_t(1) << 20)) decoded.resize(announced < 16 ? 16 : announced, 0xEE);
        EXPECT_FALSE(tga_decompress(decoded.data(), c.file.data(), c.file.size()));
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR));
        // A second message would mean that a caller reported a failure again which the reader had
        // already logged.
        EXPECT_EQ(log.count(), 1u);
    }
}
