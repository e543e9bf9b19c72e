// The game's text view: one marked-up text inside its coordinate rectangle.
//
// A text lays its markup out once into a buffer of its own and hands that buffer to its
// window's layer text; it lays it out again only after a change of the text, of its
// coordinates or of the UI-wide scale (the recache), and a plain move shifts the laid-out
// buffer. Hiding and showing it only mark its layer stale. Registered as "ui.comp.text";
// the tooltip (ui_comp_tooltip.h) and the common text derive from it.
#pragma once

#include <cstdint>

#include "zxshared/memory/dstring.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/ui/ui_view.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class r_context_t;

// The user type bit of texts, beside those of ui_hold.h and the button's.
inline constexpr uint32_t UI_TYPE_TEXT = 0x8;

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_text_t : public ui_view_t {
    ZX_EVALUES(ui_comp_text_t);

    // The view's construction without its focus behaviour, then the text kind bit; drawn
    // through the layer texts only. Nothing laid out, nothing shown.
    ui_comp_text_t();
    ~ui_comp_text_t() override;

    // The view's change check; while visible the text is laid out when it must be and
    // handed to the layer text; a change of visibility marks the layer stale.
    void handler() override;
    // Records the layout into the layer text being compiled, while shown.
    void pml_precache() override;
    // With the text laid out and mask bit 2, moves the coordinates (and with mask bit 1 a
    // set area) and the layout without laying it out again.
    void offset(float dx, float dy, int mask) override;
    // The recache bit (0x80000000) lays the text out again.
    void notify(unsigned bits) override;
    // Coordinates (1) and text (4) lay the text out again.
    void changed(unsigned bits) override;
    // Lays the text out first when it must be (render), then the bounds of the whole
    // layout; all zero without a context to lay it out with and nothing laid out before.
    virtual void get_text_bounds(r_context_t* context, ui_rect_t* out);

    // A changed text (value 4 of its change flag) reported as changed(4); then, when not
    // laid out, the text laid out by the context's window size and the layer marked stale.
    // Without a context nothing is laid out.
    void render(r_context_t* context);

    uint8_t rendered = 0;
    pml_buffer_t layout;
    uint8_t shown_in_layer = 0;  // the layout is handed to the layer text
    dstring_t text;
    uint8_t text_changed = 0;

protected:
    // Marks the layer text of this view stale (nothing outside a window).
    void invalidate_layer();
    // Counts the layouts made, so that a derived view knows a fresh one from a moved one.
    uint32_t layout_count = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
