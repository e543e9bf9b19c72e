// Views: the visible elements of the user interface.
//
// A UI script's window is a tree of entities; ui_view_t is the element of that tree that
// has a rectangle in reference coordinates (ui_rect.h) with an id, a draw layer, a tab
// position, a tooltip and an optional mouse pointer, and that keeps visibility, activity,
// focus and mouse-hover state. Groups (ui_group.h) and windows (ui_window.h) derive from
// it, and so do the game's components.
//
// A view reacts to the events its window routes to it (ui_event.h) by reporting actions to
// its action chain: each view passes them to its parent, up to the window, whose handler
// decides. Parents, children and the window are reached through their items with held
// access (ui_hold.h). The window is the first item, from the view's own up through its
// parents, whose entity is a window; it is cached until a notify with bit 0x40000000.
//
// Views are created in place by the entity class registry (in a live block cloned from a
// script, or by ui_spawn_ci) and destroyed with their block or by ui_kill_ci.
#pragma once

#include <cstdint>

#include "zxshared/entity/entity.h"
#include "zxshared/memory/dstring.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_rect.h"

namespace zelvo {

class ui_window_t;
class r_queue_t;
struct rect_t;

// The area value's "not set" (float bits 0xFF7D87D7) and the click clock's "none".
inline constexpr float UI_AREA_UNSET = -3.37e38f;
inline constexpr float UI_TIME_NONE = -3.37e38f;
// Seconds within which button events continue a double click.
inline constexpr float UI_DOUBLE_CLICK_TIME = 0.33f;

// Focus mode bits.
enum ui_focus_mode_t : uint16_t {
    UI_FOCUS_TAKES_GRAB = 0x1,   // the focus takes the window's focus grab
    UI_FOCUS_STAYS = 0x2,        // the focus stays when the mouse leaves
    UI_FOCUS_HOLDS_INPUT = 0x4,  // while focused the view holds the input grab
    UI_FOCUS_KEEPS_INPUT = 0x8,  // the input grab stays when the focus goes
};

// Drawing bits.
enum ui_draw_bits_t : uint8_t {
    UI_DRAW_TEXT = 0x1,      // pml_precache adds the view's text to its layer's text
    UI_DRAW_GEOMETRY = 0x2,  // draw is called
};

// Bits of a view's template size flags: what the look template of a templated component
// leaves to the view's own rectangle.
enum ui_template_size_bits_t : uint8_t {
    UI_TEMPLATE_NO_WIDTH = 0x1,   // the template gives no "width"
    UI_TEMPLATE_NO_HEIGHT = 0x2,  // the template gives no "height"
};

// Bits of changed().
enum ui_change_bits_t : unsigned {
    UI_CHANGED_COORDS = 0x1,
    UI_CHANGED_AREA = 0x2,
    UI_CHANGED_TEXT = 0x4,       // the view's text must be compiled again
    UI_CHANGED_TAB = 0x8,
    UI_CHANGED_PUBLIC = 0x10,    // the public children of a group changed
    UI_CHANGED_LAYER = 0x20,
    UI_CHANGED_CHILD = 0x40,     // something inside changed
};

// Bits of notify().
enum ui_notify_bits_t : unsigned {
    UI_NOTIFY_FOCUS_LOST = 0x1,     // the focus grab went
    UI_NOTIFY_INPUT_LOST = 0x2,     // the input grab went
    UI_NOTIFY_MOUSE_LOST = 0x4,     // the mouse grab went
    UI_NOTIFY_CAPTURE_LOST = 0x8,   // the view's capture ended
    UI_NOTIFY_ACTIVITY = 0x10000000,    // an ancestor's activity changed
    UI_NOTIFY_VISIBILITY = 0x20000000,  // an ancestor's visibility changed
    UI_NOTIFY_MOVED = 0x40000000,       // the view moved in the tree: forget every cache
    UI_NOTIFY_RECACHE = 0x80000000,     // compile every text again
};

// The element of the UI tree (see the top of this file).
class ui_view_t : public entity_t {
    ZX_EVALUES(ui_view_t);

    // Shown and active, not focused, focus mode 1, both drawing bits, user type bits 1;
    // coords and area from the rows' defaults, the tooltip empty.
    ui_view_t();
    ~ui_view_t() override;

    // The per-frame check of the changed values: coords (1), area (2) and layer (32) set
    // since the last frame are reported to changed().
    void handler() override;
    using entity_t::draw;

    // Computes whether the area differs from its default.
    virtual void ui_setup();
    // Adds the view's markup text to its layer's text; nothing here.
    virtual void pml_precache();
    // Draws the view's own geometry into queue; nothing here.
    virtual void draw(r_queue_t* queue);
    // Reacts to a routed event (see ui_view.cpp for the order of the reactions).
    virtual void handle_event(ui_event_t* event);
    // Passes the action to the parent; false without a parent entity.
    virtual bool action(ui_view_t* source, ui_action_type type, ui_act_param_t* param);
    // Moves a set area (mask bit 1) and the coords (mask bit 2) by (dx, dy), then changed().
    virtual void offset(float dx, float dy, int mask);
    // Moves a set area (mask bit 1) and the coords (mask bit 2) by (dx, dy) without calling
    // changed(); answers the UI_CHANGED_* bits of what moved. Overrides of offset that keep
    // their laid-out content use it.
    unsigned offset_rects(float dx, float dy, int mask);
    // Reacts to the window's and the parents' notifications (ui_notify_bits_t).
    virtual void notify(unsigned bits);
    // Set the flag; the previous one. Turning off releases the window's grabs the view holds.
    virtual bool activate(bool on);
    virtual bool show(bool on);
    // Focus navigation by the control callback: next or previous focus, the event consumed.
    virtual void handle_tab(ui_event_t* event);
    // The parent's choice; null without a parent entity.
    virtual c_item_t* next_focus(c_item_t* current);
    virtual c_item_t* prev_focus(c_item_t* current);
    // Reacts to changes (ui_change_bits_t).
    virtual void changed(unsigned bits);

    bool has_area_set() const { return area_set != 0; }
    // Puts the coords' bottom-left corner at (x, y); a set area moves along.
    void move_to(float x, float y);
    // Hover off, last mouse position (0, 0).
    void reset_mouse();
    // Scales a reference rectangle to a width × height view.
    static void uiref2view(rect_t* out, const ui_rect_t& in, int width, int height);

    // Shown and every ancestor shown (cached).
    bool is_visible();
    // Active, visible, and every ancestor active (cached).
    bool is_active();
    // Whether the parent group shows this view to outside lookups.
    bool is_public();
    // Whether item is the parent or an ancestor.
    bool has_parent(c_item_t* item);
    // Sets the focus; the previous state. Takes and gives back the window's grabs as the
    // focus mode says and reports action 0 or 1.
    bool focus(bool on);

    // The item of the view's window, or null when it is in none.
    c_item_t* get_window_item();
    // The parent item when it holds an entity, else null.
    c_item_t* get_parent_entity_item() const;


    uint16_t focus_mode = UI_FOCUS_TAKES_GRAB;
    uint8_t template_size_flags = UI_TEMPLATE_NO_WIDTH | UI_TEMPLATE_NO_HEIGHT;
    uint8_t hover = 0;
    float last_mouse_x = 0.0f;
    float last_mouse_y = 0.0f;
    float last_click_time = UI_TIME_NONE;  // seconds of the host clock
    int32_t click_count = 0;
    uint32_t click_buttons = 0;
    uint8_t focused = 0;
    uint8_t active = 1;
    uint8_t shown = 1;
    c_item_t* window_item = nullptr;  // cached; null until looked up
    int32_t visible_cache = -1;       // -1 not computed
    int32_t active_cache = -1;
    int32_t saved_pointer = -1;       // the pointer shown before this view showed its own
    int32_t reserved_three = 3;
    uint8_t area_set = 0;
    uint8_t draw_bits = UI_DRAW_TEXT | UI_DRAW_GEOMETRY;
    ui_rect_t coords = {0.0f, 128.0f, 128.0f, 0.0f};
    ui_rect_t area = {UI_AREA_UNSET, UI_AREA_UNSET, UI_AREA_UNSET, UI_AREA_UNSET};
    int32_t tab = -1;       // focus order; negative: not in it
    uint8_t p2p_pml = 0;
    dstring_t tooltip;
    uint32_t id = 0;
    int32_t pointer = -1;   // the pointer shown over the view; -1 none
    int32_t layer = 0;      // draw and hit order inside the window
    uint8_t coords_changes = 0;
    uint8_t area_changes = 0;
    uint8_t tab_changes = 0;
    uint8_t pointer_changes = 0;
    uint8_t layer_changes = 0;

protected:
    // The reactions of handle_event by kind.
    void handle_key(ui_event_t* event);
    void handle_joystick(ui_event_t* event);
    void handle_mouse(ui_event_t* event);
    // The window's releases of the grabs this view holds.
    void release_own_grabs();
    // Whether the area differs from its row's default.
    void compute_area_set();
};

}  // namespace zelvo
