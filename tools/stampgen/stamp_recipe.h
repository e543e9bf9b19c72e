// Stamp recipes: the committed text from which the stamp generator makes a terrain stamp
// file, the small grid of cells that a road's stamp paints onto its terrain strip.
//
// A recipe is a few lines (blank lines and lines starting with "#" are ignored):
//
//   size 3 2               width (cells along the road) and height (cells across), 1 to
//                          255 each; once, before the first row
//   row 7 15 11            one row of cells across the road, from the road outward: width
//                          values; exactly height rows
//
// A cell is 0 to 15: 0 leaves the quad unpainted, 15 paints it whole, another value is the
// mask of the quad's part it paints (the terrain builder keeps it in four bits).
//
// The file made: a width byte, a height byte, then the cells row by row, one byte each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

struct stamp_recipe_t {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> cells;  // height rows of width cells
};

// Reads a recipe found at recipe_path. False with "<recipe_path>:<line>: <reason>" (or
// "<recipe_path>: <reason>" for what is missing) in error; out is then unspecified.
bool stamp_recipe_parse(const std::string& text, const std::string& recipe_path, stamp_recipe_t* out,
                        std::string* error);

// The bytes of the stamp file.
std::string stamp_recipe_bytes(const stamp_recipe_t& recipe);

// Writes the stamp file to output_path. False with the reason in error when it cannot be
// written.
bool stamp_recipe_make(const stamp_recipe_t& recipe, const std::string& output_path, std::string* error);

}  // namespace zelvo
