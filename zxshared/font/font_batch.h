// Glyph batches: how a font's glyphs reach a render queue.
//
// The markup text hands each laid-out glyph to its font with the screen and texture
// rectangles (left, right, top, bottom; top is the first of the two vertical values). The
// font collects the glyphs' quads in its vertex block while they share one material and
// sends each run as one immediate-geometry proto (positions, per-vertex colours and
// texture coordinates) to the render queue: when the material changes, when the batch
// holds FONT_BATCH_GLYPHS glyphs, and when the text renderer flushes what is left.
#pragma once

#include <cstdint>

namespace zelvo {

class c_item_t;
class r_queue_t;
struct font_data_t;

// The font's material of that index; null with "font: no materials defined!" for a font
// without materials, or "font: material index too high!" for an index beyond them.
c_item_t* font_get_material(font_data_t* font, int index);
// Makes the material of that index the batch's: a batch of another material is flushed
// into queue first. An index beyond the materials reports "font: material index too high!"
// and selects material 0; a font without materials reports "font: no materials defined!"
// and changes nothing.
void font_select_material(font_data_t* font, r_queue_t* queue, int index);
// Selects the material, then appends the glyph's six vertices (corners bottom-left,
// top-left, top-right, bottom-left, top-right, bottom-right) in the colour; the batch is
// flushed into queue when it reaches FONT_BATCH_GLYPHS glyphs. A glyph that finds the batch
// still full (its queue was null) is dropped with an error.
void font_add_glyph(font_data_t* font, r_queue_t* queue, int material, const float screen[4], const float uv[4],
                    uint32_t colour);
// Sends the batch into queue as one proto (gfx_cache_data with stream flags 13 and the
// current material) and empties it. With a null queue nothing happens and the batch stays;
// a batch without glyphs or without a material is only emptied.
void font_flush_batch(font_data_t* font, r_queue_t* queue);

}  // namespace zelvo
