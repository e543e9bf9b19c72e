/*
 * Turns recipe text into a checked grid of cells and the grid into the bytes of a stamp file.
 * Parsing goes line by line and stops at the first error; the size must come first because each
 * row is measured against it. The byte layout and the file writing rely on a recipe that passed
 * the parser and check no ranges themselves.
 */
#include "tools/stampgen/stamp_recipe.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zelvo {

namespace {

// Answers false so that a caller can set the message and give up in one return statement.
bool fail(std::string* error, const std::string& text)
{
    *error = text;
    return false;
}

// A whole decimal number from 0 to max; false for anything else.
bool read_number(const std::string& word, unsigned max, unsigned* value)
{
    // Admitting only digits refuses "-1" and "0x3", which strtoul would accept at least in part.
    // The limit of three characters rules out overflow; leading zeros count towards it, so "007"
    // is 7 but "0007" is refused.
    if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long number = std::strtoul(word.c_str(), nullptr, 10);
    if (number > max) return false;
    *value = unsigned(number);
    return true;
}

}  // namespace

bool stamp_recipe_parse(const std::string& text, const std::string& recipe_path, stamp_recipe_t* out,
                        std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    bool has_size = false;
    unsigned rows = 0;
    // Rows are appended below, so cells from an earlier use of out would otherwise stay in front.
    out->cells.clear();
    for (unsigned number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string key;
        // The test looks at the first word, so an indented "#" also starts a comment. Skipped
        // lines still advance number, which keeps reported lines true to the file.
        if (!(words >> key) || key[0] == '#') continue;
        const std::string where = recipe_path + ":" + std::to_string(number) + ": ";
        // All the words are collected before any is judged, so surplus values are caught by the
        // count checks.
        std::vector<std::string> values;
        for (std::string value; words >> value;) values.push_back(value);
        if (key == "size") {
            if (has_size) return fail(error, where + "'size' given twice");
            if (values.size() != 2 || !read_number(values[0], 255, &out->width) || out->width == 0 ||
                !read_number(values[1], 255, &out->height) || out->height == 0)
                return fail(error, where + "'size' takes a width and a height, 1 to 255 each");
            has_size = true;
        } else if (key == "row") {
            if (!has_size) return fail(error, where + "a row before 'size'");
            // Tested before the row is stored, so cells never grows beyond width times height.
            if (rows == out->height) return fail(error, where + "more rows than the height");
            if (values.size() != out->width)
                return fail(error, where + "a row takes " + std::to_string(out->width) + " cells");
            for (const std::string& value : values) {
                unsigned cell = 0;
                if (!read_number(value, 15, &cell)) return fail(error, where + "a cell is 0 to 15: " + value);
                out->cells.push_back(uint8_t(cell));
            }
            ++rows;
        } else {
            return fail(error, where + "unknown key '" + key + "'");
        }
    }
    if (!has_size) return fail(error, recipe_path + ": no 'size'");
    // Too many rows were refused in the loop, so a difference here means too few.
    if (rows != out->height)
        return fail(error,
                    recipe_path + ": " + std::to_string(rows) + " rows for a height of " + std::to_string(out->height));
    return true;
}

std::string stamp_recipe_bytes(const stamp_recipe_t& recipe)
{
    // Width and height fit a byte each because the parser caps them at 255. A 3 by 2 recipe gives
    // 2 + 6 = 8 bytes.
    std::string bytes;
    bytes.push_back(char(recipe.width));
    bytes.push_back(char(recipe.height));
    bytes.append(recipe.cells.begin(), recipe.cells.end());
    return bytes;
}

bool stamp_recipe_make(const stamp_recipe_t& recipe, const std::string& output_path, std::string* error)
{
    std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
    const std::string bytes = stamp_recipe_bytes(recipe);
    // The flush pushes buffered bytes out while the result can still be reported; write alone may
    // only fill the buffer.
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush())
        return fail(error, "cannot write '" + output_path + "'");
    return true;
}

}  // namespace zelvo
