/*
 * Turns laid-out items into render protos under a stack of scissor rectangles. The public flushes
 * all go through pml_flush_buff, which compares the buffer's bounds with the scissor to choose
 * between drawing nothing, drawing unclipped and clipping each item. A drawer then walks the items
 * in order, remembering the last named resource for the nameless items after it. Images enter the
 * queue at once, while glyphs gather in their fonts until the closing pass over the used fonts.
 * The scissor, the colour modulation and the reference size come from the shared pml state.
 */
#include "zxshared/pml/pml_draw.h"

#include <cfloat>

#include "zxcore/geometry/projection.h"
#include "zxcore/image/pixel_rows.h"
#include "zxcore/log/message.h"
#include "zxshared/font/font_batch.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_unit.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_rect.h"
#include "zxshared/pml/pml_state.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// The vertical axis points up, so the top edge is the height and the bottom is 0: a 640 by 480
// reference gives left 0, right 640, top 480, bottom 0.
ui_rect_t reference_screen(const pml_state_t& state)
{
    return ui_rect_t{0.0f, static_cast<float>(state.reference_width), static_cast<float>(state.reference_height), 0.0f};
}

rect_t to_rect(const ui_rect_t& r)
{
    rect_t out;
    out.left = r.left;
    out.right = r.right;
    out.top = r.top;
    out.bottom = r.bottom;
    return out;
}

// Draws one buffer; holds one reference on the resource of the item being drawn.
class pml_drawer_t {
public:
    // The clip rectangle is kept by pointer and must outlive the drawer.
    pml_drawer_t(r_queue_t* queue, float x, float y, const ui_rect_t* clip)
        : queue_(queue), x_(x), y_(y), clip_(clip), state_(pml_state())
    {}
    ~pml_drawer_t() { set_resource(nullptr); }

    void draw(pml_item_t* item);

private:
    void set_resource(c_item_t* item);
    void switch_resource(const char* name);
    void draw_glyph(const pml_item_t* item);
    void draw_image(const pml_item_t* item);
    ui_rect_t quad_of(const pml_item_t* item) const
    {
        return ui_rect_t{item->rect[0] + x_, item->rect[1] + x_, item->rect[2] + y_, item->rect[3] + y_};
    }

    r_queue_t* queue_;
    float x_, y_;
    const ui_rect_t* clip_;  // the scissor when items need clipping; null when none do
    const pml_state_t& state_;
    c_item_t* resource_ = nullptr;
    const char* name_ = "";  // the name of the current resource, as the items carry it
};

// Every font used since the last flush emits its batch into the queue and is let go.
void flush_used_fonts(r_queue_t* queue)
{
    for (unsigned i = 0; i < pml_used_font_count(); ++i) {
        c_item_t* item = pml_used_font(i);
        // A font that cannot be locked emits nothing but is still let go below with the others.
        if (!c_item_lock(item)) continue;
        if (font_data_t* font = font_data_of(item)) font_flush_batch(font, queue);
        c_item_unlock(item);
    }
    pml_release_used_fonts();
}

void pml_drawer_t::set_resource(c_item_t* item)
{
    // The new reference is taken before the old one is given up, so setting the same resource
    // again cannot free it in between.
    if (item) item->add_ref();
    if (resource_) resource_->release();
    resource_ = item;
}

void pml_drawer_t::switch_resource(const char* name)
{
    c_item_t* item =
        host_api::_mm_obtain_resource ? host_api::_mm_obtain_resource(3, string(name), nullptr, 0) : nullptr;
    // When the name yields nothing the current resource becomes null, so the nameless items that
    // follow do not draw with the previous resource.
    set_resource(item);
    // Puts the font on the list that flush_used_fonts walks; without it the glyphs collected in
    // its batch would not be emitted there.
    if (item && item->kind == C_ITEM_KIND_FONT) pml_use_font(item);
}

void pml_drawer_t::draw(pml_item_t* item)
{
    if (item->name_length) {
        // The pointer leads into the item's own bytes, so the buffer must not grow or go away
        // while the drawer is in use.
        name_ = item->name();
        switch_resource(name_);
    }
    // Tested only after the name is handled, because a culled item may carry the name that the
    // visible, nameless items after it depend on.
    if (item->flags & PML_ITEM_CULLED) return;
    if (item->kind == PML_ITEM_IMAGE)
        draw_image(item);
    else
        draw_glyph(item);
}

// The glyph goes to its font's batch; the font emits it at the end of the flush.
void pml_drawer_t::draw_glyph(const pml_item_t* item)
{
    ui_rect_t quad = quad_of(item);
    float tex[4] = {item->tex[0], item->tex[1], item->tex[2], item->tex[3]};
    // Clipping comes first, so a glyph wholly outside costs no lock. A quad from 10 to 20 cut at
    // 15 keeps the first half of its horizontal texture range.
    if (clip_ && !pml_rect_clip(&quad, tex, *clip_)) return;
    font_data_t* font = nullptr;
    if (resource_ && resource_->kind == C_ITEM_KIND_FONT && c_item_lock(resource_)) {
        font = font_data_of(resource_);
        // Without font data the function leaves early, so the lock is given back here; otherwise
        // it is held until the glyph is in the batch.
        if (!font) c_item_unlock(resource_);
    }
    if (!font) {
        // The item keeps no character code.
        error("[pml] cannot load font %s. Character '%c' skipped.", name_, '?');
        return;
    }
    const float screen[4] = {quad.left, quad.right, quad.top, quad.bottom};
    font_add_glyph(font, queue_, item->kind, screen, tex, rgb_scale(item->color, state_.colormod));
    c_item_unlock(resource_);
}

// The image's quad is kept within its bounds from the layout before the scissor cuts it.
void pml_drawer_t::draw_image(const pml_item_t* item)
{
    if (!resource_) return;
    ui_rect_t quad = quad_of(item);
    float tex[4] = {item->tex[0], item->tex[1], item->tex[2], item->tex[3]};
    if (clip_) {
        // The layout left its right and bottom limits in the cell; they move with the drawing
        // offset, and the left and top stay open. The second clip works on the quad and texture
        // range already cut by the first.
        const ui_rect_t bounds{-FLT_MAX, item->cell[1] + x_, FLT_MAX, item->cell[3] + y_};
        if (!pml_rect_clip(&quad, tex, bounds) || !pml_rect_clip(&quad, tex, *clip_)) return;
    }
    if (!host_api::gfx_sub_bitmap) return;
    const rect_t source{tex[0], tex[1], tex[2], tex[3]};
    r_proto_t* proto =
        host_api::gfx_sub_bitmap(resource_, to_rect(quad), source, rgb_scale(item->color, state_.colormod));
    if (!proto) return;
    gfx_queue_insert(queue_, proto);
    // Gives up the drawer's own reference; from here the queue keeps the proto.
    proto->release();
}

}  // namespace

void pml_scissor(const ui_rect_t& rect, bool keep)
{
    pml_state_t& state = pml_state();
    // The outer state is pushed before it is changed, so each call needs a matching
    // pml_scissor_pop.
    if (state.scissor_depth < PML_STACK_DEPTH) state.scissor_stack[state.scissor_depth++] = state.scissor;
    const ui_rect_t screen = reference_screen(state);
    const ui_rect_t outer = state.scissor.is_active ? state.scissor.rect : screen;
    ui_rect_t clipped = rect;
    // Inside an active scissor from 0 to 100, a request from 50 to 200 becomes 50 to 100. No
    // texture range goes along, so null is passed.
    state.scissor.is_visible = pml_rect_clip(&clipped, nullptr, outer);
    state.scissor.rect = clipped;
    // Judges the rectangle asked for, not the clipped one, so a whole-screen request without keep
    // turns clipping off even inside an active scissor.
    const bool is_whole_screen = rect.left <= screen.left && rect.right >= screen.right &&
                                 rect.bottom <= screen.bottom && rect.top >= screen.top;
    state.scissor.is_active = keep || !is_whole_screen;
}

void pml_scissor_pop()
{
    pml_state_t& state = pml_state();
    if (state.scissor_depth > 0) state.scissor = state.scissor_stack[--state.scissor_depth];
}

void pml_flush_buff(pml_buffer_t* buffer, r_queue_t* queue, float x, float y)
{
    const pml_state_t& state = pml_state();
    if (!buffer || buffer->get_used() == 0) return;
    if (!queue) {
        error("[pml] no render queue to draw into");
        return;
    }
    if (state.scissor.is_active && !state.scissor.is_visible) return;
    const ui_rect_t* clip = nullptr;
    if (state.scissor.is_active) {
        ui_rect_t bounds;
        // get_bounds measures from the cursor onwards, so the buffer is rewound to cover every
        // item.
        buffer->set_position(0);
        buffer->get_bounds(&bounds);
        bounds = ui_rect_t{bounds.left + x, bounds.right + x, bounds.top + y, bounds.bottom + y};
        const pml_rect_relation_t relation = pml_rect_relation(bounds, state.scissor.rect);
        if (relation == PML_RECT_DISJOINT) return;
        // Clip stays null when the buffer lies wholly inside, which spares the per-item clipping.
        if (relation == PML_RECT_OVERLAP) clip = &state.scissor.rect;
    }
    {
        // The inner scope ends the drawer, and with it its hold on the last resource, before the
        // fonts are flushed.
        pml_drawer_t drawer(queue, x, y, clip);
        // Steps by item size instead of calling get, so drawing leaves the cursor alone.
        char* const end = buffer->get_end();
        for (char* at = buffer->get_memory(); at < end;) {
            auto* item = reinterpret_cast<pml_item_t*>(at);
            drawer.draw(item);
            at += item->size();
        }
    }
    flush_used_fonts(queue);
}

void pml_flush(r_queue_t* queue)
{
    pml_buffer_t* buffer = pml_shared_buffer();
    if (buffer) {
        pml_flush_buff(buffer, queue, 0.0f, 0.0f);
        // Emptied even when the scissor let nothing be drawn, so the items do not turn up in the
        // next flush.
        buffer->reset();
    }
    pml_reset();
}

void pml_buffer_flush(pml_buffer_t* buffer, r_queue_t* queue, float x, float y)
{
    pml_flush_buff(buffer, queue, x, y);
    pml_reset();
}

}  // namespace zelvo
