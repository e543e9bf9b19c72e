/*
 * Keeps one laid-out text and makes it anew only once the rendered flag has been cleared.
 * changed() and notify() clear that flag, render() does the work on the next visible handler() or
 * bounds request, and pml_precache() hands the buffer to the window's layer, which is why a new
 * layout also marks that layer stale.
 */
#include "game/ui/components/ui_comp_text.h"

#include "game/engine_api.h"
#include "game/game_evalue.h"
#include "game/ui/components/ui_layer_helpers.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

const int32_t NO_TAB = -1;

}  // namespace

// clang-format off
ZX_EVALUE_TABLE(ui_comp_text_t, ui_view_t,
    ZX_EVALUE("text", text, game_ev_dstring).defaults("").changes(ZX_EV_AT(text_changed)),
    ZX_EVALUE("tab", tab, game_ev_int).defaults(&NO_TAB).flag_bits(GAME_EVALUE_REDECLARED));
// clang-format on

ui_comp_text_t::ui_comp_text_t()
{
    focus_mode = 0;
    user_type_bits |= UI_TYPE_TEXT;
    draw_bits = static_cast<uint8_t>((draw_bits | UI_DRAW_TEXT) & ~UI_DRAW_GEOMETRY);
}

ui_comp_text_t::~ui_comp_text_t() = default;

void ui_comp_text_t::invalidate_layer()
{
    ui_hold_t window(ui_view_window_item(this));
    ui_window_invalidate_layer(window.window(), this);
}

void ui_comp_text_t::render(r_context_t* context)
{
    // Checked before the rendered test because changed() clears rendered: given a context, a new
    // text is laid out in this same call.
    if (text_changed & 4) {
        text_changed = static_cast<uint8_t>(text_changed & ~4);
        changed(UI_CHANGED_TEXT);
    }
    // Without a context rendered stays 0, so a later call tries again.
    if (rendered || !context) return;
    int width = 0;
    int height = 0;
    engine_api_table.gfx_get_window_size(context, &width, &height);
    pml_set_bounds(width, height, coords, p2p_pml != 0);
    pml_render(text.c_str());
    pml_buffer_get(&layout, false);
    rendered = 1;
    ++layout_count;
    invalidate_layer();
}

void ui_comp_text_t::get_text_bounds(r_context_t* context, ui_rect_t* out)
{
    if (!out) return;
    render(context);
    layout.set_position(0);
    layout.get_bounds(out);
}

void ui_comp_text_t::handler()
{
    ui_view_t::handler();
    if (is_visible()) {
        render(ui_context());
        // render() marks the layer stale only for a fresh layout; a text shown again with its old
        // one needs this mark.
        if (!shown_in_layer) {
            invalidate_layer();
            shown_in_layer = 1;
        }
    } else if (shown_in_layer) {
        invalidate_layer();
        shown_in_layer = 0;
    }
}

void ui_comp_text_t::pml_precache()
{
    if (!shown_in_layer) return;
    ui_hold_t window(ui_view_window_item(this));
    if (pml_bin_buffer_t* target = ui_window_select_layer(window.window(), this))
        target->precache(&layout, 0.0f, 0.0f);
}

void ui_comp_text_t::offset(float dx, float dy, int mask)
{
    // Mask 3 contains bit 2 and takes the shift below if a layout exists; mask 1 goes to the view,
    // as does any move while rendered is 0.
    if (!rendered || !(mask & 2)) {
        ui_view_t::offset(dx, dy, mask);
        return;
    }
    const unsigned bits = offset_rects(dx, dy, mask);
    layout.set_position(0);
    layout.offset(dx, dy);
    // The view's own reaction: the layer is rebuilt from the moved layout, which stays laid out.
    ui_view_t::changed(bits);
}

void ui_comp_text_t::notify(unsigned bits)
{
    if (bits & UI_NOTIFY_RECACHE) rendered = 0;
    ui_view_t::notify(bits);
}

void ui_comp_text_t::changed(unsigned bits)
{
    if (bits & (UI_CHANGED_COORDS | UI_CHANGED_TEXT)) rendered = 0;
    ui_view_t::changed(bits);
}

}  // namespace zelvo
