// The shared library's PNG writer, into memory files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"
#include "zxshared/font/png_save.h"

namespace zelvo {
namespace {

TEST(png_save_test, writes_a_png_and_answers_a_failed_write)
{
    // Three bytes for each of 4 * 3 pixels, 36 in all.
    std::vector<uint8_t> pixels(4 * 3 * 3, 0x80);
    hbmp_t image;
    image.width = 4;
    image.height = 3;
    image.mip_count = 1;
    image.type = HBMP_RGB;
    image.data = pixels.data();
    memory_file_t file;
    ASSERT_TRUE(png_save(&file, &image));
    ASSERT_GT(file.bytes.size(), 8u);
    // The eight signature bytes that open every PNG.
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.begin() + 8), std::string("\x89PNG\r\n\x1a\n", 8));

    memory_file_t full;
    // The signature and the header chunk alone take 8 + 25 = 33 bytes, so the write must fail
    // early and png_save must pass that failure on.
    full.write_limit = 20;
    capture_log_t quiet;
    EXPECT_FALSE(png_save(&full, &image));
}

}  // namespace
}  // namespace zelvo
