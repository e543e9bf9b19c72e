// Captures against references: the tolerance, the share of pixels beyond it, the size, a
// missing reference, and the files a mismatch leaves for the reader.
#include <gtest/gtest.h>

#include <functional>

#include "game/ui/testing/ui_screen_compare.h"
#include "host/tests/console_test_util.h"
#include "zxcore/testing/png_read.h"

namespace zelvo {
namespace {

// Builds a picture whose neighbouring pixels differ. Red and green stay between 20 and 219, so the
// offsets of up to 30 added in these tests never wrap a byte: 219 + 30 is 249.
screen_image_t gradient(uint32_t width, uint32_t height)
{
    screen_image_t image;
    image.width = width;
    image.height = height;
    // Pixels are stored row by row, three bytes each without padding, so pixel i starts at byte i
    // * 3. The helpers below count on that.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.rgb.insert(image.rgb.end(), {uint8_t(20 + x % 200), uint8_t(20 + y % 200), uint8_t(100)});
    return image;
}

// The first count pixels with their red channel raised by delta.
screen_image_t off_by(screen_image_t image, int delta, size_t count)
{
    // The image came by value, so the caller's reference stays unchanged. The count must not
    // exceed the number of pixels, as there is no check here.
    for (size_t i = 0; i < count; ++i) image.rgb[i * 3] = uint8_t(image.rgb[i * 3] + delta);
    return image;
}

TEST(screen_check, compares_a_capture_with_its_reference_within_the_tolerance)
{
    const screen_image_t reference = gradient(512, 384);
    screen_image_t every_channel = reference;
    for (uint8_t& value : every_channel.rgb) value = uint8_t(value + 8);
    struct case_t {
        const char* name;
        screen_image_t capture;
        bool has_reference;
        bool is_match;
    };
    // The cases sit on both sides of each limit. A channel may be off by 8 in every pixel, while 9
    // counts as beyond. Of 512 * 384 = 196608 pixels, half a percent is 983.04, so 983 pixels
    // beyond still match and 984 do not. One row less is a mismatch whatever the colours.
    const case_t cases[] = {
        {"equal", reference, true, true},
        {"every channel off by 8", every_channel, true, true},
        {"off by 9 in 983 pixels", off_by(reference, 9, 983), true, true},
        {"off by 9 in 984 pixels", off_by(reference, 9, 984), true, false},
        {"another size", gradient(512, 383), true, false},
        {"no reference", reference, false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh folders, so files left by one mismatch can't be taken for output of
        // the next case.
        temp_folder_t references;
        temp_folder_t output;
        if (c.has_reference) {
            ASSERT_TRUE(screen_write_png(references.path() + "/shot.png", reference));
        }
        const screen_verdict_t verdict = screen_check("shot", c.capture, references.path(), output.path(), false);
        EXPECT_EQ(verdict.is_match, c.is_match) << verdict.reason;
        // Both files appear on a mismatch of any kind here, even when the size differs or there is
        // no reference to compare with, and a match leaves neither.
        EXPECT_EQ(output.exists("shot.capture.png"), !c.is_match);
        EXPECT_EQ(output.exists("shot.difference.png"), !c.is_match);
        EXPECT_EQ(references.exists("shot.png"), c.has_reference) << "a missing reference is not created";
        if (!c.is_match) {
            const test_png_t written = test_png_load(output.path() + "/shot.capture.png");
            ASSERT_TRUE(written.ok) << written.failure;
            EXPECT_EQ(written.pixels, c.capture.rgb) << "the capture as it was";
        }
    }
}

TEST(screen_check, marks_the_pixels_beyond_the_tolerance_in_the_difference_image)
{
    const screen_image_t reference = gradient(512, 384);
    temp_folder_t references;
    temp_folder_t output;
    ASSERT_TRUE(screen_write_png(references.path() + "/shot.png", reference));
    const screen_verdict_t verdict =
        screen_check("shot", off_by(reference, 30, 2000), references.path(), output.path(), false);
    EXPECT_FALSE(verdict.is_match);
    // The count covers pixels, not channels, and is exact even though 2000 is well past the limit
    // of 983.
    EXPECT_EQ(verdict.pixels_beyond, 2000u);
    const test_png_t difference = test_png_load(output.path() + "/shot.difference.png");
    ASSERT_TRUE(difference.ok) << difference.failure;
    auto pixel = [&](size_t i) {
        return std::vector<uint8_t>(difference.pixels.begin() + i * 3, difference.pixels.begin() + i * 3 + 3);
    };
    EXPECT_EQ(pixel(0), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(pixel(1999), (std::vector<uint8_t>{255, 0, 0}));
    // Pixel 2000 is the first one left unchanged, so it must not carry the pure red that marks a
    // pixel beyond the tolerance.
    EXPECT_NE(pixel(2000), (std::vector<uint8_t>{255, 0, 0}));
}

TEST(screen_check, an_update_writes_the_capture_as_the_reference)
{
    temp_folder_t references;
    temp_folder_t output;
    const screen_image_t capture = gradient(64, 32);
    // With the last argument true the capture is written to the references folder and counts as a
    // match, although that folder was empty.
    EXPECT_TRUE(screen_check("new", capture, references.path(), output.path(), true).is_match);
    const test_png_t written = test_png_load(references.path() + "/new.png");
    ASSERT_TRUE(written.ok) << written.failure;
    EXPECT_EQ(written.pixels, capture.rgb);
    // Without the update flag the same capture now has to pass the ordinary comparison against the
    // file just written.
    EXPECT_TRUE(screen_check("new", capture, references.path(), output.path(), false).is_match);
}

}  // namespace
}  // namespace zelvo
