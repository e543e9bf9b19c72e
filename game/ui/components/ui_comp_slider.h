// The game's slider: an integer value in a range, shown as a knob on a track.
//
// A slider lays out a track markup (active and inactive) and a knob markup (normal,
// focused, dragged, inactive) and places the knob along the track by its position 0..1,
// horizontally, or vertically when its coordinates are taller than wide. The value is
// floor((max - min) x position + min + 0.5). The knob is dragged with the left button
// (the window's events captured for the slider meanwhile), a press beside the knob pages
// it towards the pointer by `tick` at once and every 0.15 s, and while focused the arrow
// keys (and the wheel on a vertical slider) step it. Value changes are reported to the
// window's handler as action 2 with the value in the parameter's first word; a drag begins
// with action 5 and ends with action 2 and action 6.
//
// Rectangles keep their edges in the order left, right, top, bottom, the third edge being
// the larger y: markup lays its lines out from that edge, and a vertical slider's minimum
// lies there, its value growing towards the fourth edge.
//
// While idle the track and the knob are drawn through the window's layer text; during a
// drag the knob alone is drawn every frame. Not registered itself: the common slider
// derives from it, and lists use it as their scroll bar (kind bit UI_TYPE_SLIDER).
#pragma once

#include <cstdint>

#include "zxshared/memory/dstring.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/ui/ui_view.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The user type bit of sliders, beside those of ui_hold.h and the other components'.
inline constexpr uint32_t UI_TYPE_SLIDER = 0x10;
// The actions of a drag's start (the press's parameter) and end (no parameter).
inline constexpr ui_action_type UI_ACTION_DRAG_STARTED = static_cast<ui_action_type>(5);
inline constexpr ui_action_type UI_ACTION_DRAG_ENDED = static_cast<ui_action_type>(6);
// Seconds between two page steps.
inline constexpr float UI_SLIDER_PAGE_PERIOD = 0.15f;

// The layouts, by index of their buffers.
enum ui_slider_layout_t : int {
    UI_SLIDER_KNOB_NORMAL = 0,
    UI_SLIDER_KNOB_FOCUSED = 1,
    UI_SLIDER_KNOB_DRAGGED = 2,
    UI_SLIDER_KNOB_INACTIVE = 3,
    UI_SLIDER_TRACK_ACTIVE = 4,
    UI_SLIDER_TRACK_INACTIVE = 5,
    UI_SLIDER_LAYOUT_COUNT = 6,
};

// The floor of value, computed in double precision.
float floor_float(float value);
// *low when *value lies below it, *high when above, else *value.
float clamp_float(const float* value, const float* low, const float* high);

// Created in place by the entity class registry like every view (see ui_view.h).
class ui_comp_slider_t : public ui_view_t {
    ZX_EVALUES(ui_comp_slider_t);

    // The view's construction, then the slider kind bit; drawn through the layer texts only.
    // Range 0..100 at position 0, nothing laid out, nothing shown.
    ui_comp_slider_t();
    ~ui_comp_slider_t() override;

    // Paging, the change checks, the look chosen, the missing layouts made, the geometry
    // computed and a new look handed to the window.
    void handler() override;
    // Records the track and (unless dragged) the knob into the layer text being compiled.
    void pml_precache() override;
    // While dragged: the knob at its place into queue.
    void draw(r_queue_t* queue) override;
    using ui_view_t::draw;
    // A focused slider steps by the arrow keys (and the wheel when vertical) and consumes
    // them; everything else goes to the view.
    void handle_event(ui_event_t* event) override;
    // Its own pointer actions start and end drags and paging; every action then goes on.
    bool action(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The end of its capture (8) ends a drag, the loss of the pointer grab (4) ends paging,
    // the recache bit lays everything out again.
    void notify(unsigned bits) override;
    // Coordinates (1) and text (4) lay everything out again.
    void changed(unsigned bits) override;

    // The integer value, floor((max - min) x position + min + 0.5).
    int get_value();
    // Sets the position of value, clamped to 0..1 (0 when max equals min), and lays the
    // slider out again; with notify, action 2 with the new value. The value before.
    int set_value(int value, bool notify);
    // Moves the knob's left edge (horizontal) or its edge on the minimum's side (vertical)
    // to the point: the distance along the track, whole units clamped to 0..travel, gives
    // the value, rounded to the nearest (ties to even); set without notification, then with
    // action_on_drag action 2. With no travel the value becomes min.
    void drag_to(float x, float y);
    // The knob's rectangle at position p.
    ui_rect_t knob_rect(float p) const;
    // One step of paging towards the pointer (see ui_comp_slider.cpp).
    void page_step();

    dstring_t n_background;  // track markup while active
    dstring_t d_background;  // while inactive
    dstring_t s_pml;         // knob markup while focused
    dstring_t n_pml;         // normal
    dstring_t p_pml;         // dragged
    dstring_t d_pml;         // inactive
    uint8_t action_on_drag = 0;  // action 2 at every move of a drag, not only at its end
    uint32_t tick = 1;           // the step of keys and paging, value units
    int32_t margin = 0;          // kept free at both ends of the track, UI units
    uint8_t markup_changed[UI_SLIDER_LAYOUT_COUNT] = {};  // of the six markups, in member order
    uint8_t margin_changed = 0;

    int32_t min = 0;
    int32_t max = 100;
    float position = 0.0f;
    uint8_t vertical = 0;
    pml_buffer_t layouts[UI_SLIDER_LAYOUT_COUNT];
    uint8_t laid_out[UI_SLIDER_LAYOUT_COUNT] = {};
    ui_rect_t knob_bounds;  // the union of the knob looks 0 to 2
    ui_rect_t track;        // the union of the track layouts, or coords without n_background
    int32_t travel = 0;     // how far the knob moves, whole units
    uint8_t geometry_valid = 0;
    int32_t shown_look = -1;  // the knob look handed to the layer text; -1 none, -2 hand it again
    uint8_t dragging = 0;
    uint8_t paging = 0;
    uint8_t page_down = 0;  // paging towards min
    float page_timer = 0.0f;

private:
    const dstring_t& markup_of(int index) const;
    int choose_look();
    void lay_out(int look);
    void compute_geometry();
    void knob_offset(float* dx, float* dy) const;
    void invalidate_layer();
    void forget_layouts();
    void send_value();
    void start_press(const ui_act_param_t* param);
};

}  // namespace zelvo

#pragma GCC visibility pop
