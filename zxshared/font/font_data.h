// The data of a loaded bitmap font.
//
// A font file (".font", read by font_parse.h) names the font's material images and gives,
// for each character code, the glyph's rectangle in the first image and its layout
// metrics, plus kerning pairs. A font_data_t is built in place in the data block of the
// font's memory-manager item by its unit (font_unit.h) and holds, besides the parsed font,
// the vertex block of the batch in which the markup text collects glyph quads before they
// go to a render queue as one proto per run of one material (font_batch.h).
#pragma once

#include <cstdint>

namespace zelvo {

class c_item_t;

inline constexpr unsigned FONT_MATERIALS = 16;      // image lines a font may give
inline constexpr unsigned FONT_GLYPHS = 256;        // one record per character code
inline constexpr unsigned FONT_KERN_PAIRS = 1024;   // kerning pairs of a whole font
inline constexpr unsigned FONT_BATCH_GLYPHS = 650;  // glyphs a batch holds before it is sent
inline constexpr unsigned FONT_GLYPH_VERTICES = 6;  // two triangles a glyph

// One kerning pair: after the glyph that owns it, this second character moves the pen by
// the amount.
struct font_kern_t {
    uint8_t second;
    int8_t amount;
};

// One character's glyph. The texture rectangle is in texture coordinates once the font is
// loaded (pixels of the first image while it is parsed, and for good when the image's size
// cannot be had).
struct font_glyph_t {
    float tex_left;
    float tex_right;
    float tex_top;
    float tex_bottom;
    uint16_t width;   // pixels
    uint16_t height;  // pixels
    int16_t x_offset;
    int16_t y_offset;
    int16_t advance;
    font_kern_t* kern_first;  // the glyph's first and last kerning pair; null without any
    font_kern_t* kern_last;
};

// Constructed in the item's data block, which the memory manager may move while nobody
// holds the item: the unit then moves the kerning pointers with it (font_data_rebase).
struct font_data_t {
    // Clears everything and allocates the vertex block (is_valid tells whether it could be).
    font_data_t();
    // Frees the vertex block and releases the material items; idempotent.
    void release();
    bool is_valid() const { return vertex_block != nullptr; }

    void* vertex_block;                   // from the host's system heap; holds the three arrays below
    float* positions;                     // x, y, z of each batch vertex
    uint32_t* colours;                    // one packed colour a vertex
    float* texcoords;                     // u, v of each batch vertex
    c_item_t* materials[FONT_MATERIALS];  // one item reference each
    font_glyph_t glyphs[FONT_GLYPHS];
    font_kern_t kerning[FONT_KERN_PAIRS];
    uint32_t kern_count;   // pairs in use
    uint32_t batch_count;  // glyphs in the batch
    uint32_t material_count;
    c_item_t* current_material;  // the batch's material; no reference of its own
    uint8_t vert_span;
    uint8_t line_spacing;

    font_data_t(const font_data_t&) = delete;
    font_data_t& operator=(const font_data_t&) = delete;
};

// Moves the kerning pointers of data, which now lies at new_address, by the distance from
// old_address; the memory manager moved the block byte for byte.
void font_data_rebase(font_data_t* data, const void* old_address, const void* new_address);

}  // namespace zelvo
