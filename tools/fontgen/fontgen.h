// The font generator: renders the characters of a recipe (font_recipe.h) with FreeType into
// an atlas image and writes the ".font" file that describes it.
//
// Glyphs are packed in rows from the top left with one pixel between them. The atlas is
// white, the glyph coverage in its alpha channel. A glyph's x_offset is its left bearing,
// its y_offset the distance from the line's top to the glyph's top, its advance in whole
// pixels; vert_span is the line height (ascender to descender). Kerning pairs come from the
// face's kerning table, grouped by their first character and capped at the reader's 1024.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fontgen/font_recipe.h"

namespace zelvo {

struct fontgen_glyph_t {
    unsigned code = 0;
    unsigned x = 0;
    unsigned y = 0;
    unsigned width = 0;
    unsigned height = 0;
    int x_offset = 0;
    int y_offset = 0;
    int advance = 0;
};

struct fontgen_kern_t {
    unsigned first = 0;
    unsigned second = 0;
    int amount = 0;
};

struct fontgen_font_t {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> pixels;  // RGBA rows from the top
    std::vector<fontgen_glyph_t> glyphs;
    std::vector<fontgen_kern_t> kerning;
    unsigned vert_span = 0;
    unsigned line_spacing = 0;
    std::string material;
};

// Renders the recipe. False with the reason in error: the face cannot be opened, a
// character has no glyph's worth of room left in the atlas.
bool fontgen_render(const font_recipe_t& recipe, fontgen_font_t* out, std::string* error);
// The ".font" text of the font.
std::string fontgen_text(const fontgen_font_t& font);

}  // namespace zelvo
