/*
 * Compares and cuts rectangles whose top is the larger y. Clipping starts with the relation test,
 * so a rectangle without common area leaves before anything is written.
 */
#include "zxshared/pml/pml_rect.h"

namespace zelvo {

pml_rect_relation_t pml_rect_relation(const ui_rect_t& a, const ui_rect_t& b)
{
    // Edges that merely touch count as disjoint: 0..10 against 10..20 share no area.
    if (a.right <= b.left || a.left >= b.right || a.top <= b.bottom || a.bottom >= b.top) return PML_RECT_DISJOINT;
    if (a.left >= b.left && a.right <= b.right && a.top <= b.top && a.bottom >= b.bottom) return PML_RECT_INSIDE;
    return PML_RECT_OVERLAP;
}

void pml_rect_extend(ui_rect_t* bounds, const ui_rect_t& r)
{
    if (r.right - r.left < 0.1f || r.top - r.bottom < 0.1f) return;
    if (r.left < bounds->left) bounds->left = r.left;
    if (r.right > bounds->right) bounds->right = r.right;
    if (r.top > bounds->top) bounds->top = r.top;
    if (r.bottom < bounds->bottom) bounds->bottom = r.bottom;
}

bool pml_rect_clip(ui_rect_t* r, float* tex, const ui_rect_t& clip)
{
    if (pml_rect_relation(*r, clip) == PML_RECT_DISJOINT) return false;
    // The uncut edges are kept because the proportions below are measured against them.
    const ui_rect_t old = *r;
    if (r->left < clip.left) r->left = clip.left;
    if (r->right > clip.right) r->right = clip.right;
    if (r->top > clip.top) r->top = clip.top;
    if (r->bottom < clip.bottom) r->bottom = clip.bottom;
    if (!tex) return true;
    const float width = old.right - old.left;
    const float height = old.top - old.bottom;
    const float u0 = tex[0], u1 = tex[1], v0 = tex[2], v1 = tex[3];
    // A rectangle of no width keeps its u range, which avoids a division by zero.
    if (width > 0.0f) {
        tex[0] = u0 + (u1 - u0) * (r->left - old.left) / width;
        tex[1] = u0 + (u1 - u0) * (r->right - old.left) / width;
    }
    if (height > 0.0f) {
        // v is measured down from the old top: 640..630 cut to 638 starts at 2 / 10 = 0.2.
        tex[2] = v0 + (v1 - v0) * (old.top - r->top) / height;
        tex[3] = v0 + (v1 - v0) * (old.top - r->bottom) / height;
    }
    return true;
}

}  // namespace zelvo
