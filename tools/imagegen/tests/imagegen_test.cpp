// The image generator: recipes read and refused, the pixels of each pattern, and the TGA and
// PNG files read back independently of the writers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/imagegen/image_file.h"
#include "tools/imagegen/image_recipe.h"
#include "zxcore/image/tga_image.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/png_read.h"

namespace zelvo {
namespace {

// Pixels and whole files are both held in this type, so one gtest comparison checks every byte and
// prints both sides when they differ.
typedef std::vector<uint8_t> bytes_t;

// Reads a recipe that the test expects to be good. The check is an EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value, so after a refusal the test goes on
// with an unspecified recipe and its later failures mean little. The first one carries the
// parser's message.
image_recipe_t parsed(const std::string& text)
{
    image_recipe_t recipe;
    std::string error;
    EXPECT_TRUE(image_recipe_parse(text, "r.image", &recipe, &error)) << error;
    return recipe;
}

// The pixel at x, y of rendered rows.
bytes_t pixel_at(const image_recipe_t& recipe, const bytes_t& pixels, unsigned x, unsigned y)
{
    // Rows follow each other without padding: with a width of 4 and 3 channels, pixel (1, 1)
    // starts at (1 * 4 + 1) * 3 = 15. The cast makes the sum run in size_t. Nothing checks x and
    // y, so they must lie inside the image.
    const size_t at = (size_t(y) * recipe.width + x) * recipe.channels;
    return bytes_t(pixels.begin() + at, pixels.begin() + at + recipe.channels);
}

TEST(image_recipe_test, recipes_that_are_read)
{
    // The text mixes in a comment, a blank line and one Windows line ending. Were the carriage
    // return kept as part of the word, the height would read as "32\r" and be refused.
    const image_recipe_t checker = parsed(
        "# the missing texture\n"
        "pattern checker\n"
        "\n"
        "size 64 32\r\n"
        "color 255 0 255\n"
        "color2 0 0 0\n"
        "cell 4\n");
    EXPECT_EQ(checker.pattern, IMAGE_PATTERN_CHECKER);
    EXPECT_EQ(checker.width, 64u);
    EXPECT_EQ(checker.height, 32u);
    EXPECT_EQ(checker.channels, 3u);
    EXPECT_EQ(checker.cell, 4u);
    // The recipe gives no alpha, so the fourth byte must be the default 255 even though the image
    // has only three channels.
    EXPECT_EQ(bytes_t(checker.color, checker.color + 4), (bytes_t{255, 0, 255, 255}));
    EXPECT_EQ(bytes_t(checker.color2, checker.color2 + 4), (bytes_t{0, 0, 0, 255}));

    // The size takes both ends of the allowed range, 4096 and 1, and the explicit alphas are
    // accepted because the channels line says rgba.
    const image_recipe_t gradient = parsed(
        "pattern gradient\nsize 4096 1\nchannels rgba\ncolor 0 0 0 0\ncolor2 255 255 255 128\ndirection vertical\n");
    EXPECT_EQ(gradient.pattern, IMAGE_PATTERN_GRADIENT);
    EXPECT_EQ(gradient.channels, 4u);
    EXPECT_TRUE(gradient.is_vertical);
    EXPECT_EQ(gradient.color2[3], 128);

    // Here the pattern comes last: keys may stand in any order, so whether a key applies cannot
    // depend on the pattern having been read before it.
    const image_recipe_t solid = parsed("color 1 2 3\nsize 1 1\npattern solid\n");
    EXPECT_EQ(solid.pattern, IMAGE_PATTERN_SOLID);
    EXPECT_EQ(bytes_t(solid.color, solid.color + 3), (bytes_t{1, 2, 3}));
}

TEST(image_recipe_test, recipes_that_are_refused)
{
    const std::string base = "pattern solid\nsize 8 8\ncolor 1 2 3\n";
    const struct {
        std::string text;
        // The whole message is compared, so rewording one in the parser means changing it here
        // too. A bad line is reported with its number; a missing key belongs to no line and is
        // reported with the source alone.
        std::string error;
    } cases[] = {
        {"size 8 8\ncolor 1 2 3\n", "r.image: no 'pattern' given"},
        {"pattern solid\ncolor 1 2 3\n", "r.image: no 'size' given"},
        {"pattern solid\nsize 8 8\n", "r.image: no 'color' given"},
        {"pattern checker\nsize 8 8\ncolor 1 2 3\n", "r.image: no 'color2' given"},
        {base + "colour 1 2 3\n", "r.image:4: unknown key 'colour'"},
        {base + "size 8 8\n", "r.image:4: 'size' given twice"},
        {"pattern stripes\nsize 8 8\ncolor 1 2 3\n", "r.image:1: 'pattern' takes solid, checker, gradient or spot"},
        {"pattern solid\nsize 0 8\ncolor 1 2 3\n", "r.image:2: 'size' takes a width and a height, 1 to 4096"},
        {"pattern solid\nsize 4097 8\ncolor 1 2 3\n", "r.image:2: 'size' takes a width and a height, 1 to 4096"},
        {"pattern solid\nsize 8\ncolor 1 2 3\n", "r.image:2: 'size' takes a width and a height, 1 to 4096"},
        {"pattern solid\nsize 8 8x\ncolor 1 2 3\n", "r.image:2: 'size' takes a width and a height, 1 to 4096"},
        {"pattern solid\nsize 8 -8\ncolor 1 2 3\n", "r.image:2: 'size' takes a width and a height, 1 to 4096"},
        {"pattern solid\nsize 8 8\ncolor 1 2 256\n",
         "r.image:3: 'color' takes red, green, blue and an optional alpha, 0 to 255 each"},
        {"pattern solid\nsize 8 8\ncolor 1 2\n",
         "r.image:3: 'color' takes red, green, blue and an optional alpha, 0 to 255 each"},
        {"pattern solid\nsize 8 8\ncolor 1 2 3 4\n", "r.image:3: an alpha in 'color' needs 'channels rgba'"},
        {base + "channels rgb565\n", "r.image:4: 'channels' takes rgb or rgba"},
        {base + "cell 4\n", "r.image:4: 'cell' does not apply to this pattern"},
        {base + "color2 0 0 0\n", "r.image:4: 'color2' does not apply to this pattern"},
        {"pattern checker\nsize 8 8\ncolor 1 2 3\ncolor2 0 0 0\ndirection vertical\n",
         "r.image:5: 'direction' does not apply to this pattern"},
        {"pattern checker\nsize 8 8\ncolor 1 2 3\ncolor2 0 0 0\ncell 0\n", "r.image:5: 'cell' takes a side of 1 to 4096"},
        {"pattern gradient\nsize 8 8\ncolor 1 2 3\ncolor2 0 0 0\ndirection diagonal\n",
         "r.image:5: 'direction' takes horizontal or vertical"},
        {"pattern spot\nsize 8 8\ncolor 1 2 3\ncolor2 0 0 0\n", "r.image: no 'radius' given"},
        {"pattern spot\nsize 8 8\ncolor 1 2 3\ncolor2 0 0 0\nradius 0 4\n",
         "r.image:5: 'radius' takes a half width and a half height, 1 to 4096"},
        {"pattern spot\nsize 8 8\ncolor 1 2 3\ncolor2 0 0 0\nradius 4 4\ncentre 9 4\n",
         "r.image:6: 'centre' lies outside the image"},
        {"pattern spot\nsize 8 8\ncolor 1 2 3\ncolor2 0 0 0\nradius 4 4\ninner 101\n",
         "r.image:6: 'inner' takes a percentage, 0 to 100"},
        {base + "radius 4 4\n", "r.image:4: 'radius' does not apply to this pattern"},
    };
    for (const auto& c : cases) {
        // Adds the recipe's text to a failure, since the line number of the check is the same for
        // every case.
        SCOPED_TRACE(c.text);
        // Both are made anew for each case, so a message left by one case cannot satisfy the next.
        image_recipe_t recipe;
        std::string error;
        EXPECT_FALSE(image_recipe_parse(c.text, "r.image", &recipe, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(image_recipe_test, the_pixels_of_each_pattern)
{
    const image_recipe_t solid = parsed("pattern solid\nsize 3 2\nchannels rgba\ncolor 10 20 30 40\n");
    const bytes_t solid_pixels = image_recipe_render(solid);
    ASSERT_EQ(solid_pixels.size(), 3u * 2 * 4);
    // i % 3 and i / 3 walk the six pixels row by row; i = 4 is the pixel (1, 1).
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(pixel_at(solid, solid_pixels, i % 3, i / 3), (bytes_t{10, 20, 30, 40}));

    // Neither side is a multiple of the cell, so the squares at the right and bottom edges are cut
    // to 2 pixels and must still have the right colour.
    const image_recipe_t checker = parsed("pattern checker\nsize 10 6\ncolor 255 0 255\ncolor2 0 0 0\ncell 4\n");
    const bytes_t checker_pixels = image_recipe_render(checker);
    ASSERT_EQ(checker_pixels.size(), 10u * 6 * 3);
    const bytes_t first = {255, 0, 255}, second = {0, 0, 0};
    // The expected colour follows from the parity of x / 4 + y / 4: (9, 5) gives 2 + 1 = 3, odd,
    // the second colour; (4, 4) gives 1 + 1 = 2, even, the first. The entries hold references to
    // the two colours above, which must outlive them.
    const struct {
        unsigned x, y;
        const bytes_t& color;
    } squares[] = {{0, 0, first}, {3, 3, first}, {4, 0, second}, {0, 4, second}, {4, 4, first}, {9, 5, second}, {8, 0, first}};
    for (const auto& s : squares) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        EXPECT_EQ(pixel_at(checker, checker_pixels, s.x, s.y), s.color);
    }

    // Four columns make three steps, so column x lies x / 3 of the way and the last column has
    // exactly the second colour. Different values in each channel show up a swapped or shared
    // channel.
    const image_recipe_t across = parsed("pattern gradient\nsize 4 2\ncolor 0 0 255\ncolor2 255 100 0\n");
    const bytes_t across_pixels = image_recipe_render(across);
    EXPECT_EQ(pixel_at(across, across_pixels, 0, 1), (bytes_t{0, 0, 255}));
    EXPECT_EQ(pixel_at(across, across_pixels, 1, 0), (bytes_t{85, 33, 170}));  // a third of the way
    EXPECT_EQ(pixel_at(across, across_pixels, 2, 0), (bytes_t{170, 67, 85}));  // 66.67 rounds up
    EXPECT_EQ(pixel_at(across, across_pixels, 3, 1), (bytes_t{255, 100, 0}));

    // Three rows make two steps, which puts the middle row at exactly half, 100. The checks use
    // both columns, as x must not matter in a vertical gradient.
    const image_recipe_t down = parsed("pattern gradient\nsize 2 3\ncolor 0 0 0\ncolor2 200 200 200\ndirection vertical\n");
    const bytes_t down_pixels = image_recipe_render(down);
    EXPECT_EQ(pixel_at(down, down_pixels, 1, 0), (bytes_t{0, 0, 0}));
    EXPECT_EQ(pixel_at(down, down_pixels, 0, 1), (bytes_t{100, 100, 100}));
    EXPECT_EQ(pixel_at(down, down_pixels, 1, 2), (bytes_t{200, 200, 200}));

    // A spot of radius 4 around (4, 4), faded from half way: full inside, blended, clear
    // at the rim and beyond.
    const image_recipe_t spot =
        parsed("pattern spot\nsize 10 8\nchannels rgba\ncolor 0 0 0 200\ncolor2 0 0 0 0\nradius 4 4\n"
               "centre 4 4\ninner 50\n");
    // Distances are taken from the pixel's centre. Pixel (5, 4) is (1.5, 0.5) away, 1.58 / 4 =
    // 0.40 of the radius and inside the inner 0.5. Pixel (6, 4) is at 0.637, so (0.637 - 0.5) /
    // 0.5 = 0.275 of the fade is done and 200 * 0.725 gives 145. Pixel (9, 4) is at 1.38, past the
    // rim.
    const bytes_t spot_pixels = image_recipe_render(spot);
    EXPECT_EQ(pixel_at(spot, spot_pixels, 4, 4)[3], 200) << "at the centre";
    EXPECT_EQ(pixel_at(spot, spot_pixels, 5, 4)[3], 200) << "within the inner half";
    EXPECT_EQ(pixel_at(spot, spot_pixels, 6, 4)[3], 145) << "r = |(2.5, 0.5)| / 4, (r - 0.5) / 0.5 of the way out";
    EXPECT_EQ(pixel_at(spot, spot_pixels, 0, 0)[3], 0) << "beyond the rim";
    EXPECT_EQ(pixel_at(spot, spot_pixels, 9, 4)[3], 0) << "beyond the rim";
    // The middle of a 4 by 4 image is the corner point (2, 2), where four pixels meet. The centres
    // of (1, 1) and (2, 2) are equally far from it, so they match only if the default centre is
    // right.
    const image_recipe_t middle = parsed("pattern spot\nsize 4 4\ncolor 255 255 255\ncolor2 0 0 0\nradius 2 2\n");
    const bytes_t middle_pixels = image_recipe_render(middle);
    EXPECT_EQ(pixel_at(middle, middle_pixels, 1, 1), pixel_at(middle, middle_pixels, 2, 2)) << "centred by default";

    // With one column there are no steps between first and last, so a position worked out as x /
    // (width - 1) would divide by zero. This case pins the result to the first colour.
    const image_recipe_t single = parsed("pattern gradient\nsize 1 1\ncolor 7 8 9\ncolor2 0 0 0\n");
    EXPECT_EQ(image_recipe_render(single), (bytes_t{7, 8, 9})) << "a gradient one pixel long is its first colour";
}

// Gives each test a folder named after the process, so that test runs side by side do not share
// files. It is removed before and after each test but not created: the TGA and PNG tests thereby
// also check that saving makes the missing folders.
class image_file_test : public ::testing::Test {
protected:
    image_file_test()
    {
        // An empty TMPDIR counts as unset; used as it is, it would put the folder at the root of
        // the file system.
        const char* base = std::getenv("TMPDIR");
        folder = std::string(base && *base ? base : "/tmp") + "/zx_imagegen_" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
    }
    ~image_file_test() override { std::filesystem::remove_all(folder); }

    // A file that cannot be opened reads as empty, so a missing file shows up as a wrong size or
    // wrong bytes in the caller's check.
    static bytes_t read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return bytes_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string folder;
    capture_log_t log;
};

TEST_F(image_file_test, a_tga_holds_the_pixels_bottom_row_first)
{
    for (const char* channels : {"rgb", "rgba"}) {
        SCOPED_TRACE(channels);
        // The gradient is vertical so that each row differs and a flipped image is noticed, and
        // red and blue differ in every row so that a missed swap is noticed too.
        const image_recipe_t recipe = parsed(std::string("pattern gradient\nsize 5 3\nchannels ") + channels +
                                             "\ncolor 0 10 20\ncolor2 250 40 0\ndirection vertical\n");
        const bytes_t pixels = image_recipe_render(recipe);
        const std::string path = folder + "/textures/sample.tga";
        std::string error;
        ASSERT_TRUE(image_file_save(path, recipe, pixels, &error)) << error;

        const bytes_t file = read(path);
        // An exact size: the header and the bare pixels, with no padding after the 15 byte rows of
        // the rgb image and nothing behind the last one.
        ASSERT_EQ(file.size(), tga_header_size + pixels.size());
        ASSERT_EQ(tga_type(file.data(), file.size()), recipe.channels == 4 ? HBMP_BGRA : HBMP_BGR);
        EXPECT_EQ(tga_x_size(file.data(), file.size()), 5u);
        EXPECT_EQ(tga_y_size(file.data(), file.size()), 3u);
        bytes_t decoded(pixels.size());
        ASSERT_TRUE(tga_decompress(decoded.data(), file.data(), file.size()));
        // Decoded rows come bottom first, each pixel blue, green, red (, alpha).
        for (unsigned y = 0; y < 3; ++y)
            for (unsigned x = 0; x < 5; ++x) {
                // Row y of the decoded image counts from the bottom, so it is compared with row 2
                // - y from the top: 0 with 2, 1 with 1.
                bytes_t expected = pixel_at(recipe, pixels, x, 2 - y);
                std::swap(expected[0], expected[2]);
                EXPECT_EQ(pixel_at(recipe, decoded, x, y), expected) << x << "," << y;
            }
        // The image is first written under this name and then renamed, so nothing may remain of it
        // after a good save.
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
}

TEST_F(image_file_test, a_png_holds_the_pixels_top_row_first)
{
    const image_recipe_t recipe = parsed("pattern checker\nsize 7 5\nchannels rgba\ncolor 255 0 255 255\ncolor2 0 0 0 0\ncell 2\n");
    const bytes_t pixels = image_recipe_render(recipe);
    const std::string path = folder + "/sample.png";
    std::string error;
    ASSERT_TRUE(image_file_save(path, recipe, pixels, &error)) << error;
    const test_png_t png = test_png_load(path);
    ASSERT_TRUE(png.ok) << png.failure;
    EXPECT_EQ(png.width, 7u);
    EXPECT_EQ(png.height, 5u);
    // In the PNG format colour type 6 is red, green and blue with alpha.
    EXPECT_EQ(png.colour_type, 6u);
    // The rendered bytes are compared as they are, since a PNG has the same row and channel order
    // as the renderer.
    EXPECT_EQ(png.pixels, pixels);
}

TEST_F(image_file_test, a_failed_save_leaves_the_old_file)
{
    const image_recipe_t recipe = parsed("pattern solid\nsize 2 2\ncolor 1 2 3\n");
    std::filesystem::create_directories(folder);
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before the save is tried.
    std::ofstream(folder + "/old.bmp") << "old";
    std::string error;
    EXPECT_FALSE(image_file_save(folder + "/old.bmp", recipe, image_recipe_render(recipe), &error));
    EXPECT_EQ(error, "'" + folder + "/old.bmp': an image file ends with .tga or .png");
    EXPECT_EQ(read(folder + "/old.bmp"), (bytes_t{'o', 'l', 'd'}));

    // A folder where the image should go: the rename fails, the temporary file goes.
    std::filesystem::create_directories(folder + "/taken.tga/inside");
    // A plain file cannot be renamed over a folder, so this save fails only at its last step,
    // after the temporary file has been written.
    EXPECT_FALSE(image_file_save(folder + "/taken.tga", recipe, image_recipe_render(recipe), &error));
    // Only the part with both paths is looked for, leaving the rest of the message open.
    EXPECT_NE(error.find("cannot rename '" + folder + "/taken.tga.part' to '" + folder + "/taken.tga'"), std::string::npos)
        << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/taken.tga/inside"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/taken.tga.part"));
}

}  // namespace
}  // namespace zelvo
