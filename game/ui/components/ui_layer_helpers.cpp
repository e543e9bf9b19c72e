/*
 * Passes requests from views to their window's layer texts, with null checks in front.
 */
#include "game/ui/components/ui_layer_helpers.h"

#include "zxshared/ui/ui_window.h"

namespace zelvo {

c_item_t* ui_view_window_item(ui_view_t* view)
{
    return view ? view->get_window_item() : nullptr;
}

void ui_window_invalidate_layer(ui_window_t* window, ui_view_t* view)
{
    if (window) window->mark_layer_stale(view);
}

pml_bin_buffer_t* ui_window_select_layer(ui_window_t* window, ui_view_t* view)
{
    if (!window || !view) return nullptr;
    ui_layer_text_t* entry = window->layer_text(view->layer, false);
    // Comparing addresses admits only the layer the window has as current; a view of another layer
    // gets null.
    if (!entry || window->get_current_layer_text() != &entry->text) return nullptr;
    return &entry->text;
}

}  // namespace zelvo
