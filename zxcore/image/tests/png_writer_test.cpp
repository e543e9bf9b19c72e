/*
 * Saves images as PNG into a memory file and reads them back with the tests' own decoder, then
 * looks at the chunks and the stored deflate blocks inside them. The helpers make the pixel data,
 * wrap it in an image and check the promises common to the saved files. The other tests cover
 * images the writer refuses and writes that fail, either at some byte of the output or only when a
 * real file is flushed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/files/fs.h"
#include "zxcore/image/png_writer.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/file_size_limit.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/testing/png_read.h"
#include "zxcore/testing/temp_dir.h"

using namespace zelvo;

namespace {

typedef std::vector<uint8_t> bytes_t;

// The file through the tests' PNG reader, with what the writer promises beyond a readable
// file: IHDR first and IEND last and empty, no interlace, every row of filter 0.
test_png_t read_png(const bytes_t& file)
{
    test_png_t png = test_png_decode(file);
    // The checks below take the first and last chunk, so a failed decode returns early. The
    // failure recorded here doesn't stop the caller, which has to test ok itself.
    if (!png.ok) {
        ADD_FAILURE() << png.failure;
        return png;
    }
    EXPECT_EQ(png.chunks.front().type, "IHDR");
    EXPECT_EQ(png.chunks.back().type, "IEND");
    EXPECT_TRUE(png.chunks.back().data.empty());
    const bytes_t& ihdr = png.chunks.front().data;
    // Bytes 10 to 12 of IHDR are the compression method, the filter method and the interlace
    // method.
    EXPECT_EQ(ihdr[10], 0);
    EXPECT_EQ(ihdr[11], 0);
    EXPECT_EQ(ihdr[12], 0);
    for (size_t y = 0; y < png.filters.size(); ++y) EXPECT_EQ(png.filters[y], 0) << "filter of row " << y;
    return png;
}

bytes_t pattern(size_t size)
{
    bytes_t out(size);
    // The second term breaks the 256-byte period of i * 7: byte 0 is 0 but byte 256 is 1. Without
    // it, data displaced by 256 bytes would look right.
    for (size_t i = 0; i < size; ++i) out[i] = uint8_t(i * 7 + i / 251);
    return out;
}

hbmp_t image_of(hbmp_type_t type, uint16_t width, uint16_t height, bytes_t& pixels)
{
    hbmp_t image;
    image.width = width;
    image.height = height;
    image.mip_count = 1;
    image.type = type;
    // The image only points at the caller's pixels, so the vector must outlive it and must not be
    // resized meanwhile.
    image.data = pixels.data();
    return image;
}

}  // namespace

TEST(png_simple_save, one_grey_pixel)
{
    bytes_t pixel = {0x5A};
    hbmp_t image = image_of(HBMP_GREY, 1, 1, pixel);
    memory_file_t file;
    ASSERT_TRUE(png_simple_save(&file, &image));
    test_png_t png = read_png(file.bytes);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.chunks.size(), 5u);
    EXPECT_EQ(png.chunks[1].type, "IDAT");
    // The two-byte zlib header has a chunk of its own. Read as 0x7801 it is a multiple of 31, as
    // zlib requires.
    EXPECT_EQ(png.chunks[1].data, (bytes_t{0x78, 0x01}));
    // A stored block: 1 marks the final one, then the length 2 with its low byte first and its
    // complement 253, 255. The two bytes of data are the filter byte and the pixel.
    EXPECT_EQ(png.chunks[2].data, (bytes_t{1, 2, 0, 253, 255, 0, 0x5A}));
    // Adler-32 of the bytes 0, 0x5A: sum 1 + 0 + 0x5A, second sum 1 + (1 + 0x5A).
    EXPECT_EQ(png.chunks[3].data, (bytes_t{0x00, 0x5C, 0x00, 0x5B}));
    EXPECT_EQ(png.width, 1u);
    EXPECT_EQ(png.colour_type, 0u);
    EXPECT_EQ(png.bit_depth, 8u);
    EXPECT_EQ(png.pixels, pixel);
}

TEST(png_simple_save, round_trips_through_an_independent_reader)
{
    struct png_case_t {
        const char* name;
        hbmp_type_t type;
        uint16_t width, height;
        unsigned colour_type;
        // Counts only the chunks with rows in them. A row of 2000 RGB pixels is 6001 bytes with
        // its filter byte, and 5 such rows go out as 2, 2 and 1. A row over the budget gets a
        // chunk to itself.
        size_t image_chunks;
    };
    const png_case_t cases[] = {
        {"rgb 2000 wide, 2 rows per chunk", HBMP_RGB, 2000, 5, 2, 3},
        {"rgba", HBMP_RGBA, 37, 23, 6, 1},
        {"grey of many chunks", HBMP_GREY, 100, 500, 0, 4},
        {"rows longer than a chunk's budget", HBMP_RGB, 6000, 3, 2, 3},
        {"a row longer than a stored block", HBMP_RGBA, 20000, 2, 6, 2},
    };
    for (const png_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned channels = c.type == HBMP_RGBA ? 4 : c.type == HBMP_RGB ? 3 : 1;
        bytes_t pixels = pattern(size_t(c.width) * c.height * channels);
        hbmp_t image = image_of(c.type, c.width, c.height, pixels);
        memory_file_t file;
        ASSERT_TRUE(png_simple_save(&file, &image));
        test_png_t png = read_png(file.bytes);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(png.colour_type, c.colour_type);
        // Compared as a bool so that a mismatch doesn't print up to 160000 bytes.
        EXPECT_TRUE(png.pixels == pixels);
        // IHDR, the zlib header, the image chunks, the Adler-32, IEND.
        ASSERT_EQ(png.chunks.size(), c.image_chunks + 4);
        // Each image chunk is a whole number of stored blocks; only the very last one
        // carries the final-block bit.
        size_t finals = 0;
        for (size_t i = 0; i < c.image_chunks; ++i) {
            SCOPED_TRACE(i);
            // Skips IHDR and the chunk with the zlib header.
            const bytes_t& data = png.chunks[2 + i].data;
            size_t at = 0;
            // Each turn needs a whole 5-byte block header: the final flag, the length and its
            // complement. A row of 20000 RGBA pixels is 80001 bytes, above the 65535 a stored
            // block can hold, so its chunk has several blocks.
            while (at + 5 <= data.size()) {
                size_t length = data[at + 1] | data[at + 2] << 8;
                EXPECT_EQ(size_t(data[at + 3] | data[at + 4] << 8), ~length & 0xFFFF);
                if (data[at] == 1) {
                    ++finals;
                    EXPECT_EQ(i + 1, c.image_chunks);
                    EXPECT_EQ(at + 5 + length, data.size());
                } else {
                    EXPECT_EQ(data[at], 0);
                }
                at += 5 + length;
            }
            // Catches leftover bytes too few for a header as well as a length that runs past the
            // chunk.
            EXPECT_EQ(at, data.size());
        }
        EXPECT_EQ(finals, 1u);
    }
}

// No decoder takes a PNG header with a side of 0: such images are refused, nothing written.
TEST(png_simple_save, refuses_images_without_pixels)
{
    bytes_t none;
    const uint16_t sides[][2] = {{4, 0}, {0, 3}, {0, 0}};
    for (const auto& side : sides) {
        SCOPED_TRACE(std::to_string(side[0]) + " x " + std::to_string(side[1]));
        hbmp_t image = image_of(HBMP_RGB, side[0], side[1], none);
        memory_file_t file;
        capture_log_t log;
        EXPECT_FALSE(png_simple_save(&file, &image));
        // Not even the signature may be written, unlike for a refused type, which leaves those 8
        // bytes behind.
        EXPECT_TRUE(file.bytes.empty());
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    }
}

// A full disk that only the flush finds: the image fits the stream's buffer, the file's
// limit does not hold it.
TEST(png_simple_save, a_write_error_found_at_the_flush_fails_the_save)
{
    test::temp_dir_t dir;
    bytes_t pixels = pattern(16 * 16 * 3);
    hbmp_t image = image_of(HBMP_RGB, 16, 16, pixels);
    test::file_size_limit_t full(100);
    // Without the limit the save would succeed and the test would prove nothing.
    ASSERT_TRUE(full.is_set());
    file_t* file = fs_create(dir.at("shot.png").c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    // The 768 bytes of pixels alone exceed the 100 allowed. The save has to flush the file itself
    // to learn this before it returns.
    EXPECT_FALSE(png_simple_save(file, &image));
    EXPECT_EQ(file->get_write_error(), FS_ERROR_SHORT);
    delete file;
}

TEST(png_simple_save, refuses_other_types_after_the_signature)
{
    bytes_t pixels(12, 1);
    const hbmp_type_t refused[] = {HBMP_BGR, HBMP_BGRA, HBMP_PAL_RGB, HBMP_DXT1, HBMP_NONE};
    for (hbmp_type_t type : refused) {
        SCOPED_TRACE(type);
        hbmp_t image = image_of(type, 2, 2, pixels);
        memory_file_t file;
        EXPECT_FALSE(png_simple_save(&file, &image));
        // The 8 bytes are the PNG signature, so a false result can leave a file that isn't empty.
        EXPECT_EQ(file.bytes.size(), 8u);
    }
}

TEST(png_simple_save, a_failed_write_fails_the_save)
{
    bytes_t pixels = pattern(2000 * 5 * 3);
    hbmp_t image = image_of(HBMP_RGB, 2000, 5, pixels);
    memory_file_t whole;
    ASSERT_TRUE(png_simple_save(&whole, &image));
    // Cuts at various depths: before and inside the signature, right after it, in IHDR (20), in
    // the zlib header's chunk (40), early in the first image chunk (60) and in the second (16000).
    // IEND takes 12 bytes, so 13 short cuts the end of the Adler-32 chunk, and 1 short cuts IEND
    // itself.
    const size_t limits[] = {0, 7, 8, 20, 40, 60, 16000, whole.bytes.size() - 13, whole.bytes.size() - 1};
    for (size_t limit : limits) {
        SCOPED_TRACE(limit);
        memory_file_t file;
        file.write_limit = limit;
        EXPECT_FALSE(png_simple_save(&file, &image));
        EXPECT_LE(file.bytes.size(), limit);
    }
}
