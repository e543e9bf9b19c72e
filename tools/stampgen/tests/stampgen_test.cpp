// The stamp generator: recipes read and refused with their line, and the file it makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/stampgen/stamp_recipe.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

// Runs each recipe through the parser and compares either the bytes made from it or the whole
// error message, so a wrong line number fails as well.
TEST(stampgen, recipes_are_read_or_refused_with_their_line)
{
    // A bytes value of 0 marks a recipe that must be refused, and bytes_or_error is then the
    // message. Otherwise it is the length of the expected file, needed because cells of 0 are NUL
    // characters that would end a plain C string early. The first case has 2 size bytes and 2 rows
    // of 3 cells, hence 8.
    const struct {
        const char* text;
        const char* bytes_or_error;
        size_t bytes;
    } cases[] = {
        {"# a patch\nsize 3 2\nrow 7 15 11\r\n\nrow 0 15 0\n", "\x03\x02\x07\x0f\x0b\x00\x0f\x00", 8},
        {"size 1 1\nrow 0\n", "\x01\x01\x00", 3},
        {"size 255 1\nrow", "/r/s.stampgen:2: a row takes 255 cells", 0},
        {"row 1\n", "/r/s.stampgen:1: a row before 'size'", 0},
        {"size 2 1\nrow 1 16\n", "/r/s.stampgen:2: a cell is 0 to 15: 16", 0},
        {"size 2 1\nrow 1 -1\n", "/r/s.stampgen:2: a cell is 0 to 15: -1", 0},
        {"size 2 1\nrow 1 0x3\n", "/r/s.stampgen:2: a cell is 0 to 15: 0x3", 0},
        {"size 2 1\nrow 1\n", "/r/s.stampgen:2: a row takes 2 cells", 0},
        {"size 1 1\nrow 1\nrow 2\n", "/r/s.stampgen:3: more rows than the height", 0},
        {"size 1 2\nrow 1\n", "/r/s.stampgen: 1 rows for a height of 2", 0},
        {"size 0 2\n", "/r/s.stampgen:1: 'size' takes a width and a height, 1 to 255 each", 0},
        {"size 256 2\n", "/r/s.stampgen:1: 'size' takes a width and a height, 1 to 255 each", 0},
        {"size 2\n", "/r/s.stampgen:1: 'size' takes a width and a height, 1 to 255 each", 0},
        {"size 1 1\nsize 1 1\n", "/r/s.stampgen:2: 'size' given twice", 0},
        {"# nothing\n", "/r/s.stampgen: no 'size'", 0},
        {"size 1 1\nrow 1\ncolour 3\n", "/r/s.stampgen:3: unknown key 'colour'", 0},
    };
    for (const auto& c : cases) {
        // Names the recipe in every failure of this round, since all cases share the same checks.
        SCOPED_TRACE(c.text);
        stamp_recipe_t recipe;
        std::string error;
        // The path is only text for the messages; the parser opens no file.
        const bool is_read = stamp_recipe_parse(c.text, "/r/s.stampgen", &recipe, &error);
        EXPECT_EQ(is_read, c.bytes != 0) << error;
        // After a refusal the recipe is unspecified, so only the message is compared.
        if (c.bytes)
            EXPECT_EQ(stamp_recipe_bytes(recipe), std::string(c.bytes_or_error, c.bytes));
        else
            EXPECT_EQ(error, c.bytes_or_error);
    }
}

// Width and height differ here, so swapping the two size bytes or storing the cells by column
// would change the expected file.
TEST(stampgen, the_file_holds_the_size_and_the_cells_row_by_row)
{
    test::temp_dir_t dir("stampgen");
    stamp_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(stamp_recipe_parse("size 2 3\nrow 1 2\nrow 3 4\nrow 5 15\n", dir.at("s.stampgen"), &recipe, &error))
        << error;
    ASSERT_TRUE(stamp_recipe_make(recipe, dir.at("out.stamp"), &error)) << error;
    // The explicit length 8 is 2 size bytes plus 3 rows of 2 cells.
    EXPECT_EQ(test::read_file(dir.at("out.stamp")), std::string("\x02\x03\x01\x02\x03\x04\x05\x0f", 8));
    // Opening an output stream does not create folders, so the absent "missing" folder makes the
    // write fail.
    EXPECT_FALSE(stamp_recipe_make(recipe, dir.at("missing/out.stamp"), &error));
    EXPECT_EQ(error, "cannot write '" + dir.at("missing/out.stamp") + "'");
}

}  // namespace
}  // namespace zelvo
