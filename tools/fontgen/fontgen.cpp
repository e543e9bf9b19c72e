/*
 * Opens a face with FreeType, renders one character after another into a shared RGBA atlas and
 * records where each landed, then collects the kerning between the recorded glyphs. The packer
 * gives each bitmap its place before the pixels are copied, and a glyph that does not fit ends the
 * run with an error. fontgen_text then prints the finished font, and it needs no FreeType state.
 */
#include "tools/fontgen/fontgen.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

namespace zelvo {

namespace {

constexpr unsigned KERN_PAIRS_MAX = 1024;
constexpr unsigned PADDING = 1;

// FreeType's scaled metrics count 64ths of a pixel, and adding 32 before the shift rounds to the
// nearest pixel: 95 gives 127 >> 6 = 1, 100 gives 132 >> 6 = 2.
int whole_pixels(FT_Pos value)
{
    return static_cast<int>((value + 32) >> 6);
}

// Packs the glyphs into rows, left to right and top to bottom.
class shelf_packer_t {
public:
    shelf_packer_t(unsigned width, unsigned height) : width_(width), height_(height) {}

    // Finds the next free place for a w by h glyph, or returns false and leaves x and y alone. In
    // an atlas 32 wide, three glyphs of 10 by 12 go to (1, 1), (12, 1) and, since 23 + 10 + 1
    // exceeds 32, to (1, 14).
    bool place(unsigned w, unsigned h, unsigned* x, unsigned* y)
    {
        if (x_ + w + PADDING > width_) {
            x_ = PADDING;
            y_ += row_height_ + PADDING;
            row_height_ = 0;
        }
        // Tested after the wrap, so a glyph too wide even for an empty row is caught here as well.
        if (w + 2 * PADDING > width_ || y_ + h + PADDING > height_) return false;
        *x = x_;
        *y = y_;
        x_ += w + PADDING;
        // The tallest glyph sets the row's height, which keeps the next row clear of all glyphs in
        // this one.
        row_height_ = std::max(row_height_, h);
        return true;
    }

private:
    unsigned width_, height_;
    unsigned x_ = PADDING, y_ = PADDING, row_height_ = 0;
};

// Owns the FreeType handles, so each early return in fontgen_render frees what was opened. The
// face goes first because it belongs to the library, and the null tests cover an opening that
// failed halfway.
class face_t {
public:
    ~face_t()
    {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Writes only the alpha byte of each pixel. There is no bounds check here: x and y must come from
// a successful place() for the same bitmap.
void copy_coverage(const FT_Bitmap& bitmap, unsigned x, unsigned y, fontgen_font_t* out)
{
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // The row is made a signed long because pitch may be negative, and a product with an
        // unsigned row would wrap.
        const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column)
            out->pixels[((y + row) * out->width + x + column) * 4 + 3] = source[column];
    }
}

// Needs the complete glyph list, since it tries every ordered pair of it. The outer loop over the
// first character is what groups the pairs.
void add_kerning(const face_t& face, fontgen_font_t* out)
{
    if (!FT_HAS_KERNING(face.face)) return;
    for (const fontgen_glyph_t& first : out->glyphs) {
        for (const fontgen_glyph_t& second : out->glyphs) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face.face, FT_Get_Char_Index(face.face, first.code),
                               FT_Get_Char_Index(face.face, second.code), FT_KERNING_DEFAULT, &delta))
                continue;
            const int amount = std::clamp(whole_pixels(delta.x), -128, 127);
            // Pairs without an effect are dropped before the cap is tested, so they use up none of
            // it.
            if (amount == 0) continue;
            if (out->kerning.size() >= KERN_PAIRS_MAX) return;
            out->kerning.push_back({first.code, second.code, amount});
        }
    }
}

}  // namespace

bool fontgen_render(const font_recipe_t& recipe, fontgen_font_t* out, std::string* error)
{
    *out = fontgen_font_t();
    face_t face;
    // A nonzero result means failure in FreeType, and the || keeps FT_New_Face from running
    // without a library.
    if (FT_Init_FreeType(&face.library) || FT_New_Face(face.library, recipe.face.c_str(), 0, &face.face)) {
        *error = "cannot open the face '" + recipe.face + "'";
        return false;
    }
    if (FT_Set_Pixel_Sizes(face.face, 0, recipe.pixels)) {
        *error = "the face '" + recipe.face + "' has no size of " + std::to_string(recipe.pixels) + " pixels";
        return false;
    }
    out->width = recipe.atlas_width;
    out->height = recipe.atlas_height;
    out->pixels.assign(static_cast<size_t>(out->width) * out->height * 4, 255);
    for (size_t i = 3; i < out->pixels.size(); i += 4) out->pixels[i] = 0;
    out->material = recipe.material;
    out->line_spacing = recipe.line_spacing;
    const int ascender = whole_pixels(face.face->size->metrics.ascender);
    const int descender = whole_pixels(face.face->size->metrics.descender);
    // The descender is negative below the baseline, so subtracting it adds its depth: 13 and -4
    // give 17.
    out->vert_span = static_cast<unsigned>(std::clamp(ascender - descender, 1, 255));

    shelf_packer_t packer(out->width, out->height);
    for (unsigned code = recipe.first; code <= recipe.last; ++code) {
        const FT_UInt index = FT_Get_Char_Index(face.face, code);
        // A character the face lacks, or one that fails to load, is left out without an error, so
        // glyphs can be shorter than the recipe's range.
        if (index == 0 || FT_Load_Glyph(face.face, index, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot slot = face.face->glyph;
        fontgen_glyph_t glyph;
        glyph.code = code;
        glyph.width = slot->bitmap.width;
        glyph.height = slot->bitmap.rows;
        glyph.x_offset = slot->bitmap_left;
        // bitmap_top counts upwards from the baseline. With an ascender of 13 and a top of 10 the
        // glyph starts 3 pixels below the line's top.
        glyph.y_offset = ascender - slot->bitmap_top;
        glyph.advance = whole_pixels(slot->advance.x);
        if (!packer.place(glyph.width, glyph.height, &glyph.x, &glyph.y)) {
            *error = "the atlas of " + std::to_string(out->width) + " x " + std::to_string(out->height) +
                     " has no room for character " + std::to_string(code);
            return false;
        }
        // The slot's bitmap is overwritten by the next FT_Load_Glyph, so it is copied within the
        // same turn of the loop.
        copy_coverage(slot->bitmap, glyph.x, glyph.y, out);
        out->glyphs.push_back(glyph);
    }
    add_kerning(face, out);
    return true;
}

std::string fontgen_text(const fontgen_font_t& font)
{
    std::string text =
        "# Made by fontgen: one line a character ($code, x, y, width, height, x_offset,\n"
        "# y_offset, advance), then the kerning pairs ($first, $second, amount).\n";
    char line[160];
    std::snprintf(line, sizeof line, "vert_span: %u\nline_spacing: %u\nimage: %s\n", font.vert_span, font.line_spacing,
                  font.material.c_str());
    text += line;
    for (const fontgen_glyph_t& g : font.glyphs) {
        std::snprintf(line, sizeof line, "$%u, %u, %u, %u, %u, %d, %d, %d\n", g.code, g.x, g.y, g.width, g.height,
                      g.x_offset, g.y_offset, g.advance);
        text += line;
    }
    for (const fontgen_kern_t& k : font.kerning) {
        std::snprintf(line, sizeof line, "kern: $%u, $%u, %d\n", k.first, k.second, k.amount);
        text += line;
    }
    return text;
}

}  // namespace zelvo
