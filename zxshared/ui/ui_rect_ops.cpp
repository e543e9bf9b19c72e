/*
 * Tests, joins, clips and moves UI rectangles, writing results into the target. Edges belong to a
 * rectangle, so touching counts as containing or overlapping.
 */
#include "zxshared/ui/ui_rect_ops.h"

#include <algorithm>

namespace zelvo {

bool ui_rect_contains(const ui_rect_t& r, float x, float y)
{
    return r.left <= x && x <= r.right && r.bottom <= y && y <= r.top;
}

void ui_rect_unite(ui_rect_t* target, const ui_rect_t& r)
{
    // A rectangle under 0.1 units wide or high, or an inverted one, adds nothing, so an empty
    // child can't stretch the union.
    if (r.right - r.left < 0.1f || r.top - r.bottom < 0.1f) return;
    target->left = std::min(target->left, r.left);
    target->right = std::max(target->right, r.right);
    target->top = std::max(target->top, r.top);
    target->bottom = std::min(target->bottom, r.bottom);
}

bool ui_rect_overlaps(const ui_rect_t& a, const ui_rect_t& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

bool ui_rect_intersect(ui_rect_t* target, const ui_rect_t& r)
{
    // Without overlap the target stays unchanged. Spans 0 to 10 and 10 to 20 do overlap and leave
    // a zero-width result at 10.
    if (!ui_rect_overlaps(*target, r)) return false;
    target->left = std::max(target->left, r.left);
    target->right = std::min(target->right, r.right);
    target->top = std::min(target->top, r.top);
    target->bottom = std::max(target->bottom, r.bottom);
    return true;
}

void ui_rect_offset(ui_rect_t* r, float dx, float dy)
{
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

}  // namespace zelvo
