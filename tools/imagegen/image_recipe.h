// Image recipes: the committed text from which the image generator makes a texture.
//
// A recipe is a few lines of "key value..." (blank lines and lines starting with "#" are
// ignored); each key appears at most once:
//
//   pattern checker        solid | checker | gradient | spot        (required)
//   size 64 64             width and height in pixels, 1 to 4096    (required)
//   channels rgb           rgb | rgba                               (default rgb)
//   color 255 0 255        the first colour: red green blue [alpha], 0 to 255 each
//                          (required; alpha 255 when left out, and only with rgba)
//   color2 0 0 0           the second colour: the other squares of a checker, the end
//                          of a gradient (required by those two, refused by solid)
//   cell 8                 checker: side of a square in pixels, 1 to 4096 (default 8)
//   direction horizontal   gradient: horizontal (left to right) | vertical (top to
//                          bottom) (default horizontal)
//   radius 28 20           spot: the ellipse's half width and half height in pixels, 1 to
//                          4096 (required)
//   centre 32 40           spot: the ellipse's centre in pixels from the top-left corner,
//                          0 to the width and height (default the image's middle)
//   inner 40               spot: where the fade starts, in percent of the way from the
//                          centre to the rim, 0 to 100 (default 0)
//
// A checker's top-left square has the first colour. A gradient runs from the first colour
// in the first column (row) to the second in the last, each channel rounded to the nearest
// value. A spot has the first colour inside its inner ellipse, the second outside the
// ellipse and a linear blend between them, measured at each pixel's centre: soft shadows,
// light pools and glows, transparent beyond their rim with an alpha of 0 in the second
// colour. A key that the pattern does not use is refused, so a recipe never says more than
// the image shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

enum image_pattern_t {
    IMAGE_PATTERN_SOLID,     // one colour
    IMAGE_PATTERN_CHECKER,   // squares of two colours
    IMAGE_PATTERN_GRADIENT,  // a linear blend of two colours
    IMAGE_PATTERN_SPOT,      // an ellipse of one colour fading into the other
};

struct image_recipe_t {
    image_pattern_t pattern = IMAGE_PATTERN_SOLID;
    unsigned width = 0;
    unsigned height = 0;
    unsigned channels = 3;                 // 3 red, green, blue; 4 with alpha
    uint8_t color[4] = {0, 0, 0, 255};     // red, green, blue, alpha
    uint8_t color2[4] = {0, 0, 0, 255};
    unsigned cell = 8;                     // pixels a checker square
    bool is_vertical = false;              // a gradient from top to bottom
    unsigned radius[2] = {0, 0};           // a spot's half width and height in pixels
    unsigned centre[2] = {0, 0};           // its centre in pixels
    bool has_centre = false;               // centre was given (else the middle)
    unsigned inner = 0;                    // percent of the radius where its fade starts
};

// The largest side of an image and of a checker square.
inline constexpr unsigned IMAGE_MAX_SIDE = 4096;

// Reads a recipe; source names it in messages. False with "<source>:<line>: <reason>" (or
// "<source>: <reason>" for what is missing) in error; out is then unspecified.
bool image_recipe_parse(const std::string& text, const std::string& source, image_recipe_t* out,
                        std::string* error);

// The pixels of the recipe, rows from the top, channels bytes a pixel (red, green, blue
// and, with 4, alpha).
std::vector<uint8_t> image_recipe_render(const image_recipe_t& recipe);

}  // namespace zelvo
