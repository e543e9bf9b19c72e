// Rectangle arithmetic of laid-out markup: how two rectangles lie to each other, growing a
// bounding rectangle, and clipping a drawn rectangle together with its texture range.
//
// Rectangles are ui_rect_t (top above bottom). An item's rectangle (x0, x1, y0, y1) is the
// ui_rect_t {x0, x1, y0, y1}; its texture range is {u from, u to, v from, v to}, u running
// with x from left to right and v with y from the top down.
#pragma once

#include "zxshared/ui/ui_rect.h"

namespace zelvo {

enum pml_rect_relation_t : int {
    PML_RECT_DISJOINT = 0,  // no common area
    PML_RECT_OVERLAP = 1,   // partly inside
    PML_RECT_INSIDE = 2,    // the first lies wholly inside the second
};

// How a lies to b.
pml_rect_relation_t pml_rect_relation(const ui_rect_t& a, const ui_rect_t& b);

// Grows bounds to hold r; a rectangle narrower or lower than 0.1 is ignored.
void pml_rect_extend(ui_rect_t* bounds, const ui_rect_t& r);

// Cuts r to clip, moving each texture coordinate (tex: u from, u to, v from, v to; may be
// null) in proportion with its edge. False, with nothing changed, when they do not overlap.
bool pml_rect_clip(ui_rect_t* r, float* tex, const ui_rect_t& clip);

}  // namespace zelvo
