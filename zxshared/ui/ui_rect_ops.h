// Tests and combinations of UI rectangles (ui_rect.h): the hit test of views, the union by
// which a fitting group wraps its children, the intersection with which a window clips,
// and the overlap test of the layer moves.
#pragma once

#include "zxshared/ui/ui_rect.h"

namespace zelvo {

// Whether (x, y) lies inside r, its border included.
bool ui_rect_contains(const ui_rect_t& r, float x, float y);
// Grows target to hold r; r is ignored when it is narrower or lower than 0.1.
void ui_rect_unite(ui_rect_t* target, const ui_rect_t& r);
// Makes target the part it shares with r; false, with target unchanged, when the two do
// not overlap.
bool ui_rect_intersect(ui_rect_t* target, const ui_rect_t& r);
// Whether a and b share any point.
bool ui_rect_overlaps(const ui_rect_t& a, const ui_rect_t& b);
// Moves r by (dx, dy).
void ui_rect_offset(ui_rect_t* r, float dx, float dy);

}  // namespace zelvo
