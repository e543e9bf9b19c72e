// Recipes of the font generator.
//
// A recipe is a text of "key value" lines ("#" starts a comment line):
//
//   face /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf   the outline font to render
//   pixels 14                                              the size in pixels (4 to 128)
//   atlas 256 128                                          the image's width and height
//   chars 32 126                                           the first and last character code
//   material /system/font/default.mat                      the font's material image
//   line_spacing 2                                         optional: pixels between lines
//
// Every key but line_spacing must be given once. The generator renders the characters into
// the atlas (fontgen.h).
#pragma once

#include <string>

namespace zelvo {

struct font_recipe_t {
    std::string face;
    unsigned pixels = 0;
    unsigned atlas_width = 0;
    unsigned atlas_height = 0;
    unsigned first = 0;
    unsigned last = 0;
    std::string material;
    unsigned line_spacing = 0;
};

// Reads a recipe; source names it in messages. False with "<source>:<line>: <reason>" (or
// "<source>: <reason>" for what is missing) in error; out is then unspecified.
bool font_recipe_parse(const std::string& text, const std::string& source, font_recipe_t* out, std::string* error);

}  // namespace zelvo
