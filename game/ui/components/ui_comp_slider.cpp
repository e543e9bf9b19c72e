/*
 * Keeps an integer value as a position 0..1 along a track and turns pointer, key and timer input
 * into changes of that position. Dragging, paging and key steps go through set_value(), whose
 * changed() call merely drops the flags of the finished layouts. The rebuilding waits for the next
 * handler() on a visible slider, which picks a look, lays out what is missing, measures knob and
 * track and marks the window's layer stale when needed. Input therefore works with the geometry of
 * an earlier handler() run. The knob is shown by pml_precache() at rest and by draw() during a
 * drag.
 */
#include "game/ui/components/ui_comp_slider.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/game_evalue.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_layer_helpers.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/pml/pml_draw.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

const uint8_t NO = 0;
const uint32_t ONE_TICK = 1;
const int32_t NO_MARGIN = 0;

float width_of(const ui_rect_t& r)
{
    return std::fabs(r.right - r.left);
}

float height_of(const ui_rect_t& r)
{
    return std::fabs(r.top - r.bottom);
}

// Grows *target (is_set telling whether it holds anything yet) by r; rectangles less than
// 0.1 wide or high are left out.
void unite(ui_rect_t* target, bool* is_set, const ui_rect_t& r)
{
    if (r.right - r.left < 0.1f || r.top - r.bottom < 0.1f) return;
    if (!*is_set) {
        *target = r;
        *is_set = true;
        return;
    }
    ui_rect_unite(target, r);
}

// Works in 64 bits so that a value plus or minus an unsigned 32-bit tick cannot wrap before it is
// cut: 98 + 5 in 0..100 gives 103, then 100.
int64_t clamp_to_range(int64_t value, int32_t low, int32_t high)
{
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

}  // namespace

float floor_float(float value)
{
    return static_cast<float>(std::floor(static_cast<double>(value)));
}

float clamp_float(const float* value, const float* low, const float* high)
{
    if (*value < *low) return *low;
    if (*value > *high) return *high;
    return *value;
}

// clang-format off
ZX_EVALUE_TABLE(ui_comp_slider_t, ui_view_t,
    ZX_EVALUE("n_background", n_background, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[0])),
    ZX_EVALUE("d_background", d_background, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[1])),
    ZX_EVALUE("s_pml", s_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[2])),
    ZX_EVALUE("n_pml", n_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[3])),
    ZX_EVALUE("p_pml", p_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[4])),
    ZX_EVALUE("d_pml", d_pml, game_ev_dstring).defaults("").changes(ZX_EV_AT(markup_changed[5])),
    ZX_EVALUE("action_on_drag", action_on_drag, game_ev_bool).defaults(&NO),
    ZX_EVALUE("tick", tick, game_ev_unsigned).defaults(&ONE_TICK),
    ZX_EVALUE("margin", margin, game_ev_int).defaults(&NO_MARGIN).changes(ZX_EV_AT(margin_changed)));
// clang-format on

ui_comp_slider_t::ui_comp_slider_t()
{
    user_type_bits |= UI_TYPE_SLIDER;
    draw_bits = static_cast<uint8_t>((draw_bits | UI_DRAW_TEXT) & ~UI_DRAW_GEOMETRY);
}

ui_comp_slider_t::~ui_comp_slider_t() = default;

// The layout index is not the index into markup_changed: there n_background has slot 0 and s_pml
// slot 2, here they are 4 and 1. An index outside the listed cases falls to d_background.
const dstring_t& ui_comp_slider_t::markup_of(int index) const
{
    switch (index) {
    case UI_SLIDER_KNOB_NORMAL: return n_pml;
    case UI_SLIDER_KNOB_FOCUSED: return s_pml;
    case UI_SLIDER_KNOB_DRAGGED: return p_pml;
    case UI_SLIDER_KNOB_INACTIVE: return d_pml;
    case UI_SLIDER_TRACK_ACTIVE: return n_background;
    default: return d_background;
    }
}

// Adding 0.5 before the floor rounds to the nearest integer, below zero too: with -10..10 and
// position 0.25 the sum is -4.5 and the value -5, where a plain cast would cut to -4.
int ui_comp_slider_t::get_value()
{
    return static_cast<int>(
        floor_float(static_cast<float>(max - min) * position + static_cast<float>(min) + 0.5f));
}

int ui_comp_slider_t::set_value(int value, bool notify)
{
    const int before = get_value();
    if (max == min) {
        position = 0.0f;
    } else {
        const float p = static_cast<float>(value - min) / static_cast<float>(max - min);
        const float low = 0.0f;
        const float high = 1.0f;
        position = clamp_float(&p, &low, &high);
    }
    // Reported as a text change although no markup changed: dropping the layouts makes a later
    // handler() build them anew and set shown_look to -2, which gets a resting knob recorded at
    // its new place.
    changed(UI_CHANGED_TEXT);
    if (notify) send_value();
    return before;
}

void ui_comp_slider_t::send_value()
{
    ui_act_param_t param = {};
    param.buttons = static_cast<uint32_t>(get_value());
    action(this, UI_ACTION_ACTIVATED, &param);
}

// The point is where the knob's leading edge should go, not the pointer. With coords.left 50,
// margin 10, travel 180 and range 0..100, x = 105 gives distance 45 and 45 / 180 * 100 = 25.
void ui_comp_slider_t::drag_to(float x, float y)
{
    float distance = vertical ? (coords.top - static_cast<float>(margin)) - y : x - coords.left - static_cast<float>(margin);
    int whole = static_cast<int>(distance);
    if (whole < 0) whole = 0;
    if (whole > travel) whole = travel;
    if (travel == 0) {
        set_value(min, false);
    } else {
        const float value = static_cast<float>(whole) / static_cast<float>(travel) * static_cast<float>(max - min) +
                            static_cast<float>(min);
        set_value(static_cast<int>(std::nearbyint(value)), false);
    }
    if (action_on_drag) send_value();
}

// Top is the larger y, so a vertical knob moves by subtraction: track.top 200, margin 10, travel
// 100 and p 0.5 put its top at 140.
ui_rect_t ui_comp_slider_t::knob_rect(float p) const
{
    const float knob_width = knob_bounds.right - knob_bounds.left;
    const float knob_height = knob_bounds.top - knob_bounds.bottom;
    const float along = static_cast<float>(travel) * p + static_cast<float>(margin);
    ui_rect_t r;
    if (vertical) {
        r.left = track.left;
        r.top = track.top - along;
    } else {
        r.left = track.left + along;
        r.top = track.top;
    }
    r.right = r.left + knob_width;
    r.bottom = r.top - knob_height;
    return r;
}

// Gives a shift, not a place: the knob markup is laid out inside coords, so the distance counts
// from the corner of coords. The cross axis stays 0 and keeps the markup's own placement.
void ui_comp_slider_t::knob_offset(float* dx, float* dy) const
{
    const float along = static_cast<float>(travel) * position + static_cast<float>(margin);
    *dx = vertical ? 0.0f : track.left + along - coords.left;
    *dy = vertical ? track.top - along - coords.top : 0.0f;
}

void ui_comp_slider_t::invalidate_layer()
{
    ui_hold_t window(ui_view_window_item(this));
    ui_window_invalidate_layer(window.window(), this);
}

void ui_comp_slider_t::forget_layouts()
{
    geometry_valid = 0;
    for (uint8_t& flag : laid_out) flag = 0;
}

int ui_comp_slider_t::choose_look()
{
    if (!is_active()) return UI_SLIDER_KNOB_INACTIVE;
    if (dragging) return UI_SLIDER_KNOB_DRAGGED;
    return focused ? UI_SLIDER_KNOB_FOCUSED : UI_SLIDER_KNOB_NORMAL;
}

void ui_comp_slider_t::lay_out(int look)
{
    // Outside the UI's frame there is no context to size the layouts by: they wait.
    r_context_t* context = ui_context();
    if (!context) return;
    int width = 0;
    int height = 0;
    engine_api_table.gfx_get_window_size(context, &width, &height);
    for (int index = 0; index < UI_SLIDER_LAYOUT_COUNT; ++index) {
        if (laid_out[index]) continue;
        pml_set_bounds(width, height, coords, p2p_pml != 0);
        pml_render(markup_of(index).c_str());
        pml_buffer_get(&layouts[index], false);
        laid_out[index] = 1;
        // -2 equals no look, so the comparison at the end of handler() fails and a resting slider
        // gets its layer marked stale. A fresh layout of a knob look not on show needs no such
        // push.
        if (index >= UI_SLIDER_TRACK_ACTIVE || index == look) shown_look = -2;
        geometry_valid = 0;
    }
}

void ui_comp_slider_t::compute_geometry()
{
    bool has_knob = false;
    knob_bounds = ui_rect_t{};
    // Looks 0 to 2 share one union, so travel does not jump when the knob gets focused or dragged;
    // the inactive look is not measured.
    for (int look = UI_SLIDER_KNOB_NORMAL; look <= UI_SLIDER_KNOB_DRAGGED; ++look) {
        ui_rect_t bounds;
        layouts[look].set_position(0);
        layouts[look].get_bounds(&bounds);
        unite(&knob_bounds, &has_knob, bounds);
    }
    if (n_background.is_empty()) {
        track = coords;
    } else {
        bool has_track = false;
        track = ui_rect_t{};
        for (int index = UI_SLIDER_TRACK_ACTIVE; index <= UI_SLIDER_TRACK_INACTIVE; ++index) {
            ui_rect_t bounds;
            layouts[index].set_position(0);
            layouts[index].get_bounds(&bounds);
            unite(&track, &has_track, bounds);
        }
    }
    vertical = height_of(coords) > width_of(coords) ? 1 : 0;
    const float extent = vertical ? height_of(track) - height_of(knob_bounds) : width_of(track) - width_of(knob_bounds);
    // The fraction is cut before the margins come off: a track of 200 and a knob of 19.5 with
    // margin 10 give 180.5, then 180, then 160.
    travel = static_cast<int32_t>(std::fabs(extent)) - 2 * margin;
    geometry_valid = 1;
}

void ui_comp_slider_t::handler()
{
    ui_view_t::handler();
    if (paging) {
        page_timer -= static_cast<float>(engine_api_table.sys_get_lastdelta());
        if (page_timer <= 0.0f) {
            page_timer = UI_SLIDER_PAGE_PERIOD;
            page_step();
        }
    }
    bool is_markup_changed = false;
    // The loop does not stop at the first hit, so several changed markups lead to one report and
    // no bit 4 is left to trigger another on the next call.
    for (uint8_t& flag : markup_changed) {
        if (flag & 4) is_markup_changed = true;
        flag = static_cast<uint8_t>(flag & ~4);
    }
    if (is_markup_changed) changed(UI_CHANGED_TEXT);
    if (margin_changed & 4) {
        margin_changed = static_cast<uint8_t>(margin_changed & ~4);
        geometry_valid = 0;
    }
    if (!is_visible()) {
        // Marked stale once on hiding; -1 then makes pml_precache() record nothing, and since no
        // look equals -1, showing the slider again hands the knob over.
        if (shown_look != -1) {
            invalidate_layer();
            shown_look = -1;
        }
        return;
    }
    const int look = choose_look();
    lay_out(look);
    if (!geometry_valid) compute_geometry();
    if (look == shown_look) return;
    // During a drag draw() paints the knob itself, so a changed look needs no new layer.
    if (!dragging) invalidate_layer();
    shown_look = look;
}

void ui_comp_slider_t::pml_precache()
{
    if (shown_look == -1) return;
    ui_hold_t window(ui_view_window_item(this));
    pml_bin_buffer_t* target = ui_window_select_layer(window.window(), this);
    if (!target) return;
    // The track was laid out in place, hence no shift. It is recorded during a drag too, while the
    // knob is left out then, or it would appear twice.
    target->precache(&layouts[is_active() ? UI_SLIDER_TRACK_ACTIVE : UI_SLIDER_TRACK_INACTIVE], 0.0f, 0.0f);
    if (dragging || shown_look < 0) return;
    float dx = 0.0f;
    float dy = 0.0f;
    knob_offset(&dx, &dy);
    target->precache(&layouts[shown_look], dx, dy);
}

void ui_comp_slider_t::draw(r_queue_t* queue)
{
    if (shown_look < 0 || !dragging) return;
    float dx = 0.0f;
    float dy = 0.0f;
    knob_offset(&dx, &dy);
    pml_buffer_flush(&layouts[shown_look], queue, dx, dy);
}

void ui_comp_slider_t::handle_event(ui_event_t* event)
{
    if (!focused || !event) {
        ui_view_t::handle_event(event);
        return;
    }
    ui_ctrlcallback_fn callback = ui_get_ctrlcallback();
    const int controls = callback ? callback(event) : 0;
    const bool is_down = (controls & UI_CONTROL_LEFT) || (vertical && (controls & UI_CONTROL_UP));
    const bool is_up = (controls & UI_CONTROL_RIGHT) || (vertical && (controls & UI_CONTROL_DOWN));
    if (!is_down && !is_up) {
        ui_view_t::handle_event(event);
        return;
    }
    int64_t value = get_value();
    if (is_down && min < max && value > min)
        value = clamp_to_range(value - static_cast<int64_t>(tick), min, max);
    else if (is_up && min <= max && value < max)
        value = clamp_to_range(value + static_cast<int64_t>(tick), min, max);
    // Also reached with the value already at the end of the range: it is then sent again
    // unchanged, and the event is consumed instead of going on to the view.
    set_value(static_cast<int>(value), true);
    event->consume();
}

void ui_comp_slider_t::start_press(const ui_act_param_t* param)
{
    const float x = last_mouse_x;
    const float y = last_mouse_y;
    const ui_rect_t knob = knob_rect(position);
    if (!ui_rect_contains(knob, x, y)) {
        // A timer of 0 lets the next handler() take the first step at once; the press itself moves
        // nothing.
        paging = 1;
        page_timer = 0.0f;
        // Towards min: left of the knob, or at or beyond its edge on the minimum's side.
        page_down = (vertical ? y >= knob.top : x < knob.left) ? 1 : 0;
        return;
    }
    dragging = 1;
    // Half the knob's size puts its centre under the pointer: a knob 20 wide pressed at x = 100
    // gets its left edge at 90. With action_on_drag set, this sends a value before the drag-start
    // action.
    drag_to(x - width_of(knob_bounds) / 2.0f, y + height_of(knob_bounds) / 2.0f);
    {
        ui_hold_t window(ui_view_window_item(this));
        if (ui_window_t* w = window.window()) w->capture_events(own_item, true, false);
    }
    ui_act_param_t started = param ? *param : ui_act_param_t{};
    action(this, UI_ACTION_DRAG_STARTED, &started);
    invalidate_layer();
    draw_bits |= UI_DRAW_GEOMETRY;
}

bool ui_comp_slider_t::action(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    if (source == this) {
        const bool is_left = param && (param->mouse.buttons & 1);
        if (type == UI_ACTION_MOUSE_PRESSED && is_left) {
            start_press(param);
        } else if (type == UI_ACTION_MOUSE_RELEASED && is_left) {
            // A release in a drag just gives the capture back; the drag itself ends in notify() on
            // UI_NOTIFY_CAPTURE_LOST, so a capture lost some other way takes the same path.
            if (dragging) {
                ui_hold_t window(ui_view_window_item(this));
                if (ui_window_t* w = window.window()) w->capture_events(own_item, false, false);
            } else {
                paging = 0;
            }
        } else if (type == UI_ACTION_MOUSE_MOVED && dragging) {
            drag_to(last_mouse_x - width_of(knob_bounds) / 2.0f, last_mouse_y + height_of(knob_bounds) / 2.0f);
        }
    }
    return ui_view_t::action(source, type, param);
}

// One page step. The largest step s from tick down that moves the knob towards the
// pointer is taken: a step that leaves the knob short of the pointer is made and paging
// goes on; one whose knob would leave the track is tried one smaller; one that brings the
// knob onto the pointer is made and paging ends; one that passes the pointer is tried one
// smaller. When no step is left, or the value is at the end of the range already, paging
// ends without a move.
void ui_comp_slider_t::page_step()
{
    const int value = get_value();
    const float x = last_mouse_x;
    const float y = last_mouse_y;
    // Take a horizontal track from 0, margin 0, travel 100, range 0..100, a knob 20 wide, value 0
    // and the pointer at 55. Tick 40 puts the knob at 40..60, over the pointer, and paging ends;
    // tick 30 puts it at 30..50, short of it, and paging goes on.
    for (int64_t s = tick; s > 0; --s) {
        const int64_t candidate = clamp_to_range(page_down ? value - s : value + s, min, max);
        // Also guards the division below: with min and max both 5, value and candidate are both 5
        // and the loop ends here.
        if (candidate == value) break;
        const float p = static_cast<float>(candidate - min) / static_cast<float>(max - min);
        const ui_rect_t k = knob_rect(p);
        bool is_short;
        bool is_beyond;
        if (page_down) {
            is_short = vertical ? k.top <= y : k.left >= x;
            is_beyond = vertical ? k.top > track.top : k.left < track.left;
        } else {
            is_short = vertical ? k.top >= y : k.right <= x;
            is_beyond = vertical ? k.bottom < track.bottom : k.right > track.right;
        }
        if (is_short) {
            set_value(static_cast<int>(candidate), true);
            return;
        }
        if (is_beyond) continue;
        if (ui_rect_contains(k, x, y)) {
            set_value(static_cast<int>(candidate), true);
            paging = 0;
            return;
        }
    }
    paging = 0;
}

void ui_comp_slider_t::notify(unsigned bits)
{
    ui_view_t::notify(bits);
    if (bits & UI_NOTIFY_CAPTURE_LOST) {
        // Sent whether or not action_on_drag is set, so the final value is reported. dragging is
        // still 1 during both actions and is cleared before the layer is marked stale, so that
        // pml_precache() records the knob again.
        send_value();
        action(this, UI_ACTION_DRAG_ENDED, nullptr);
        dragging = 0;
        invalidate_layer();
        draw_bits = static_cast<uint8_t>(draw_bits & ~UI_DRAW_GEOMETRY);
    }
    if (bits & UI_NOTIFY_MOUSE_LOST) paging = 0;
    if (bits & UI_NOTIFY_RECACHE) forget_layouts();
}

void ui_comp_slider_t::changed(unsigned bits)
{
    if (bits & (UI_CHANGED_COORDS | UI_CHANGED_TEXT)) forget_layouts();
    ui_view_t::changed(bits);
}

}  // namespace zelvo
