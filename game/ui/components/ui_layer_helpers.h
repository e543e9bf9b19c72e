// The window layer helpers of the game's components.
//
// Components that draw through their window's layer texts (ui_window.h) find their window,
// mark their layer's text for rebuilding and, while the window compiles that layer, find the
// pre-built geometry to record their laid-out looks into. These functions are thin gates
// over the window's own layer texts; they keep no cache of their own.
#pragma once

namespace zelvo {
class c_item_t;
class pml_bin_buffer_t;
class ui_view_t;
class ui_window_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The item of the view's window (cached in the view once found), or null for a null view
// or a view in no window.
c_item_t* ui_view_window_item(ui_view_t* view);
// Marks the text of the view's layer stale when the view draws through the layer texts;
// with a null view every layer of the window. A window without a text for that layer, or a
// null window, marks nothing.
void ui_window_invalidate_layer(ui_window_t* window, ui_view_t* view);
// The compiled text of the view's layer while the window is rebuilding that layer, the
// target of the view's pml_precache; null outside that, for a layer without a text and for
// a null window or view.
pml_bin_buffer_t* ui_window_select_layer(ui_window_t* window, ui_view_t* view);

}  // namespace zelvo

#pragma GCC visibility pop
