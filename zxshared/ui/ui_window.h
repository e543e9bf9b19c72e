// Windows: the roots of UI scripts.
//
// A window is the group at the root of one UI script, which the UI process shows, hides,
// orders and feeds with events. Inside, it keeps:
//   - the focus order: the items of its views with tab >= 0, by ascending tab;
//   - the layer list: every view item below it, by ascending layer, the view inserted last
//     first within a layer; drawing walks it upward, mouse events downward;
//   - a layer text for each layer that has views: the layer's compiled markup text with a
//     stale flag, rebuilt only when stale;
//   - three grabs held by its views: the focus grab (keys and joystick go there), the input
//     grab (keys go there before the focus grab) and the mouse grab (the view under the
//     mouse);
//   - a stack of capturing views, which take events before everyone else;
//   - its handler (ui_handler.h), which gets the actions and the window's life.
// Every item in a grab, a capture, the focus list and the layer list is locked (item lock
// count), and so is the handler; destroying the window gives every lock back. List nodes
// and layer text entries come from two block pools shared by all windows.
#pragma once

#include <cstdint>

#include "zxcore/collections/vptrlist.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/ui/ui_group.h"

namespace zelvo {

class ui_handler_t;
class r_queue_t;

// Window flags (the letters of the "ui" command).
enum ui_window_flag_t : uint32_t {
    UI_WINDOW_MODAL = 0x1,          // "m": windows below get mouse events only as event filters
    UI_WINDOW_HIDE_POINTER = 0x2,   // "v": the pointer hides over the window
    UI_WINDOW_NO_INPUT_LOCK = 0x4,  // "l": showing it keeps the game's input impulses on
    UI_WINDOW_TOPMOST = 0x8,        // "t"
    UI_WINDOW_BOTTOMMOST = 0x10,    // "b"
    UI_WINDOW_NO_FOCUS = 0x20,      // "f": never the UI focus, no mouse events
    UI_WINDOW_EVENT_FILTER = 0x40,  // "e": key events unfocused, mouse events below a modal
    UI_WINDOW_DESTROY_AT_ONCE = 0x100,  // its script is obtained to be destroyed at once
    UI_WINDOW_CENTRE = 0x20000000,      // "c": centred when shown
    UI_WINDOW_SELF_MANAGED = 0x80000000,  // shown at insertion, in the self-managed list
};

// One layer's compiled text.
struct ui_layer_text_t {
    pml_bin_buffer_t text;        // the layer's views' markup, compiled
    uint8_t is_stale;             // to be rebuilt at the next draw
    uint8_t is_in_use;            // set when created
    int32_t layer;
    vptrlist_node_t* first_node;  // the layer's first node in the layer list; null none
};

// The root of a UI script (see the top of this file).
class ui_window_t : public ui_group_t {
    ZX_EVALUES(ui_window_t);

    static constexpr unsigned WCLASS_SIZE = 32;

    // Hidden, no flags, no grabs, no handler, coords the whole reference screen.
    ui_window_t();
    // As the default, but with the group's coords (0, 64, 64, 0), and the class and name
    // copied (null: empty).
    ui_window_t(const char* wclass, const char* name);
    ~ui_window_t() override;

    // The group's levels, then at level 0 the focus order, the layers and the render queue
    // are made.
    int init(int level) override;
    // At level 0 every grab, capture and list is given back, the layer texts discarded, the
    // handler detached and the render queue freed.
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    // The views' handlers, then the handler's.
    void handler() override;
    // Routes the event through captures, grabs and layers (see ui_window.cpp).
    void handle_event(ui_event_t* event) override;
    // The top of every action chain: the window's own notifications go to the handler's
    // life operations; the rest to its handle (false without a handler).
    bool action(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    void notify(unsigned bits) override;
    // Showing and hiding tell the handler; hiding gives every grab and capture back.
    bool show(bool on) override;
    // The focus order, the handler asked first.
    c_item_t* next_focus(c_item_t* current) override;
    c_item_t* prev_focus(c_item_t* current) override;
    void changed(unsigned bits) override;
    // Draws the layers from the lowest up: each layer's compiled text (rebuilt when stale),
    // then its views' own geometry; into queue, or at once with the UI's context when queue
    // is null. The handler draws before and after.
    void draw(r_queue_t* queue) override;
    using ui_view_t::draw;

    // For derived windows; nothing here.
    virtual void acquire_mouse();
    virtual void release_mouse();

    // Adds view under parent (null: the window) and into the layer and focus orders.
    void insert_view(c_item_t* view, c_item_t* parent);
    // Takes view and its descendants out of every grab, capture and order and destroys them.
    void kill_view(c_item_t* view);
    // Brings the window into the UI focus and gives view the focus; null does nothing.
    void focus(c_item_t* view);
    using ui_view_t::focus;

    // Grabs: on makes item the holder (releasing the former); off releases only the holder,
    // which is told with notify 1, 2 or 4.
    void grab_focus(c_item_t* item, bool on);
    void grab_input(c_item_t* item, bool on);
    void grab_mouse(c_item_t* item, bool on);
    // Pushes view on the capture stack (exclusive: it alone gets mouse and key events), or
    // pops it when it is the top.
    void capture_events(c_item_t* view, bool capture, bool exclusive);
    // Creates a handler of that class beside the window and attaches it; false when the
    // class cannot be made.
    bool create_handler(const char* class_name);
    // Attaches the handler entity of that item (null: none), detaching the former one.
    void set_handler(c_item_t* handler);

    // Moves view to layer (nothing for the window or the same layer).
    void layer_change(c_item_t* view, int layer);
    // Moves view just above / below the first view of a higher / lower layer that overlaps
    // it; false when none does (true for the window itself).
    bool layer_up(c_item_t* view);
    bool layer_down(c_item_t* view);
    // The layer's text entry; with create a missing one is made, stale, with an empty
    // compiled text. Null when none.
    ui_layer_text_t* layer_text(int layer, bool create);
    // Marks the text of view's layer stale when the view draws text; null: every layer.
    void mark_layer_stale(ui_view_t* view);

    c_item_t* get_focus_grab() const { return focus_grab; }
    c_item_t* get_input_grab() const { return input_grab; }
    c_item_t* get_mouse_grab() const { return mouse_grab; }
    c_item_t* get_capture() const;
    c_item_t* get_handler() const { return handler_item; }
    r_queue_t* get_render_queue() const { return render_queue; }
    // The layer text a view's pml_precache fills while its layer is compiled; null otherwise.
    pml_bin_buffer_t* get_current_layer_text() const { return current_layer_text; }
    const vptrlist_t& get_focus_list() const { return focus_list; }
    const vptrlist_t& get_layer_list() const { return layer_list; }
    const vptrlist_t& get_capture_stack() const { return capture_stack; }
    const vptrlist_t& get_layer_texts() const { return layer_texts; }

    static const level_list_t init_list;
    static const level_list_t destroy_list;

    uint32_t flags = 0;           // ui_window_flag_t
    int32_t hidden_pointer = -1;  // the pointer hidden while the mouse is over the window

protected:
    friend class ui_view_t;

    void foclist_insert(c_item_t* item);
    void foclist_remove(c_item_t* item);
    void foclist_build(c_item_t* item);
    void layers_insert(c_item_t* item, bool recursive);
    void layers_remove(c_item_t* item, bool recursive);
    void layers_build(c_item_t* item);

    c_item_t* focus_grab = nullptr;
    c_item_t* input_grab = nullptr;
    c_item_t* mouse_grab = nullptr;
    uint8_t capture_exclusive = 0;
    vptrlist_t focus_list;
    vptrlist_t layer_list;
    vptrlist_t capture_stack;
    vptrlist_t layer_texts;  // ui_layer_text_t entries by ascending layer
    pml_bin_buffer_t* current_layer_text = nullptr;  // the text being filled by pml_precache
    r_queue_t* render_queue = nullptr;  // the views' own geometry; made by init, freed by destroy
    c_item_t* handler_item = nullptr;

public:
    char wclass[WCLASS_SIZE] = {};
    uint8_t clip_children = 1;  // views are clipped to the coords when drawn

private:
    void setup_lists();
    void route_joystick(ui_event_t* event, c_item_t* cap);
    void route_key(ui_event_t* event, c_item_t* cap);
    void route_mouse(ui_event_t* event, c_item_t* cap);
    bool deliver_down_to(ui_event_t* event, c_item_t* cap, c_item_t* grab, bool inside_cap_only);
    void handle_own(ui_event_t* event);
    void handle_own_mouse(ui_event_t* event);
    void release_grab(c_item_t** grab, unsigned notify_bits);
    void take_grab(c_item_t** grab, c_item_t* item, unsigned notify_bits);
    void pop_all_captures();
    void discard_layer_text(vptrlist_node_t* node);
    int layer_of(c_item_t* item);
    c_item_t* walk_focus(c_item_t* current, bool forward);
    void rebuild_layer_text(vptrlist_node_t* text_node, const ui_rect_t& clip);
    // Calls f with the view of every item of the layer list from the text's first node while
    // the layer lasts.
    template <class F>
    void for_each_layer_view(const ui_layer_text_t& text, F&& f);
};

}  // namespace zelvo
