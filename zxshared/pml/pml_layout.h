// The layout of markup text: glyphs and images placed into the shared item buffer.
//
// pml_render reads a text (pml_reader.h) and lays out what it draws at the pen of the
// layout state (pml_state.h), inside the layout rectangle that pml_set_bounds gave:
//
//   - glyphs from their font's records, each edge snapped to whole output pixels (in pixel
//     mode the layout works in output pixels and nothing is snapped), with kerning between
//     neighbours; a word that passes the right edge moves whole to the next line, a space at
//     the break is culled, and a single word longer than the line keeps all but its last
//     character;
//   - line breaks ("br") below the lowest glyph of the line, horizontal alignment of lines
//     (left, centre, right) and vertical alignment of blocks (top, centre, bottom);
//   - images sized from the tag, stretched or repeated to the rectangle's edges, and moved
//     to the next line when they pass the right edge.
//
// The layout stops once the pen is below the rectangle's bottom, or the buffer is full
// ("[pml] buffer too small, dropping pml item."). A closing pass then aligns what is left,
// culls the glyphs that lie more than 1 unit outside the rectangle and the items whose
// resource is not loaded, clips images to the rectangle and, in pixel mode, converts
// everything back to reference units. A "<" without ">" ends the text at once, without the
// closing pass. Nothing is allocated: items go into the shared buffer (pml.h).
#pragma once

#include "zxshared/ui/ui_rect.h"

namespace zelvo {

// Lays the text out into the shared buffer, after the items already there, continuing at
// the pen where the previous text stopped. Nothing for a null text or before pml_init.
void pml_render(const char* text);

// The bounding rectangle of what the text would lay out (the first item's rectangle grown
// by every further item at least 0.1 wide and high; culled items left out), without
// keeping it: the shared buffer is left exactly as it was and the layout state is reset.
// Without items: the empty rectangle at the layout rectangle's top left corner.
void pml_get_bounds(const char* text, ui_rect_t* out);

}  // namespace zelvo
