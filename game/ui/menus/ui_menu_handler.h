// The base of the game's menus: a carousel of item buttons, its navigation and its fades.
//
// A menu handler is attached to one window read from a ".esc" file. A derived menu hands
// it a row of item views (buttons) that lie on one horizontal strip view; exactly one item
// is focused, and the strip slides so that the focused item's centre comes to x = 512 in
// UI reference coordinates. Left and Right (or the optional "previous" and "next" arrow
// buttons, shown pressed for 0.1 s when the keys press them) step to the next enabled
// item, wrapping round from the last to the first by sliding the strip out and in again;
// a pointer press on an enabled item selects it; Enter activates the focused item. Items
// outside the visible band are drawn transparent, those crossing its edges fade with the
// part that is outside, and the focused item pulses while the strip rests. Showing the
// window fades it in over 0.2 s; Escape, in a menu opened by another, fades it out, hides
// it and shows the parent menu's window.
//
// Views are found by id in the handler's own window on every use and held while they are
// used; an id that is not in the window is skipped.
#pragma once

#include <cstdint>

#include "zxshared/ui/ui_handler.h"

namespace zelvo {
class c_item_t;
class ui_view_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Bits of nav_flags.
enum ui_menu_nav_bits_t : uint32_t {
    UI_MENU_KEY_HELD = 0x1,        // Left or Right pressed during a slide, not yet released
    UI_MENU_ARROW_HELD = 0x2,      // an arrow pressed by key during a slide, not yet released
    UI_MENU_WRAPPED_NEXT = 0x4,    // the last step wrapped from the last item to the first
    UI_MENU_WRAPPED_PREV = 0x8,    // the last step wrapped from the first item to the last
};

// States of fade_state.
enum ui_menu_fade_t : int32_t {
    UI_MENU_FADE_NONE = 0,
    UI_MENU_FADE_OUT = 1,
    UI_MENU_FADE_IN = 2,
};

// The length of a slide, of both fades and of the pressed look, in seconds.
inline constexpr float UI_MENU_SLIDE_TIME = 0.35f;
inline constexpr float UI_MENU_FADE_TIME = 0.2f;
inline constexpr float UI_MENU_PRESS_TIME = 0.1f;

// A second item list beside the first: the same fields; no menu fills it, item_at scans it
// after the first.
struct ui_menu_item_list_t {
    const int32_t* item_ids = nullptr;
    const bool* item_enabled = nullptr;
    uint32_t item_count = 0;
    int32_t focused_id = -1;
    int32_t strip_id = -1;
    int32_t prev_id = -1;
    int32_t next_id = -1;
    bool wrap = true;
    float band_min_x = 0.0f;
    float band_max_x = 0.0f;
    uint32_t nav_flags = 0;
    bool moving = false;
    float move_from_x = 0.0f;
    float move_to_x = 0.0f;
    float move_time = 0.0f;
};

class ui_menu_handler_t : public ui_handler_t {
public:
    ui_menu_handler_t();

    // The pulse, the pressed button's release, the slide and the window swap after a
    // fade-out (see ui_menu_handler.cpp).
    void handler() override;
    // Activations of the focused item and of the arrows, keys sent to the window and
    // pointer presses on items.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // Both leave the window's focus order alone (null).
    c_item_t* on_next_focus(c_item_t* current) override;
    c_item_t* on_prev_focus(c_item_t* current) override;
    // Notes the window (for on_wdestroy); nothing else.
    void on_wcreate() override;
    // Resets both item lists; the band, nav_flags, the pressed button and the fade stay.
    // current and current_parent are cleared when they name this handler or its window.
    void on_wdestroy() override;
    // Empties the host's key-code queue, starts the fade-in and becomes current.
    void on_wshow() override;
    // Advances a running fade and re-renders the window with its alpha.
    void pre_wdraw() override;

    // The focused item id was activated. Nothing here.
    virtual void item_activated(int id);
    // The strip starts to move its focus from old_id to new_id (the two may be equal).
    // Nothing here.
    virtual void focus_changed(int old_id, int new_id);
    // With an item list, item_activated(focused_id).
    virtual void activate_focused();

    // Stores the list and its settings (the arrays are not copied and not owned),
    // deactivates every item view and selects focused_id at once; the caller sets
    // focused_id to an item of the list first.
    void setup_items(const int32_t* ids, const bool* enabled, unsigned count, int strip_id, int prev_id, int next_id,
                     float band_min_x, float band_max_x, bool wrap);
    // Moves the focus to id, at once or sliding; -1, or no item list, does nothing.
    void select_item(int id, bool immediate);
    // The item to step to from id, or -1 (see ui_menu_handler.cpp); may set bit 2 or 3.
    int next_item(int id);
    int prev_item(int id);
    // Shows the button id pressed for 0.1 s, optionally giving it the keyboard focus; a
    // button pressed before is released and clicked first.
    void press_button(int id, bool focus);
    // Re-renders every item with its band alpha times factor.
    void draw_items(float factor);
    // The enabled item whose view contains the point (edges inclusive), first list first,
    // or -1; first_list (may be null) tells which list answered.
    int item_at(float x, float y, bool* first_list);
    // Gives the view id the keyboard focus.
    void focus_view(int id);
    // Makes this handler's window the parent of the menu handler of that window.
    void link_submenu(c_item_t* window);
    // Unless a fade runs, starts the fade-out towards that window.
    void fade_out_to(c_item_t* window);
    // The list list_id of the window selects (with notification) its selected entry plus n,
    // counted unsigned, when that is below its entry count: from no selection +1 gives the
    // first entry, and the first -1 gives nothing (ui_menu_save_list.cpp).
    void select_list_row(int list_id, int n);
    // Fills the list list_id with the rows of the save index, "save name|time" shown and
    // "file name|map name" hidden, and selects the first without notification. A missing
    // index, or one of another class, leaves the list as it is; a damaged one empties it.
    void fill_save_list(int list_id);

    // The band alpha (0..255) of an item spanning left..right, times factor.
    static int band_alpha(float left, float right, float band_min_x, float band_max_x, float factor);

    // The menu handler whose window was shown last and its parent window at that moment;
    // cleared when that handler's window goes.
    static ui_menu_handler_t* current;
    static c_item_t* current_parent;

    c_item_t* parent_window = nullptr;
    const int32_t* item_ids = nullptr;
    const bool* item_enabled = nullptr;
    uint32_t item_count = 0;
    int32_t focused_id = -1;
    int32_t strip_id = -1;
    int32_t prev_id = -1;
    int32_t next_id = -1;
    bool wrap = true;
    float band_min_x = 0.0f;
    float band_max_x = 0.0f;
    uint32_t nav_flags = 0;
    bool moving = false;
    float move_from_x = 0.0f;
    float move_to_x = 0.0f;
    float move_time = 0.0f;
    ui_menu_item_list_t second_list;
    int32_t pressed_id = -1;
    float pressed_time = 0.0f;
    int32_t fade_state = UI_MENU_FADE_NONE;
    c_item_t* fade_target = nullptr;
    float fade_time = 0.0f;
    float pulse_phase = 0.0f;
    float pulse = 1.0f;
    bool fade_out_done = false;

private:
    bool has_items() const { return item_ids != nullptr && item_count != 0; }
    bool is_own_window(const ui_view_t* source) const;
    // The arrow's source test: source is the view of id (not -1).
    static bool is_view(const ui_view_t* source, int id);
    void step_by_key(bool forward);
    void finish_slide_step();

    c_item_t* attached_window_ = nullptr;  // the window of on_wcreate, until on_wdestroy
};

// Re-renders the view with alpha (0..255): the markup colour modulation set, the view's
// text changed and its handler run, the modulation reset. A window is re-rendered whole
// (its texts recompiled and its views' handlers run).
void ui_menu_render_with_alpha(ui_view_t* view, int alpha);


}  // namespace zelvo

#pragma GCC visibility pop
